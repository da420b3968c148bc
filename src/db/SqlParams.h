#pragma once
// The one scanner that finds named parameters (":name") in a statement text. Text in quotes, comments
// and "::" casts are skipped, by the rules of the engine the text is written for. A name used twice is one
// parameter that binds every place it stands.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

// Whose rules the scanner follows for what is text rather than a place for a parameter.
enum class SqlDialect {
    Standard,   // '...' and "..." and `...`, -- and /* */ comments
    Sqlite,     // also [name]
    Firebird,   // '...' and "...", q'{...}' texts; the bodies of EXECUTE BLOCK, procedures, triggers,
                // functions and packages keep their own :name variables
    PostgreSql, // '...' and "...", E'...' with backslash escapes, $$...$$ and $tag$...$tag$ bodies,
                // nested /* */ comments
};

struct ParamOccurrence {
    int start = 0;  // position of the colon in the text
    int length = 0; // colon and name
    int param = 0;  // index into ParsedSql::names
};

struct ParsedSql {
    QString text;
    QStringList names; // distinct names, in order of first appearance
    std::vector<ParamOccurrence> occurrences;

    // The text with every occurrence replaced by placeholder(occurrence index, parameter index).
    QString rewrite(const std::function<QString(int occurrence, int param)>& placeholder) const;
};

// Linear in the length of the text and the number of names.
ParsedSql parseSql(const QString& text, SqlDialect dialect = SqlDialect::Standard);

} // namespace db
