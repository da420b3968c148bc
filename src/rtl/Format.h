#pragma once
// Number and date-time texts: FormatFloat patterns such as "#,#0.000", "#0.000", "0" and "#,0", and the
// process-wide long time format that date-time texts use (a job switches it to "hh:mm" while it runs).
#include <QDateTime>
#include <QString>

// Digits after the point = the zeros after '.' in the pattern; thousands separators when it holds ','.
// Halves are rounded away from zero. Separators are the user's locale's.
QString FormatFloat(const QString& pattern, double value);

QString LongTimeFormat();
void SetLongTimeFormat(const QString& format);

// The short date, a blank and the time in the long time format.
QString DateTimeToStr(const QDateTime& dt);
