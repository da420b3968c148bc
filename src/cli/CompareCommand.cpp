/*
 * Compares two sets of run records and turns the outcome into an exit code. The arguments are
 * first sorted into a base list and a new list, then the files of both are read, and the two sets
 * go to CompareRunSets with the threshold and the shortest counted time. The table and summary
 * reach the output after every file has been read, so a bad file leaves no partial table.
 */
#include "cli/CompareCommand.h"

#include "results/RunComparison.h"
#include "results/RunRecordJson.h"

#include <QTextStream>

namespace {

constexpr double kDefaultThreshold = 1.10;

// Returns the exit code 2, so a caller can report the message with the usage and leave in one
// statement.
int badArguments(QTextStream& err, const QString& message)
{
    err << "tarnwick compare: " << message << '\n' << CompareUsage();
    err.flush();
    return 2;
}

} // namespace

QString CompareUsage()
{
    return QStringLiteral(
        "  tarnwick compare BASE.json NEW.json [--threshold R] [--min-ms MS]\n"
        "  tarnwick compare --base FILE... --new FILE... [--threshold R] [--min-ms MS]\n"
        "      Prints base ms, new ms and their ratio per test step (several files on a side: the median of\n"
        "      the step's averages), then a summary line (steps compared, slower, faster, within the\n"
        "      threshold, too short to count), and exits 1 when a step is slower than R times its base\n"
        "      (default 1.10) or missing from the new side, 0 otherwise. A step under MS ms on both sides\n"
        "      is too short to count: never slower, never faster (default 1, the step of the clock the\n"
        "      tests print their times from).\n");
}

int RunCompareCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList base, fresh, loose;
    double threshold = kDefaultThreshold;
    double minMs = kShortestCountedMs;
    // Points at the list that takes the next file name. It starts at loose, for the form without
    // --base and --new, and stays where the last side option put it: in --base a.json --threshold
    // 1.2 b.json both files go to base.
    QStringList* side = &loose;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool isThreshold = a == QLatin1String("--threshold") || a.startsWith(QLatin1String("--threshold="));
        const bool isMinMs = a == QLatin1String("--min-ms") || a.startsWith(QLatin1String("--min-ms="));
        if (isThreshold || isMinMs) {
            QString value;
            // Both spellings work: --threshold=1.2 takes the text after the first equals sign,
            // --threshold 1.2 uses up the next argument. With nothing after the option the value
            // stays empty, fails to convert and is refused below.
            if (a.contains(u'='))
                value = a.section(u'=', 1);
            else if (i + 1 < args.size())
                value = args[++i];
            bool ok = false;
            const double number = value.toDouble(&ok);
            // Written as a negated comparison so that NaN, for which every ordering is false, is
            // refused as well.
            if (isThreshold && (!ok || !(number > 0)))
                return badArguments(err, QStringLiteral("the threshold must be a number above 0, not '%1'").arg(value));
            if (isMinMs && (!ok || !(number >= 0)))
                return badArguments(err, QStringLiteral("--min-ms must be a number of 0 or more, not '%1'").arg(value));
            (isThreshold ? threshold : minMs) = number;
        } else if (a == QLatin1String("--base")) {
            side = &base;
        } else if (a == QLatin1String("--new")) {
            side = &fresh;
        } else if (a.startsWith(QLatin1String("--"))) {
            return badArguments(err, QStringLiteral("unknown option '%1'").arg(a));
        } else {
            side->push_back(a);
        }
    }
    // Names given without a side must be exactly two and cannot be mixed with --base or --new; the
    // first becomes the base, the second the new side.
    if (!loose.isEmpty()) {
        if (!base.isEmpty() || !fresh.isEmpty() || loose.size() != 2)
            return badArguments(err, QStringLiteral("give one base and one new file, or --base and --new"));
        base = {loose[0]};
        fresh = {loose[1]};
    }
    // Also catches a side option that no file followed.
    if (base.isEmpty() || fresh.isEmpty())
        return badArguments(err, QStringLiteral("a base and a new file are needed"));

    std::vector<TRunRecord> baseRecords, newRecords;
    QString error;
    for (const QString& f : base)
        if (!ReadRunRecords(f, baseRecords, error))
            return badArguments(err, QStringLiteral("%1: %2").arg(f, error));
    for (const QString& f : fresh)
        if (!ReadRunRecords(f, newRecords, error))
            return badArguments(err, QStringLiteral("%1: %2").arg(f, error));

    const TRunComparison c = CompareRunSets(baseRecords, newRecords, threshold, minMs);
    out << ComparisonTable(c, threshold) << ComparisonSummary(c);
    out.flush();
    return c.AnySlower() ? 1 : 0;
}
