#pragma once
// Two sets of run records side by side, step by step: each side's figure of a step is the median, over
// that side's records, of the step's average (the average the tests print), and a step is slower when the
// new figure exceeds the base figure times the threshold.
#include "results/RunRecord.h"

#include <QString>
#include <vector>

struct TStepComparison {
    QString test;
    QString step;
    bool inBase = false;
    bool inNew = false;
    double baseMs = 0;
    double newMs = 0;
    double ratio = 0;      // newMs / baseMs; 1 when both are 0, infinite when only the base is 0
    bool slower = false;   // above the threshold, or missing from the new side
    bool tooShort = false; // above the threshold, but both sides under the shortest step that counts
};

struct TRunComparison {
    std::vector<TStepComparison> steps; // in the order the base side names them, then the new side's others
    bool AnySlower() const;
};

// A step whose base and new times are both under minMs never counts as slower: at a tenth of a millisecond
// the timer's step alone doubles a ratio.
TRunComparison CompareRunSets(const std::vector<TRunRecord>& base, const std::vector<TRunRecord>& fresh,
                              double threshold, double minMs = 0);

// The comparison as a table of plain text, one line per step, a header first:
//   test  step  base ms  new ms  ratio  verdict
// A test or step name longer than 48 characters is cut with an ellipsis, so that the table grows with the
// number of steps and not with the widest name.
QString ComparisonTable(const TRunComparison& comparison, double threshold);
