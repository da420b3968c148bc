// The role the workbench logs in to its private server as: it does all the workbench's work in its
// database but is no superuser, so a statement of a script cannot start programs or reach the server's
// files; and a data folder of an earlier version, whose role was a superuser, gets the new role at its
// next connect and keeps its tables.
#include "db/DatabaseError.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/DbADS.h"
#include "support/PgServerHelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A data directory as earlier versions made it: initdb with the workbench's role as its first role, the
// superuser; tables made by that role, written in single-user mode (no server needed).
void makeOldDataFolder(const QString& folder, const QByteArray& statements, QByteArray& answers)
{
    const QString data = QDir(folder).filePath(db::PgLocalServer::dataDirectoryName());
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(chmod(QFile::encodeName(data).constData(), 0700), 0);
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        ASSERT_NE(pw, nullptr);
        ASSERT_EQ(chown(QFile::encodeName(data).constData(), pw->pw_uid, pw->pw_gid), 0);
    }
    QByteArray out;
    ASSERT_EQ(runAsServerAccount(QStringLiteral("initdb"),
                                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("tarnwick"),
                                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                                  QStringLiteral("--auth-local=peer"), QStringLiteral("--auth-host=reject"),
                                  QStringLiteral("--no-instructions")},
                                 {}, &out),
              0)
        << out.toStdString();
    ASSERT_EQ(runAsServerAccount(QStringLiteral("postgres"),
                                 {QStringLiteral("--single"), QStringLiteral("-D"), data, QStringLiteral("postgres")},
                                 statements, &answers),
              0)
        << answers.toStdString();
}

QString refusal(TAds& ads, const QString& sql)
{
    try {
        exec(ads, sql);
        return QString();
    } catch (const EDatabaseError& e) {
        return e.Message;
    }
}

struct Refused {
    const char* sql;
    const char* message; // part of PostgreSQL's answer
};

// What a superuser could do through a statement, and the permission error the workbench's role gets.
const Refused kRefused[] = {
    {"COPY (SELECT 1) TO PROGRAM 'id'", "privileges of the pg_execute_server_program role"},
    {"COPY Scratch FROM PROGRAM 'id'", "privileges of the pg_execute_server_program role"},
    {"COPY (SELECT 1) TO '/tmp/tarnwick-role-test-copy'", "privileges of the pg_write_server_files role"},
    {"COPY Scratch FROM '/etc/hostname'", "privileges of the pg_read_server_files role"},
    {"SELECT pg_read_file('PG_VERSION')", "permission denied for function pg_read_file"},
    {"SELECT pg_read_binary_file('postgresql.conf')", "permission denied for function pg_read_binary_file"},
    {"SELECT pg_ls_dir('.')", "permission denied for function pg_ls_dir"},
    {"SELECT lo_import('/etc/hostname')", "permission denied for function lo_import"},
    {"SELECT lo_export(lo_create(0), '/tmp/tarnwick-role-test-lo')", "permission denied for function lo_export"},
    {"CREATE EXTENSION file_fdw", "permission denied to create extension"},
    {"CREATE EXTENSION dblink", "permission denied to create extension"},
    {"CREATE ROLE intruder LOGIN", "permission denied to create role"},
    {"CREATE ROLE intruder SUPERUSER LOGIN", "must be superuser to create superusers"},
    {"ALTER ROLE tarnwick SUPERUSER", "must be superuser"},
    {"ALTER ROLE tarnwick_admin LOGIN", "must be superuser"},
};

void expectRefusesEverySuperusersPower(TAds& ads)
{
    exec(ads, QStringLiteral("CREATE TABLE IF NOT EXISTS Scratch (Line TEXT)"));
    for (const Refused& r : kRefused) {
        const QString message = refusal(ads, QString::fromLatin1(r.sql));
        EXPECT_TRUE(message.contains(QLatin1String(r.message))) << r.sql << ": " << message.toStdString();
    }
    exec(ads, QStringLiteral("DROP TABLE Scratch"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tarnwick-role-test-copy")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tarnwick-role-test-lo")));
}

TEST(AdsRoles, TheWorkbenchsRoleDoesItsWorkButRunsNoProgramsAndReadsNoServerFiles)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    auto ads = connectedTo(folder);
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT current_user")).toString(), QStringLiteral("tarnwick"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT current_setting('is_superuser')")).toString(), QStringLiteral("off"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = "
                                         "current_database()"))
                  .toString(),
              QStringLiteral("tarnwick"));
    // The superuser of the data directory is another role, which logs in nowhere.
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT rolname FROM pg_roles WHERE oid = 10")).toString(),
              QStringLiteral("tarnwick_admin"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'tarnwick%'")).toInt(), 2);

    // What the tests' scripts and the SQL Center do, the role does in its own database.
    const char* const work[] = {
        "CREATE TABLE Work (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, Name VARCHAR(40))",
        "CREATE INDEX WorkName ON Work (Name)",
        "CREATE SEQUENCE WorkGen",
        "INSERT INTO Work (Name) SELECT 'n' || nextval('WorkGen') FROM generate_series(1, 3)",
        "UPDATE Work SET Name = 'x' WHERE ID = 1",
        "DELETE FROM Work WHERE ID = 2",
        "ALTER TABLE Work ADD COLUMN Stamp TIMESTAMP",
        "CREATE VIEW WorkView AS SELECT Name FROM Work",
        "CREATE FUNCTION WorkCount() RETURNS bigint LANGUAGE plpgsql AS $$ BEGIN RETURN (SELECT count(*) FROM Work); "
        "END $$",
        "CREATE TEMP TABLE Notes (Line TEXT)",
        "TRUNCATE Notes",
        "DROP FUNCTION WorkCount()",
        "DROP VIEW WorkView",
        "DROP INDEX WorkName",
        "DROP SEQUENCE WorkGen",
        "CREATE DATABASE WorkElsewhere",
        "DROP DATABASE WorkElsewhere",
    };
    for (const char* sql : work)
        EXPECT_NO_THROW(exec(*ads, QString::fromLatin1(sql))) << sql;
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT count(*) FROM Work")).toInt(), 2);
    exec(*ads, QStringLiteral("DROP TABLE Work"));

    expectRefusesEverySuperusersPower(*ads);
}

TEST(AdsRoles, AFolderOfAnEarlierVersionGetsTheNewRoleAtItsNextConnectAndKeepsItsTables)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray answers;
    makeOldDataFolder(folder,
                      "CREATE TABLE Kept (ID INTEGER PRIMARY KEY, Name VARCHAR(20))\n"
                      "INSERT INTO Kept VALUES (1, 'one'), (2, 'two')\n"
                      "CREATE SEQUENCE KeptGen\n"
                      "CREATE VIEW KeptView AS SELECT Name FROM Kept\n"
                      "CREATE DATABASE KeptElsewhere\n"
                      "SELECT rolsuper FROM pg_roles WHERE rolname = 'tarnwick'\n",
                      answers);
    if (HasFatalFailure())
        return;
    // Before: the role the workbench logs in as is the superuser.
    ASSERT_TRUE(answers.contains("rolsuper = \"t\"")) << answers.toStdString();

    auto ads = connectedTo(folder);
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT current_setting('is_superuser')")).toString(), QStringLiteral("off"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT string_agg(Name, ',' ORDER BY ID) FROM Kept")).toString(),
              QStringLiteral("one,two"));
    // Everything the old role made, and the database, belongs to the new one; the old one is the
    // superuser that logs in nowhere, and the helper of the change is gone.
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT string_agg(relname || '=' || pg_get_userbyid(relowner), ',' ORDER BY "
                                         "relname) FROM pg_class WHERE relnamespace = 'public'::regnamespace"))
                  .toString(),
              QStringLiteral("kept=tarnwick,kept_pkey=tarnwick,keptgen=tarnwick,keptview=tarnwick"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT string_agg(datname || '=' || pg_get_userbyid(datdba), ',' ORDER BY "
                                         "datname) FROM pg_database WHERE NOT datistemplate"))
                  .toString(),
              QStringLiteral("keptelsewhere=tarnwick,postgres=tarnwick"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT string_agg(rolname || ':' || rolsuper, ',' ORDER BY rolname) FROM "
                                         "pg_roles WHERE rolname LIKE 'tarnwick%'"))
                  .toString(),
              QStringLiteral("tarnwick:false,tarnwick_admin:true"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT rolname FROM pg_roles WHERE oid = 10")).toString(),
              QStringLiteral("tarnwick_admin"));

    // The owner changes its tables as before.
    exec(*ads, QStringLiteral("ALTER TABLE Kept ADD COLUMN Stamp TIMESTAMP"));
    exec(*ads, QStringLiteral("INSERT INTO Kept (ID, Name) VALUES (3, 'three')"));
    exec(*ads, QStringLiteral("DROP DATABASE KeptElsewhere"));
    expectRefusesEverySuperusersPower(*ads);

    // The server stops with its last client; the next start finds nothing to change.
    const pid_t server = ads->Database->LocalServer()->serverPid();
    ads.reset();
    ASSERT_TRUE(waitGone(server));
    ads = connectedTo(folder);
    EXPECT_NE(ads->Database->LocalServer()->serverPid(), server);
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT count(*) FROM Kept")).toInt(), 3);
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT current_setting('is_superuser')")).toString(), QStringLiteral("off"));
    EXPECT_EQ(value(*ads, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'tarnwick%'")).toInt(), 2);
}

} // namespace
