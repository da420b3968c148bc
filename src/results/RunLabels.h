#pragma once
// The names by which runs set side by side are told apart: "<engine> <connection> <local date and time>",
// for example "PostgreSQL local server 2026-12-17 17:55:47". Runs that would read the same get what sets
// them apart, in this order, only where it does: the milliseconds of their start, the engine's version,
// the remote server's host, the first eight characters of the run's id and, last, " (2)", " (3)", ...
#include "results/RunRecord.h"

#include <QStringList>
#include <vector>

// One label per run, in the order given, no two the same.
QStringList RunLabels(const std::vector<const TRunRecord*>& runs);
