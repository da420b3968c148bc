#include "engines/EngineBackEnd.h"

#include "db/DataSet.h"
#include "rtl/Exceptions.h"

#include <QDateTime>
#include <atomic>

int TEngineBackEnd::TableRecordCount(const QString& tableName)
{
    TDataSet* q = LookupDataSet();
    q->SetSQLText(QStringLiteral("select * from %1").arg(tableName));
    q->Open();
    const int count = q->RecordCount();
    q->Close();
    return count;
}

int TEngineBackEnd::ExecScript()
{
    throw Exception(QStringLiteral("%1 does not run scripts").arg(Name));
}

QString MakeUniqueSessionName(const QString& prefix)
{
    // The day and the time alone repeat within a millisecond: the counter keeps every name of the process
    // apart.
    static std::atomic<quint64> made{0};
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 day = now.date().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
    const int msecs = now.time().msecsSinceStartOfDay();
    return QStringLiteral("%1_%2%3_%4").arg(prefix).arg(day).arg(msecs).arg(++made);
}
