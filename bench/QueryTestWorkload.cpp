#include "QueryTestWorkload.h"

#include "BenchWindow.h"
#include "CreateDataWorkload.h"
#include "InstructionCount.h"
#include "RawEngine.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"

#include <QFile>
#include <QStringList>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Where the workbench reads query n from: the engine's sub-folder for the Advantage slot, but for 1, 8, 20.
QString queryFile(const EngineContext& engine, int n)
{
    QString folder = BenchScriptsFolder();
    if (EngineSlot(engine) == 2 && n != 1 && n != 8 && n != 20)
        folder += EngineFolderName(engine) + QLatin1Char('/');
    return folder + QStringLiteral("Query%1.SQL").arg(n);
}

// The file's lines, each ended by CR LF, as the workbench loads the statement.
std::string queryText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("querytest: cannot read " + path.toStdString());
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text.toStdString();
}

// The range parameters in the engine's own placeholder form.
std::string placeholders(const EngineContext& engine, std::string sql)
{
    const int slot = EngineSlot(engine);
    if (slot == 0)
        return sql; // SQLite binds :P_START and :P_STOP by their position
    const char* names[2] = {":P_START", ":P_STOP"};
    const char* marks[2][2] = {{"?", "?"}, {"$1", "$2"}};
    for (int i = 0; i < 2; ++i)
        for (size_t at = sql.find(names[i]); at != std::string::npos; at = sql.find(names[i]))
            sql.replace(at, std::strlen(names[i]), marks[slot - 1][i]);
    return sql;
}

} // namespace

uint32_t TimeRawQueryTest(const EngineContext& engine, RawEngine& raw)
{
    static std::mt19937 random{std::random_device{}()};
    const CountedSpan counted;
    const uint32_t start = TickCount();
    for (int n = 1; n <= 25; ++n) {
        const std::string text = queryText(queryFile(engine, n));
        std::vector<int> params;
        if (text.find(":P_START") != std::string::npos) {
            // The workbench draws a ranged query's window from Table1's count, which it takes by opening the
            // whole table (as every count of a table does): the raw side reads it the same way.
            const int64_t table1 = raw.query("select * from Table1", {}, 1, false);
            const int first = table1 > 100 ? std::uniform_int_distribution<int>(0, int(table1) - 101)(random) : 0;
            params.push_back(first);
            if (text.find(":P_STOP") != std::string::npos)
                params.push_back(first + 100);
        }
        raw.query(placeholders(engine, text), params, 10, false);
    }
    return TickCount() - start;
}
