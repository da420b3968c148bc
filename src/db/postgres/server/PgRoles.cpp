#include "db/postgres/server/PgRoles.h"

#include "db/DatabaseError.h"
#include "db/postgres/PgHandles.h"
#include "db/postgres/PgSecrets.h"

#include <cstring>
#include <libpq-fe.h>

namespace db::pgroles {

namespace {

// The superuser that initdb makes has this object id in every data directory. It owns the system
// catalogues and may run the functions that read the server's files whatever its attributes say, so it
// can never be the workbench's role: the workbench's role must be another one.
constexpr char kIsBootstrapSuperuser[] = "SELECT oid = 10 FROM pg_roles WHERE rolname = session_user";

// The databases the superuser owns (not the templates) go to the workbench's role, and so does everything
// of the connected database's own (not of the system's schemas) that the superuser owns: its schemas,
// tables, views, sequences (those of a column go with their table), routines, types (those of a table or
// an array go with it) and large objects.
constexpr char kHandOver[] = R"(DO $settle$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT datname FROM pg_database WHERE datdba = 10 AND NOT datistemplate LOOP
        EXECUTE format('ALTER DATABASE %I OWNER TO %I', r.datname, '@ROLE@');
    END LOOP;
    FOR r IN SELECT n.oid::regnamespace AS name FROM pg_namespace n
             WHERE n.nspowner = 10 AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
    LOOP
        EXECUTE format('ALTER SCHEMA %s OWNER TO %I', r.name, '@ROLE@');
    END LOOP;
    FOR r IN SELECT c.oid::regclass AS name, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE c.relowner = 10 AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
               AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
               AND NOT EXISTS (SELECT FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                               AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i'))
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO %I',
                       CASE r.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                      WHEN 'f' THEN 'FOREIGN TABLE' WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
                       r.name, '@ROLE@');
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS name FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
             WHERE p.proowner = 10 AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
    LOOP
        EXECUTE format('ALTER ROUTINE %s OWNER TO %I', r.name, '@ROLE@');
    END LOOP;
    FOR r IN SELECT t.oid::regtype AS name FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
             WHERE t.typowner = 10 AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
               AND (t.typrelid = 0 OR (SELECT relkind FROM pg_class WHERE oid = t.typrelid) = 'c')
               AND NOT EXISTS (SELECT FROM pg_type a WHERE a.typarray = t.oid)
    LOOP
        EXECUTE format('ALTER TYPE %s OWNER TO %I', r.name, '@ROLE@');
    END LOOP;
    FOR r IN SELECT oid FROM pg_largeobject_metadata WHERE lomowner = 10 LOOP
        EXECUTE format('ALTER LARGE OBJECT %s OWNER TO %I', r.oid, '@ROLE@');
    END LOOP;
END
$settle$)";

// The superuser cannot rename itself while it is the session's user: for the rename the session takes
// on a helper superuser that goes again before the end.
QByteArray renameAndHandOver()
{
    const QString helper = workbenchRole() + QStringLiteral("_settle");
    QString sql = QStringLiteral("BEGIN;\n"
                                 "CREATE ROLE %1 SUPERUSER NOLOGIN;\n"
                                 "SET SESSION AUTHORIZATION %1;\n"
                                 "ALTER ROLE %2 RENAME TO %3;\n"
                                 "CREATE ROLE %2 LOGIN NOSUPERUSER CREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;\n"
                                 "%4;\n"
                                 "RESET SESSION AUTHORIZATION;\n"
                                 "DROP ROLE %1;\n"
                                 "COMMIT")
                      .arg(helper, workbenchRole(), bootstrapRole(), QString::fromLatin1(kHandOver));
    return sql.replace(QStringLiteral("@ROLE@"), workbenchRole()).toUtf8();
}

// A workbench role that is a superuser without being the first role (made so by hand) only loses its
// powers. It keeps the one to make databases (a benchmark makes one of its own), which reaches no program
// and no file of the server.
QByteArray demote()
{
    return QStringLiteral("BEGIN;\n"
                          "ALTER ROLE %1 NOSUPERUSER CREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;\n"
                          "%2;\n"
                          "COMMIT")
        .arg(workbenchRole(), QString::fromLatin1(kHandOver))
        .replace(QStringLiteral("@ROLE@"), workbenchRole())
        .toUtf8();
}

QString resultError(const pg_result* res, pg_conn* conn)
{
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return capMessage(
        maskSecrets(primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
}

} // namespace

void settle(const PgConnectionParams& params, const QString& folder)
{
    const PgKeywordArrays arrays(params);
    const pg::ConnectionHandle conn(PQconnectdbParams(arrays.keys.data(), arrays.values.data(), 0));
    pg_conn* c = conn.get();
    if (!c || PQstatus(c) != CONNECTION_OK)
        throw EDatabaseError(QStringLiteral("Cannot connect to the PostgreSQL server of %1:\n%2")
                                 .arg(folder, c ? resultError(nullptr, c) : QStringLiteral("out of memory")));
    // The server tells at connect time whether the session's user is a superuser.
    const char* super = PQparameterStatus(c, "is_superuser");
    if (!super || std::strcmp(super, "on") != 0)
        return;
    auto fail = [&](const pg_result* res) {
        throw EDatabaseError(QStringLiteral("The role %1 of the PostgreSQL server of %2 is a superuser, and it cannot "
                                            "be made an ordinary role: %3")
                                 .arg(workbenchRole(), folder, resultError(res, c)));
    };
    const pg::ResultHandle first(PQexec(c, kIsBootstrapSuperuser));
    if (PQresultStatus(first.get()) != PGRES_TUPLES_OK || PQntuples(first.get()) != 1)
        fail(first.get());
    const bool bootstrap = std::strcmp(PQgetvalue(first.get(), 0, 0), "t") == 0;
    const pg::ResultHandle done(PQexec(c, (bootstrap ? renameAndHandOver() : demote()).constData()));
    if (PQresultStatus(done.get()) != PGRES_COMMAND_OK)
        fail(done.get());
}

} // namespace db::pgroles
