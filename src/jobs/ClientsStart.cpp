/*
 * Refuses a start time missed by too much, otherwise sleeps in short steps until the wall clock
 * reaches it.
 */
#include "jobs/ClientsStart.h"

#include "rtl/Exceptions.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool WaitForClientsStart(const QDateTime& at, const std::function<bool()>& stopRequested)
{
    if (!at.isValid())
        return true;
    const qint64 lateMs = at.msecsTo(QDateTime::currentDateTimeUtc());
    if (lateMs > kLatestStartMs)
        throw Exception(QStringLiteral("The clients were connected %1 s after the start time %2: give a later "
                                       "start time.")
                            .arg(double(lateMs) / 1000.0, 0, 'f', 3)
                            .arg(at.toUTC().toString(Qt::ISODateWithMs)));
    for (;;) {
        if (stopRequested && stopRequested())
            return false;
        // Read afresh on each pass, so a clock set during the wait is followed. With 50 ms left
        // the sleeps are about 20, 20 and 10 ms.
        const qint64 leftMs = QDateTime::currentDateTimeUtc().msecsTo(at);
        if (leftMs <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(leftMs, 20)));
    }
}
