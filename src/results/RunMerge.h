#pragma once
// Runs of the Concurrent Clients Test made by several processes at once (on one machine or many) against
// the same server, combined into one record as if one process had run all their clients: the histograms
// added bucket by bucket (so the merged percentiles are those of every transaction, never an average of
// percentiles), the seconds laid side by side on the wall clock and added, the clients listed one run
// after another. Only runs that measured the same thing together merge; anything else is refused with the
// reason.
#include "results/RunRecord.h"

#include <QString>
#include <vector>

struct TMergeInput {
    QString name; // how messages name it: "a.json", "a.json record 2"
    TRunRecord record;
};

// Merges the runs into merged. False, with the reason in error and merged unchanged, when a run is no
// clients run or made before runs kept the wall-clock start of their counted time; when the runs differ in
// test, tag, engine, workload, duration, warm-up, open or closed loop, latency limit or histogram
// layout; when a run is
// given twice (also inside a merged record); when their counted times start more than
// kMostMergeSpreadSeconds apart; or when they have more than kMostMergedClients clients together. A merged
// record merges again like any other: its runs are listed in the new one.
bool MergeClientsRuns(const std::vector<TMergeInput>& runs, TRunRecord& merged, QString& error);
