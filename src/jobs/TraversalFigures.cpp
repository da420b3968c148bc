/*
 * Turns the measured milliseconds of a traversal test into its average and its prepare-time line,
 * keeping no state between calls.
 */
#include "jobs/TraversalFigures.h"

#include "rtl/Format.h"

// passTimes is the sum of all passes: 50 ms of prepare and 1234 ms of passes total 1284, giving
// execTime 128 and seconds "0.128".
TTraversalAverage TraversalAverage(uint32_t prepareTime, uint32_t passTimes)
{
    TTraversalAverage a;
    a.total = prepareTime + passTimes;
    // Whole milliseconds, halves away from zero (the total is never negative).
    a.execTime = int((uint64_t(a.total) + kTraversalPasses / 2) / kTraversalPasses);
    a.seconds = FormatFloat(QStringLiteral("#,#0.000"), a.total / 1000.0 / kTraversalPasses);
    return a;
}

QString PrepareTimeLine(uint32_t prepareTime, bool extended)
{
    return QStringLiteral("  Prepare time: %1 sec")
        .arg(FormatFloat(extended ? QStringLiteral("#,#0.000") : QStringLiteral("#0.000"), prepareTime / 1000.0));
}
