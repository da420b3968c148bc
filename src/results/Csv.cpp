/*
 * Writes and reads CSV text. For writing, CsvLine passes each field through CsvField, which first
 * lets CsvText mark formulas and then quotes the result if needed. ParseCsv goes the other way,
 * one character at a time, but leaves a "'" that CsvText added in the field.
 */
#include "results/Csv.h"

#include <QRegularExpression>

namespace {

bool isNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

} // namespace

QString CsvText(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text[0]) && !isNumber(text))
        return u'\'' + text;
    return text;
}

QString CsvField(const QString& text)
{
    const QString field = CsvText(text);
    // Checked after the "'" is added, so that it ends up inside the quotes: =A1,2 becomes
    // "'=A1,2".
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    QString quoted = field;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString CsvLine(const QStringList& fields)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += CsvField(fields[i]);
    }
    return line + QLatin1String("\r\n");
}

QString CsvNumber(double value) { return QString::number(value, 'g', 15); }

std::vector<QStringList> ParseCsv(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    // any is set once the current row has begun, so a last line without a line break still counts,
    // while a text that ends in a line break gains no empty row.
    bool quoted = false, any = false;
    const auto endField = [&] {
        row << field;
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        rows.push_back(row);
        row.clear();
        any = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        // Carriage returns outside quotes are dropped, so CR LF and a bare LF both end a row; an
        // empty line gives a row of one empty field.
        if (c == u'"')
            quoted = true;
        else if (c == u',')
            endField();
        else if (c == u'\n')
            endRow();
        else if (c != u'\r')
            field += c;
    }
    if (any || !field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}
