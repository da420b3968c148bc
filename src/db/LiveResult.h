#pragma once
// Decides from a SELECT's text whether its result can be live: one base table, no joins, grouping,
// aggregates, DISTINCT, set operations or sub-queries. Which of its columns can be written is the
// engine's word (the table column each one shows), asked once the result is open.
#include <QString>

namespace db {

struct LiveTarget {
    bool possible = false;
    QString table; // as written in the FROM clause
};

LiveTarget analyzeSelect(const QString& sql);

} // namespace db
