#pragma once
// Instruction counts instead of times: `tarnwick-bench --instructions` runs the benchmark once per engine
// under callgrind, with instrumentation switched on only over each measured span, and prints per workload
//   <engine> <workload> layer_instr=<n> raw_instr=<n> instr_ratio=<layer/raw> per_row_extra=<n> [suspect]
// Each side's count is its lowest over the runs (two by default: the sides alternate which goes first, so
// that neither pays the process's first-use costs alone). createdata and querytest, whose work on the test
// tables does not follow the rows and outweighs the others', run once each side in a valgrind of their own. The counts take in every thread of the process
// (the window's, the job's worker, an embedded engine's own), never another process: of PostgreSQL, only
// the client's side.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

struct EngineContext;

// ---- in the process callgrind runs ----

// Between these two callgrind counts every thread's instructions; the end dumps the count, named after
// the run, to a file of its own. Nothing happens unless the process counts spans (RunCountedSpans).
// The end may come on another thread than the beginning.
void BeginCountedSpan();
void EndCountedSpan();
bool CountingSpans();

// A counted span over a scope.
class CountedSpan {
public:
    CountedSpan() { BeginCountedSpan(); }
    ~CountedSpan() { EndCountedSpan(); }
    CountedSpan(const CountedSpan&) = delete;
    CountedSpan& operator=(const CountedSpan&) = delete;
};

// One run of a workload on one side, as the time mode makes it (its measured span counted).
using TimedRun =
    std::function<uint32_t(const EngineContext& engine, const QString& workload, bool layer, const QString& folder)>;

// The loop of the counting process: runs times each side of every workload, alternating which goes first,
// each run's span dumped as "<engine> <workload> <layer|raw> <run>". Returns the exit status.
int RunCountedSpans(const QStringList& engines, const QStringList& workloads, int runs, const TimedRun& run);

// ---- in the benchmark that starts it ----

// The rows of a workload's measured span: the rows written, changed or deleted, the rows read over the ten
// passes of a traversal, the records of the test tables for createdata, the 250 openings of querytest.
int64_t CountedRows(const QString& workload, int rows);

// "<engine> <workload> layer_instr=<n> raw_instr=<n> instr_ratio=<r> per_row_extra=<n>", the ratio to three
// decimals (a raw count of 0 counts as 1), the extra instructions per row rounded to the nearest and
// " suspect" when the ratio is under kSuspectBelow (Stats.h).
std::string InstructionLine(const std::string& engine, const std::string& workload, uint64_t layer, uint64_t raw,
                            int64_t rows);

// `tarnwick-bench --instructions [--engines=a,b] [--workloads=a,b] [--rows=N] [--runs=N] [--callgrind-out=DIR]`:
// valgrinds on this program, two per engine, all at once; their outputs stay in DIR (by default
// tarnwick-callgrind in the working folder) for callgrind_annotate. Returns the exit status.
int RunInstructionCounts(const QStringList& arguments);
