/*
 * Times one engine's command-line tool over the createdata script. TimeCliRun asks prepareTool for
 * the program and its arguments, then runs script.sql from the witness folder. The first
 * successful call for an engine id makes the database, builds the tables and writes that file;
 * later calls take the tool from a static map and leave the file as it is, so the script they pass
 * has no effect. A failure throws std::runtime_error from the step that met it.
 */
#include "CliWitness.h"

#include "BenchWindow.h"
#include "db/postgres/server/PgLocalServer.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <libpq-fe.h>
#include <map>
#include <stdexcept>
#include <string>

namespace {

const int kBatchSize = 250;

// A line that already ends in a semicolon keeps it, so none is doubled. A blank line would come
// out as a lone semicolon, which is why the data loop in toolScript skips blank lines first.
QByteArray statement(const QByteArray& line)
{
    QByteArray s = line.trimmed();
    return s.endsWith(';') ? s : s + ';';
}

// The whole script in the tool's language. The table lines run outside any transaction, each committed on
// its own (the tools' default for DDL); on PostgreSQL each on a new connection, as the workbench makes it.
QByteArray toolScript(int slot, const CreateDataScript& script, bool tablesOnly)
{
    QByteArray out;
    const QByteArray begin = slot == 1 ? "" : "BEGIN;\n"; // isql-fb starts a transaction by itself
    for (const QByteArray& line : script.tableLines) {
        if (tablesOnly && line.toUpper().contains("DROP"))
            continue; // the first build finds no tables to drop
        if (slot == 2)
            out += "\\connect\n";
        out += statement(line) + '\n';
        if (slot == 1)
            out += "COMMIT;\n";
    }
    if (tablesOnly)
        return out;
    // Batches start afresh with each data script, so no transaction spans two of them: 600 lines
    // give batches of 250, 250 and 100. A blank line still takes a place in its batch although
    // nothing is written for it.
    for (const QList<QByteArray>& lines : script.dataScripts)
        for (int first = 0; first < lines.size(); first += kBatchSize) {
            out += begin;
            for (int i = first; i < std::min<int>(first + kBatchSize, lines.size()); ++i)
                if (!lines[i].trimmed().isEmpty())
                    out += statement(lines[i]) + '\n';
            out += "COMMIT;\n";
        }
    return out;
}

struct Tool {
    QString program;
    QStringList args; // the script comes on standard input
};

QString witnessFolder(const EngineContext& engine)
{
    const QString folder = BenchAppFolder() + QStringLiteral("cli-") + EngineFolderName(engine);
    QDir().mkpath(folder);
    // Other users may pass through the folder to a file whose path they know, but may not list it
    // or write in it.
    QFile::setPermissions(folder,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return folder;
}

// The script arrives on standard input and both output channels are merged, so the tool's error
// text ends up in the exception. Failure is judged by the exit code, which is why the tools get
// their stop-on-error options (-bail, ON_ERROR_STOP).
void run(const Tool& tool, const QString& scriptFile)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(scriptFile);
    p.start(tool.program, tool.args);
    if (!p.waitForStarted(30000))
        throw std::runtime_error("createdata cli: cannot start " + tool.program.toStdString());
    // Minus one waits without a time limit, as a run may take long.
    p.waitForFinished(-1);
    const QByteArray output = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("createdata cli: " + tool.program.toStdString()
                                 + " failed: " + output.left(2000).toStdString());
}

// The tool connected to the witness's database, made when it is missing.
Tool prepareTool(const EngineContext& engine, const CreateDataScript& script)
{
    // An entry is added as the last step of the preparation, so a call that threw halfway leaves
    // none and the next call starts over.
    static std::map<std::string, Tool> tools;
    const auto known = tools.find(engine.id);
    if (known != tools.end())
        return known->second;
    const int slot = EngineSlot(engine);
    const QString folder = witnessFolder(engine);
    Tool tool;
    if (slot == 0) {
        tool = {QStringLiteral("sqlite3"), {folder + QStringLiteral("/witness.db"), QStringLiteral("-bail")}};
    } else if (slot == 1) {
        const QString db = folder + QStringLiteral("/WITNESS.FDB");
        QFile create(folder + QStringLiteral("/create.sql"));
        if (!create.open(QIODevice::WriteOnly)
            || create.write("CREATE DATABASE '" + QFile::encodeName(db) + "' DEFAULT CHARACTER SET UTF8;\n") < 0)
            throw std::runtime_error("createdata cli: cannot write the database script");
        // Closing writes out what QFile still buffers; the tool, a process of its own, would
        // otherwise read an incomplete file.
        create.close();
        run({QStringLiteral("isql-fb"),
             {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
              QStringLiteral("UTF8")}},
            create.fileName());
        tool = {QStringLiteral("isql-fb"),
                {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                 QStringLiteral("-ch"), QStringLiteral("UTF8"), db}};
    } else {
        // A database of its own on the private server the benchmark's PostgreSQL sides use.
        auto server = db::PgLocalServer::acquire(PostgresTestFolder());
        const db::PgConnectionParams params = server->connectionParams();
        std::map<QByteArray, QByteArray> p(params.begin(), params.end());
        tool = {QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                 QStringLiteral("-h"), QString::fromLocal8Bit(p["host"]), QStringLiteral("-p"),
                 QString::fromLocal8Bit(p["port"]), QStringLiteral("-U"), QString::fromLocal8Bit(p["user"]),
                 QStringLiteral("-d"), QStringLiteral("cli_witness")}};
        Tool admin = tool;
        // The administrative connection goes to the postgres database, because PostgreSQL cannot
        // drop the database a session is connected to.
        admin.args[admin.args.indexOf(QStringLiteral("cli_witness"))] = QStringLiteral("postgres");
        QFile create(folder + QStringLiteral("/create.sql"));
        if (!create.open(QIODevice::WriteOnly)
            || create.write("DROP DATABASE IF EXISTS cli_witness;\nCREATE DATABASE cli_witness;\n") < 0)
            throw std::runtime_error("createdata cli: cannot write the database script");
        create.close();
        run(admin, create.fileName());
    }
    QFile tables(folder + QStringLiteral("/tables.sql"));
    if (!tables.open(QIODevice::WriteOnly) || tables.write(toolScript(slot, script, true)) < 0)
        throw std::runtime_error("createdata cli: cannot write the table script");
    tables.close();
    run(tool, tables.fileName());
    // This file keeps the DROP lines that tables.sql leaves out. It is closed by its destructor on
    // return, before TimeCliRun hands it to the tool.
    QFile all(folder + QStringLiteral("/script.sql"));
    if (!all.open(QIODevice::WriteOnly) || all.write(toolScript(slot, script, false)) < 0)
        throw std::runtime_error("createdata cli: cannot write the script");
    tools[engine.id] = tool;
    return tool;
}

} // namespace

uint32_t TimeCliRun(const EngineContext& engine, const CreateDataScript& script)
{
    const Tool tool = prepareTool(engine, script);
    const QString file = witnessFolder(engine) + QStringLiteral("/script.sql");
    const uint32_t start = TickCount();
    run(tool, file);
    return TickCount() - start;
}
