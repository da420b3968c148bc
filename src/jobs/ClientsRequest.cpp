#include "jobs/ClientsRequest.h"

#include "results/ClientsRecord.h"

#include <QStringList>

namespace {

// A whole number in decimal from least to most; surrounding blanks are allowed.
bool wholeIn(const QString& text, int least, int most, int& value)
{
    bool ok = false;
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
    for (const QString& part : text.split(u',')) {
        int n = 0;
        if (!wholeIn(part, 1, kMostClients, n))
            return false;
        read.push_back(n);
    }
    counts = std::move(read);
    return true;
}

QString ClientCountsAllowed() { return QStringLiteral("counts from 1 to %1").arg(kMostClients); }

bool ReadClientsDuration(const QString& text, int& seconds) { return wholeIn(text, 1, kMostClientsSeconds, seconds); }

QString ClientsDurationAllowed() { return QStringLiteral("a whole number from 1 to %1").arg(kMostClientsSeconds); }

bool ReadClientsWarmup(const QString& text, int& seconds) { return wholeIn(text, 0, kMostWarmupSeconds, seconds); }

QString ClientsWarmupAllowed() { return QStringLiteral("a whole number from 0 to %1").arg(kMostWarmupSeconds); }

const std::vector<QString>& ClientsWorkloads()
{
    static const std::vector<QString> names = {QStringLiteral("read"), QStringLiteral("read-write"),
                                               QStringLiteral("queries")};
    return names;
}

bool ReadClientsWorkload(const QString& text, QString& workload)
{
    for (const QString& name : ClientsWorkloads())
        if (text == name) {
            workload = name;
            return true;
        }
    return false;
}

QString ClientsWorkloadsAllowed() { return QStringLiteral("read, read-write or queries"); }

QString ClientCountsText(const std::vector<int>& counts)
{
    QStringList parts;
    for (int n : counts)
        parts << QString::number(n);
    return parts.join(u',');
}
