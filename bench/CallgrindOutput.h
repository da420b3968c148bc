#pragma once
// What the instruction count reads of one file callgrind writes: the reason of the dump (the text a client
// request gave it) and the totals of its events.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CallgrindDump {
    std::string trigger;             // "Client Request: <text>", "Program termination", ...
    std::vector<std::string> events; // "Ir", and more when a cache or branch simulation ran
    std::vector<uint64_t> totals;    // one per event, in the same order
    // The count of the event, 0 when the dump has none.
    uint64_t count(const std::string& event) const;
    // The text of the client request that made the dump; empty for a dump made for another reason.
    std::string requestText() const;
};

// Reads callgrind's output format: the "desc: Trigger:", "events:" and "totals:" lines ("summary:" when a
// file has no totals). Empty when the text is not a callgrind output or has neither figure.
std::optional<CallgrindDump> ParseCallgrindOutput(const std::string& text);
