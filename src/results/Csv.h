#pragma once
// CSV text as spreadsheets and pandas read it: comma-separated, a field quoted when it holds a comma, a
// quote or a line break (quotes doubled inside), lines ended by CR LF, numbers with a point, and a text that
// a spreadsheet would take for a formula led by "'".
#include <QString>
#include <QStringList>
#include <vector>

// A text as a spreadsheet shows it and never runs it: one that begins with '=', '+', '-', '@', a tab or a
// carriage return, and is not a number, gets a leading "'" (a number such as -5 or +1.5e3 stays a number).
QString CsvText(const QString& text);
// The field of one cell: CsvText, quoted when it must be.
QString CsvField(const QString& field);
// The fields joined into one line, its line end included.
QString CsvLine(const QStringList& fields);
// A number as CSV writes it: whole numbers without a point, others with up to 15 significant digits.
QString CsvNumber(double value);
// The rows of a CSV text; a quoted field may hold line breaks.
std::vector<QStringList> ParseCsv(const QString& text);
