/*
 * Turns the arguments of the run command into a TRunArguments and builds the usage text that
 * describes them. Parsing goes in two stages: a loop reads the options in whatever order they come
 * and checks each value by itself, then the engine, the test names and the rules between options
 * are settled. Failures come back as false with a message, which RunBadArguments can print with
 * the usage. The order of the tests comes from RunOrder, which the usage text also quotes.
 */
#include "cli/RunArguments.h"

#include "engines/EngineDescriptor.h"
#include "jobs/ClientsRequest.h"
#include "jobs/TestTable.h"

#include <QTextStream>

namespace {

// The text on lines of the usage's width, each indented to the column of the options' texts.
QString wrapped(const QString& text)
{
    // A line stays below 100 characters with its indent. With 60 characters on the line, a word of
    // 11 still fits (27 + 60 + 1 + 11 = 99), while one of 12 makes 100 and starts a new line.
    constexpr int kColumns = 100;
    const QString indent(27, u' ');
    QString lines, line;
    for (const QString& word : text.split(u' ')) {
        // The test for an empty line keeps a word that is too long by itself from pushing out a
        // blank line first; it gets a line of its own, over the width.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() >= kColumns) {
            lines += indent + line + u'\n';
            line.clear();
        }
        if (!line.isEmpty())
            line += u' ';
        line += word;
    }
    // The loop leaves its last line unwritten, so it is added here with its line break.
    return lines + indent + line + u'\n';
}

// Reads a decimal whole number of at least 1. Text that is no number or does not fit an int fails
// the conversion. The value is overwritten even when the answer is false, so a caller must not go
// on with it after a failure.
bool positive(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 1;
}

// A start time in UTC: an ISO 8601 date and time with Z or an offset (a time without one is taken as UTC),
// from now to a day ahead.
bool startTime(const QString& text, QDateTime& at, QString& error)
{
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid()) {
        error = QStringLiteral("--start-at needs a date and time in UTC, as 2026-03-01T10:15:00Z, not '%1'").arg(text);
        return false;
    }
    // A time without a zone is parsed as local time. Setting the spec keeps its clock digits and
    // changes just their meaning, so 10:15 stays 10:15 UTC on a machine two hours ahead. This must
    // come before toUTC, which would convert it to 08:15 instead.
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);
    // A time with an offset is converted here: 12:15+02:00 becomes 10:15 UTC.
    t = t.toUTC();
    // The clock is read once, so both limits and the time named in the message agree. 86400
    // seconds are the one day allowed, with both ends included.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (t < now || t > now.addSecs(86400)) {
        error = QStringLiteral("--start-at needs a time from now to a day ahead, not %1 (it is %2 now)")
                    .arg(t.toString(Qt::ISODateWithMs), now.toString(Qt::ISODate));
        return false;
    }
    // Assigned after the checks, so a refused time leaves the caller's value as it was.
    at = t;
    return true;
}

} // namespace

// Two passes over the table: first the tests without RunsLast, then those with it. Within each
// group the order of the table is kept, so A, B (last), C gives A, C, B. The pointers refer to the
// entries of the table itself, not to copies.
std::vector<const TTest*> RunOrder()
{
    std::vector<const TTest*> order;
    for (bool last : {false, true})
        for (const TTest& test : Tests())
            if (test.RunsLast == last)
                order.push_back(&test);
    return order;
}

// Builds the lists of engines, tests and defaults from the tables and constants in use, so a new
// table entry shows up without an edit here. The option descriptions are fixed text and must be
// changed by hand along with ParseRunArguments.
QString RunUsage()
{
    QStringList slotNames, engineNames, options, order, adding;
    for (const TEngineDescriptor* engine : EngineDescriptors()) {
        slotNames << QLatin1String(engine->SlotAlias);
        engineNames << QLatin1String(engine->Id);
    }
    QString why;
    for (const TTest& test : Tests()) {
        options << QLatin1String(test.Option);
        // Collects the tests that start by adding records, which the line about --records names.
        if (test.Before.Start == TTestStart::AddsRecords)
            adding << QLatin1String(test.Option);
    }
    // Taken from RunOrder rather than from the table, so the text gives the order with the
    // RunsLast tests at the end. Each of those also adds its reason, naming the table it empties.
    for (const TTest* test : RunOrder()) {
        order << QLatin1String(test->Option);
        if (test->RunsLast)
            why += QStringLiteral(": the %1 test empties %2")
                       .arg(QLatin1String(test->Option), QLatin1String(test->Before.Table));
    }
    return QStringLiteral("  tarnwick run --engine E --test T[,T...] [options]\n"
                          "                           runs benchmark tests without a window\n"
                          "    --engine E             %1 (or %2)\n"
                          "    --database DIR         the database folder (default: Data/<engine folder> in the data "
                          "folder);\n"
                          "                           a folder holding connection.conf means the remote server it "
                          "names\n"
                          "    --test T,...|all       %3\n")
               .arg(slotNames.join(u'|'), engineNames.join(u'|'), options.join(u','))
           + wrapped(QStringLiteral("(run in the order %1%2)").arg(order.join(QLatin1String(", ")), why))
           + QStringLiteral("    --records N            records to add for %1 (default %2)\n")
                 .arg(adding.join(QLatin1String(" and ")))
                 .arg(TRunArguments::kDefaultRecords)
           + QStringLiteral(
               "    --repeat N             runs the tests N times (default 1)\n"
               "    --json FILE            writes the run records of every test into FILE (a JSON array)\n"
               "    --csv FILE             writes the spans of every test into FILE\n"
               "                           (without --json and --csv: one record per test in the Log folder)\n"
               "    --clients N,...        clients: the counts of clients, one run and one record each, in order\n"
               "                           (default 4)\n"
               "    --duration S           clients: the counted seconds of each run (default 30)\n"
               "    --warmup S             clients: the seconds before them, not counted (default 5)\n"
               "    --workload W           clients: read, read-write or queries (default read)\n"
               "    --rate R               clients: an open loop of R transactions per second for all clients\n"
               "                           together (Poisson arrivals); latency runs from each one's scheduled\n"
               "                           start, and the schedule lag is reported (default: a closed loop)\n"
               "    --latency-limit MS     clients, with --rate: skips and counts a transaction already later\n"
               "                           than MS ms when its client is free\n"
               "    --start-at TIME        clients: the clients connect, then wait until TIME (UTC, ISO 8601,\n"
               "                           as 2026-03-01T10:15:00Z; within a day) to start: processes given\n"
               "                           the same TIME count the same seconds, and merge (one count of\n"
               "                           clients, no --repeat)\n"
               "    --tag NAME             clients: the name their records are merged by (letters, digits,\n"
               "                           . _ -; at most 64)\n"
               "    --busy-timeout MS      clients on SQLite: how long one waits for another's lock (default 5000)\n"
               "    --log FILE             also writes the log lines into FILE\n"
               "    --yes                  deletes filled test tables for createdata instead of refusing\n"
               "    the data folder: beside the program in its build tree; installed, $XDG_DATA_HOME/tarnwick\n"
               "                           (by default ~/.local/share/tarnwick)\n"
               "    exit codes: 0 every test ran, 1 a test failed, 2 bad arguments, 130 interrupted\n");
}

// Fills run from the arguments and answers whether they can be used. On false, error holds the
// reason and run may already hold the options read before the failure, so it must not be used. A
// repeated option replaces its earlier value, except --test, whose names add up.
bool ParseRunArguments(const QStringList& args, TRunArguments& run, QString& error)
{
    QString engineName;
    QStringList testNames;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The one option without a value, handled before the step that takes the next argument.
        if (a == QLatin1String("--yes")) {
            run.Yes = true;
            continue;
        }
        // These names and the branches below must be kept in step. The last branch takes whatever
        // no earlier one matched, which is --log as the list stands; a name added here without its
        // own branch would be stored as the log file. Names are matched whole, so the form
        // --engine=E is refused as unknown.
        static const QStringList withValue = {
            "--engine",   "--database", "--test",    "--records",       "--repeat",      "--json",
            "--csv",      "--log",      "--clients", "--duration",      "--warmup",      "--workload",
            "--start-at", "--tag",      "--rate",    "--latency-limit", "--busy-timeout"};
        if (!withValue.contains(a)) {
            error = QStringLiteral("unknown argument '%1'").arg(a);
            return false;
        }
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        // Moves the index past the value, so the loop does not read it again as an option.
        const QString v = args[++i];
        if (a == QLatin1String("--engine"))
            engineName = v;
        else if (a == QLatin1String("--database"))
            run.Database = v;
        else if (a == QLatin1String("--test"))
            testNames += v.split(u',', Qt::SkipEmptyParts);
        else if (a == QLatin1String("--records") || a == QLatin1String("--repeat")) {
            // One branch serves both options: the conditional picks the field that positive writes
            // into.
            if (!positive(v, a == QLatin1String("--records") ? run.Records : run.Repeat)) {
                error = QStringLiteral("%1 needs a whole number of at least 1, not '%2'").arg(a, v);
                return false;
            }
        } else if (a == QLatin1String("--clients")) {
            if (!ReadClientCounts(v, run.Clients.Counts)) {
                error = QStringLiteral("--clients needs %1, not '%2'").arg(ClientCountsAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--duration")) {
            if (!ReadClientsDuration(v, run.Clients.DurationSeconds)) {
                error = QStringLiteral("--duration needs %1, not '%2'").arg(ClientsDurationAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--warmup")) {
            if (!ReadClientsWarmup(v, run.Clients.WarmupSeconds)) {
                error = QStringLiteral("--warmup needs %1, not '%2'").arg(ClientsWarmupAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--workload")) {
            if (!ReadClientsWorkload(v, run.Clients.Workload)) {
                error = QStringLiteral("--workload needs %1, not '%2'").arg(ClientsWorkloadsAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--rate")) {
            if (!ReadClientsRate(v, run.Clients.RatePerSecond)) {
                error = QStringLiteral("--rate needs %1, not '%2'").arg(ClientsRateAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--latency-limit")) {
            if (!ReadClientsLatencyLimit(v, run.Clients.LatencyLimitMs)) {
                error = QStringLiteral("--latency-limit needs %1, not '%2'").arg(ClientsLatencyLimitAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--start-at")) {
            // The message is already set by startTime, which tells a malformed time from one out
            // of range.
            if (!startTime(v, run.Clients.StartAt, error))
                return false;
        } else if (a == QLatin1String("--tag")) {
            if (!ValidClientsTag(v)) {
                error = QStringLiteral("--tag needs 1 to %1 letters, digits, dots, underscores and dashes, not '%2'")
                            .arg(kLongestClientsTag)
                            .arg(v);
                return false;
            }
            run.Clients.Tag = v;
        } else if (a == QLatin1String("--busy-timeout")) {
            if (!ReadClientsBusyTimeout(v, run.Clients.BusyTimeoutMs)) {
                error = QStringLiteral("--busy-timeout needs %1, not '%2'").arg(ClientsBusyTimeoutAllowed(), v);
                return false;
            }
        } else if (a == QLatin1String("--json"))
            run.JsonFile = v;
        else if (a == QLatin1String("--csv"))
            run.CsvFile = v;
        else
            run.LogFile = v;
    }
    // Checked after the loop, because the options may come in any order and a missing one shows
    // just at the end.
    if (engineName.isEmpty()) {
        error = QStringLiteral("--engine is missing");
        return false;
    }
    run.Engine = EngineNamed(engineName);
    if (!run.Engine) {
        error = QStringLiteral("unknown engine '%1'").arg(engineName);
        return false;
    }
    // Empty parts were skipped when the list was split, so a value of a single comma also ends
    // here, while read,,write would count as two names.
    if (testNames.isEmpty()) {
        error = QStringLiteral("--test is missing");
        return false;
    }
    // Depends on two options, so it has to wait until both could have been read; --latency-limit
    // may stand before --rate.
    if (run.Clients.LatencyLimitMs > 0 && run.Clients.RatePerSecond <= 0) {
        error = QStringLiteral("--latency-limit needs --rate: a closed loop is never late");
        return false;
    }
    // One start time makes one run start together with the other processes'.
    if (run.Clients.StartAt.isValid() && (run.Clients.Counts.size() != 1 || run.Repeat != 1)) {
        error = QStringLiteral("--start-at takes one count of clients and no --repeat");
        return false;
    }
    for (const QString& name : testNames) {
        const QString t = name.trimmed();
        // The word all is accepted in any case and may stand among other names. It adds every
        // entry of the table, and the names after it are still looked up, so an unknown one is
        // refused even then.
        if (t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            for (const TTest& test : Tests())
                run.Tests.insert(&test);
            continue;
        }
        const TTest* test = FindTest(t);
        if (!test) {
            error = QStringLiteral("unknown test '%1'").arg(name);
            return false;
        }
        run.Tests.insert(test);
    }
    return true;
}

// Prints the message followed by the whole usage text and returns the exit code 2, which the usage
// lists for bad arguments. The flush puts the text out before the caller goes on to end the
// program.
int RunBadArguments(QTextStream& err, const QString& message)
{
    err << "tarnwick run: " << message << '\n' << RunUsage();
    err.flush();
    return 2;
}
