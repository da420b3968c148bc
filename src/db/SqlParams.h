#pragma once
// The one scanner that finds named parameters (":name") in a statement text. Text in quotes, comments
// and "::" casts are skipped. A name used twice is one parameter that binds every place it stands.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

struct ParamOccurrence {
    int start = 0;  // position of the colon in the text
    int length = 0; // colon and name
    int param = 0;  // index into ParsedSql::names
};

struct ParsedSql {
    QString text;
    QStringList names;                     // distinct names, in order of first appearance
    std::vector<ParamOccurrence> occurrences;

    // The text with every occurrence replaced by placeholder(occurrence index, parameter index).
    QString rewrite(const std::function<QString(int occurrence, int param)>& placeholder) const;
};

ParsedSql parseSql(const QString& text);

} // namespace db
