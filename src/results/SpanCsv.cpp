/*
 * Lays out a run's spans as CSV text, repeating the run's id, engine and test on every row so that
 * each row stands by itself.
 */
#include "results/SpanCsv.h"

#include "results/Csv.h"
#include "rtl/Files.h"

QStringList SpanCsvColumns()
{
    return {QStringLiteral("run_id"), QStringLiteral("engine"), QStringLiteral("test"), QStringLiteral("step"),
            QStringLiteral("kind"),   QStringLiteral("index"),  QStringLiteral("ms"),   QStringLiteral("records")};
}

QString SpansCsv(const TRunRecord& r)
{
    QString text = CsvLine(SpanCsvColumns());
    text.reserve(int(r.spans.size()) * 64);
    // The values must keep the order of SpanCsvColumns, since nothing else ties a value to its
    // heading.
    for (const TSpan& s : r.spans)
        text += CsvLine({r.run.id, r.engine.engine, r.run.test, s.step, SpanKindName(s.kind), QString::number(s.index),
                         CsvNumber(s.ms), QString::number(s.records)});
    return text;
}

bool WriteSpansCsv(const QString& fileName, const TRunRecord& record, QString& error)
{
    return WriteWholeFile(fileName, SpansCsv(record).toUtf8(), error);
}
