/*
 * Runs SQL scripts against the form's main data set, one statement per line. LoadTestTables runs
 * the engine's table script first, without bench transactions, then Table1.SQL to Table6.SQL
 * within them. The first statement that fails ends the whole load with an exception, and batches
 * committed before it stay in the database.
 */
#include "support/TestDataLoader.h"

#include "db/DataSet.h"
#include "db/DatabaseError.h"
#include "window/MainForm.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

QStringList ScriptLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Empty lines hold no statement. The line number in an error message counts the lines that are
    // left.
    lines.removeAll(QString());
    return lines;
}

bool IsDropLine(const QString& line) { return line.toUpper().contains(QLatin1String("DROP")); }

// The table a drop line names: "DROP TABLE name;" without its last character.
QString DropLineTable(const QString& line) { return line.size() >= 13 ? line.mid(11, line.size() - 12) : QString(); }

void RunScript(TMainForm& form, const QString& path, bool tableScript)
{
    const QStringList lines = ScriptLines(path);
    TDataSet& q = *form.MainDataSet();
    const int batch = 250;
    for (int first = 0; first < lines.size(); first += batch) {
        // The last batch may be shorter: 600 lines run as 0 to 249, 250 to 499 and 500 to 599.
        const int last = std::min<int>(first + batch, int(lines.size()));
        if (!tableScript)
            form.StartBenchTransaction();
        for (int i = first; i < last; ++i) {
            const QString& line = lines[i];
            // Drops of absent tables are skipped, so the script also runs on an empty database.
            // For "DROP TABLE ATable;", 18 characters long, DropLineTable takes 6 characters from
            // position 11, which is ATable.
            if (tableScript && IsDropLine(line) && !form.TableExists(DropLineTable(line)))
                continue;
            try {
                q.SetSQLText(line);
                q.ExecSQL();
            } catch (const EDatabaseError& e) {
                // Undoes the current batch only, and leaves no transaction open when the exception
                // goes out.
                if (!tableScript)
                    form.RollbackBenchTransaction();
                q.SetSQLText(QString());
                throw std::runtime_error(path.toStdString() + " line " + std::to_string(i + 1) + ": " + e.what());
            }
        }
        if (!tableScript)
            form.CommitBenchTransaction();
    }
    q.SetSQLText(QString());
}

} // namespace

void LoadTestTables(TMainForm& form)
{
    RunScript(form, form.ScriptsFolder + form.EngineFolderName + QStringLiteral("/Tables.SQL"), true);
    for (int j = 1; j <= 6; ++j)
        RunScript(form, form.ScriptsFolder + QStringLiteral("Table%1.SQL").arg(j), false);
}
