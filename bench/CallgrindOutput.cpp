#include "CallgrindOutput.h"

#include <sstream>

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The numbers of a "totals:" or "summary:" line; false when a field is not a number.
bool readCounts(const std::string& rest, std::vector<uint64_t>& counts)
{
    std::istringstream in(rest);
    std::string field;
    counts.clear();
    while (in >> field) {
        if (field.find_first_not_of("0123456789") != std::string::npos)
            return false;
        counts.push_back(std::stoull(field));
    }
    return !counts.empty();
}

} // namespace

uint64_t CallgrindDump::count(const std::string& event) const
{
    for (size_t i = 0; i < events.size() && i < totals.size(); ++i)
        if (events[i] == event)
            return totals[i];
    return 0;
}

std::string CallgrindDump::requestText() const
{
    static const std::string prefix = "Client Request:";
    return startsWith(trigger, prefix.c_str()) ? trimmed(trigger.substr(prefix.size())) : std::string();
}

std::optional<CallgrindDump> ParseCallgrindOutput(const std::string& text)
{
    CallgrindDump dump;
    std::vector<uint64_t> summary;
    bool format = false;
    bool haveTotals = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (startsWith(line, "# callgrind format") || startsWith(line, "version:"))
            format = true;
        else if (startsWith(line, "desc: Trigger:"))
            dump.trigger = trimmed(line.substr(14));
        else if (startsWith(line, "events:")) {
            std::istringstream names(line.substr(7));
            dump.events.clear();
            for (std::string name; names >> name;)
                dump.events.push_back(name);
        } else if (startsWith(line, "summary:"))
            readCounts(line.substr(8), summary);
        else if (startsWith(line, "totals:"))
            haveTotals = readCounts(line.substr(7), dump.totals);
    }
    // The totals are the sum of the file's costs; callgrind's summary line has been seen to wrap below zero
    // in the dump it writes at the program's end, so it only stands in when the totals are missing.
    if (!haveTotals)
        dump.totals = summary;
    if (!format || dump.events.empty() || dump.totals.empty())
        return std::nullopt;
    return dump;
}
