#include "db/postgres/PgConnectionFile.h"

#include "db/DatabaseError.h"
#include "db/postgres/PgSecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <libpq-fe.h>

namespace db {

namespace {

constexpr const char* kDefaultConnectTimeout = "10"; // seconds

// libpq quotes the token it stumbled on; that token may be a password written without its key, so only
// the names of settings are kept.
QString maskTokens(const QString& reason)
{
    QStringList keywords;
    if (PQconninfoOption* defaults = PQconndefaults()) {
        for (PQconninfoOption* o = defaults; o->keyword; ++o)
            keywords << QString::fromLatin1(o->keyword);
        PQconninfoFree(defaults);
    }
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    QString out;
    qsizetype at = 0;
    for (auto it = quoted.globalMatch(reason); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString token = m.captured(1);
        const bool keep = keywords.contains(token) || token.size() <= 1;
        out += reason.mid(at, m.capturedStart() - at) + (keep ? m.captured(0) : QStringLiteral("\"...\""));
        at = m.capturedEnd();
    }
    return maskSecrets(out + reason.mid(at));
}

} // namespace

QString pgConnectionFileName() { return QStringLiteral("connection.conf"); }

QString pgConnectionFilePath(const QString& folder) { return QDir(folder).filePath(pgConnectionFileName()); }

bool hasPgConnectionFile(const QString& folder) { return QFileInfo::exists(pgConnectionFilePath(folder)); }

PgConnectionParams readPgConnectionFile(const QString& folder)
{
    const QString path = pgConnectionFilePath(folder);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("The connection file %1 cannot be read: %2").arg(path, file.errorString()));
    return parsePgConnectionString(QString::fromUtf8(file.readAll()), path);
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

    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(lines.first().toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw EDatabaseError(QStringLiteral("The connection file %1 does not hold a valid connection string: %2")
                                 .arg(source, maskTokens(reason)));
    }
    PgConnectionParams params;
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const QByteArray key(o->keyword);
        if (key == "password" || key == "sslpassword")
            password = true;
        else if (key == "client_encoding" || key == "connect_timeout")
            ; // set below
        else
            params.emplace_back(key, QByteArray(o->val));
        if (key == "connect_timeout" && QByteArray(o->val).trimmed().toInt() > 0)
            params.emplace_back(key, QByteArray::number(QByteArray(o->val).trimmed().toInt()));
    }
    PQconninfoFree(options);
    if (password)
        throw EDatabaseError(QStringLiteral("The connection file %1 holds a password. Remove it: the password "
                                            "belongs in ~/.pgpass or in PGPASSWORD, never in this file.")
                                 .arg(source));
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
