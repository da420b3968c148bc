#include "db/postgres/PgConnectionFile.h"

#include "db/DatabaseError.h"
#include "db/postgres/server/PgFiles.h"

#include <QDir>
#include <libpq-fe.h>

namespace db {

namespace {

constexpr const char* kDefaultConnectTimeout = "10"; // seconds
constexpr qint64 kMaxFileSize = 64 * 1024;

// libpq's reasons quote the text they stumbled on, and that text may be a password: the reason is told
// in words of our own, without any of the file's text.
QString parseProblem(const QByteArray& reason)
{
    static const struct {
        const char* start;
        const char* text;
    } known[] = {
        {"missing \"=\" after", "a word is not followed by \"=\" and a value"},
        {"unterminated quoted string", "a quoted value is not closed"},
        {"invalid connection option", "it names a setting that libpq does not know"},
        {"invalid percent-encoded token", "the URI holds a \"%\" that is not followed by two hexadecimal digits"},
        {"forbidden value %00", "the URI holds %00"},
        {"invalid URI query parameter", "the URI's query part (after \"?\") is not of the form key=value&..."},
        {"missing key/value separator", "the URI's query part (after \"?\") is not of the form key=value&..."},
        {"extra key/value separator", "the URI's query part (after \"?\") is not of the form key=value&..."},
        {"end of string reached when looking for matching \"]\"", "an IPv6 address in the URI lacks its \"]\""},
        {"IPv6 host address may not be empty", "an IPv6 address in the URI is empty"},
        {"unexpected character", "the URI holds a character that does not belong where it stands"},
        {"out of memory", "out of memory"},
    };
    for (const auto& k : known)
        if (reason.startsWith(k.start))
            return QString::fromLatin1(k.text);
    return QStringLiteral("libpq cannot read it");
}

bool isUri(const QByteArray& line) { return line.startsWith("postgresql://") || line.startsWith("postgres://"); }

// Whether the URI has a user part ("user:password@") with a colon in it. libpq sees no password where the
// password holds a "/" (it reads the part before it as host and port), so this looks at the URI itself:
// the user part is everything before the last "@" ahead of the query.
bool uriUserPartHoldsPassword(const QByteArray& uri)
{
    QByteArray rest = uri.mid(uri.indexOf("://") + 3);
    const qsizetype query = rest.indexOf('?');
    if (query >= 0)
        rest.truncate(query);
    const qsizetype at = rest.lastIndexOf('@');
    return at >= 0 && rest.left(at).contains(':');
}

[[noreturn]] void refusePassword(const QString& source)
{
    throw EDatabaseError(QStringLiteral("The connection file %1 holds a password. Remove it: the password "
                                        "belongs in ~/.pgpass or in PGPASSWORD, never in this file.")
                             .arg(source));
}

} // namespace

QString pgConnectionFileName() { return QStringLiteral("connection.conf"); }

QString pgConnectionFilePath(const QString& folder) { return QDir(folder).filePath(pgConnectionFileName()); }

bool hasPgConnectionFile(const QString& folder)
{
    // Anything of that name counts, a link to nothing too: it is refused, never taken for a missing file.
    return pgfiles::entryAt(pgConnectionFilePath(folder)) != pgfiles::Entry::Missing;
}

PgConnectionParams readPgConnectionFile(const QString& folder)
{
    const QString path = pgConnectionFilePath(folder);
    QByteArray text;
    QString problem;
    if (!pgfiles::readSmallFile(path, kMaxFileSize, true, text, problem))
        throw EDatabaseError(QStringLiteral("The connection file %1 %2.").arg(path, problem));
    return parsePgConnectionString(QString::fromUtf8(text), path);
}

PgConnectionParams parsePgConnectionString(const QString& text, const QString& source)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(u'#'))
            lines << t;
    }
    if (lines.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection file %1 holds no connection string (for instance "
                                            "\"host=dbserver dbname=tarnwick user=me\").")
                                 .arg(source));
    if (lines.size() > 1)
        throw EDatabaseError(
            QStringLiteral("The connection file %1 must hold one connection string on one line.").arg(source));

    const QByteArray line = lines.first().toUtf8();
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(line.constData(), &error);
    if (!options) {
        const QString reason = parseProblem(error ? QByteArray(error) : QByteArray("out of memory"));
        PQfreemem(error);
        throw EDatabaseError(
            QStringLiteral("The connection file %1 does not hold a valid connection string: %2.").arg(source, reason));
    }
    // A password given at all is refused, an empty one too: libpq keeps the last of several, and an
    // empty one may follow a real one.
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QByteArray key(o->keyword);
        if (o->val && (key == "password" || key == "sslpassword"))
            password = true;
    }
    if (password || (isUri(line) && uriUserPartHoldsPassword(line))) {
        PQconninfoFree(options);
        refusePassword(source);
    }
    PgConnectionParams params;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const QByteArray key(o->keyword);
        if (key == "client_encoding" || key == "connect_timeout")
            ; // set below
        else
            params.emplace_back(key, QByteArray(o->val));
        if (key == "connect_timeout" && QByteArray(o->val).trimmed().toInt() > 0)
            params.emplace_back(key, QByteArray::number(QByteArray(o->val).trimmed().toInt()));
    }
    PQconninfoFree(options);
    bool timeout = false;
    for (const auto& p : params)
        timeout = timeout || p.first == "connect_timeout";
    if (!timeout)
        params.emplace_back("connect_timeout", kDefaultConnectTimeout);
    params.emplace_back("client_encoding", "UTF8");
    params.emplace_back("fallback_application_name", "tarnwick");
    return params;
}

} // namespace db
