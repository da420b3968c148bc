#pragma once
// The spans of a run as CSV, one row per span, beside the run's JSON record.
#include "results/RunRecord.h"

// "run_id,engine,test,step,kind,index,ms,records"
QStringList SpanCsvColumns();
// The header line and one line per span.
QString SpansCsv(const TRunRecord& record);
// Writes SpansCsv whole or not at all (WriteWholeFile); false with the system's reason in error.
bool WriteSpansCsv(const QString& fileName, const TRunRecord& record, QString& error);
