/*
 * Turns typed text into checked settings for a run with concurrent clients, and words the limits
 * for the message that refuses a text. The whole-number readers share wholeIn and differ only in
 * their bounds. The numeric limit texts are built from the same kMost constants the readers test,
 * so a changed constant changes both.
 */
#include "jobs/ClientsRequest.h"

#include "jobs/ClientsRunner.h"
#include "results/ClientsRecord.h"

#include <QStringList>

namespace {

// A whole number in decimal from least to most; surrounding blanks are allowed.
bool wholeIn(const QString& text, int least, int most, int& value)
{
    bool ok = false;
    // Base 10 refuses "0x10" and reads "010" as ten; a number too large for int clears ok and is
    // refused too.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < least || v > most)
        return false;
    value = v;
    return true;
}

} // namespace

bool ReadClientCounts(const QString& text, std::vector<int>& counts)
{
    std::vector<int> read;
    // Empty parts are kept by the split, so "1,,4", "1," and an empty text are all refused. Order
    // and duplicates stay as typed.
    for (const QString& part : text.split(u',')) {
        int n = 0;
        if (!wholeIn(part, 1, kMostClients, n))
            return false;
        read.push_back(n);
    }
    // Assigned only after every part has passed, so "1,2,x" does not leave a half-read list
    // behind.
    counts = std::move(read);
    return true;
}

QString ClientCountsAllowed() { return QStringLiteral("counts from 1 to %1").arg(kMostClients); }

bool ReadClientsDuration(const QString& text, int& seconds) { return wholeIn(text, 1, kMostClientsSeconds, seconds); }

QString ClientsDurationAllowed() { return QStringLiteral("a whole number from 1 to %1").arg(kMostClientsSeconds); }

bool ReadClientsWarmup(const QString& text, int& seconds) { return wholeIn(text, 0, kMostWarmupSeconds, seconds); }

QString ClientsWarmupAllowed() { return QStringLiteral("a whole number from 0 to %1").arg(kMostWarmupSeconds); }

bool ReadClientsRate(const QString& text, double& rate)
{
    bool ok = false;
    const double r = text.trimmed().toDouble(&ok);
    // Written as !(r > 0) so that NaN is refused as well, since r <= 0 would be false for it.
    if (!ok || !(r > 0) || r > kMostClientsRate)
        return false;
    rate = r;
    return true;
}

QString ClientsRateAllowed()
{
    // Format 'f' with no decimals keeps a large limit from being shown with an exponent.
    return QStringLiteral("transactions per second above 0 and up to %1").arg(kMostClientsRate, 0, 'f', 0);
}

bool ReadClientsLatencyLimit(const QString& text, int& ms) { return wholeIn(text, 1, kMostLatencyLimitMs, ms); }

QString ClientsLatencyLimitAllowed()
{
    return QStringLiteral("a whole number of ms from 1 to %1").arg(kMostLatencyLimitMs);
}

bool ReadClientsBusyTimeout(const QString& text, int& ms) { return wholeIn(text, 0, kMostBusyTimeoutMs, ms); }

QString ClientsBusyTimeoutAllowed()
{
    return QStringLiteral("a whole number of milliseconds from 0 to %1").arg(kMostBusyTimeoutMs);
}

const std::vector<QString>& ClientsWorkloads()
{
    static const std::vector<QString> names = {ClientsWorkloadName(TClientsWorkload::Read),
                                               ClientsWorkloadName(TClientsWorkload::ReadWrite),
                                               ClientsWorkloadName(TClientsWorkload::Queries)};
    return names;
}

bool ReadClientsWorkload(const QString& text, QString& workload)
{
    // The match is exact, with no trimming or case folding: "Read" is refused here, though
    // ClientsWorkloadFromName accepts it.
    for (const QString& name : ClientsWorkloads())
        if (text == name) {
            workload = name;
            return true;
        }
    return false;
}

// Written out by hand, so it has to be changed together with the list in ClientsWorkloads().
QString ClientsWorkloadsAllowed() { return QStringLiteral("read, read-write or queries"); }

QString ClientCountsText(const std::vector<int>& counts)
{
    // An empty list gives an empty text, which ReadClientCounts refuses.
    QStringList parts;
    for (int n : counts)
        parts << QString::number(n);
    return parts.join(u',');
}
