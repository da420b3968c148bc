#include "db/postgres/PgSecrets.h"

#include <QRegularExpression>
#include <cstring>

namespace db {

QString maskSecrets(const QString& text)
{
    static const QRegularExpression setting(
        QStringLiteral(R"((\b(?:ssl)?password\s*=\s*)('(?:[^'\\]|\\.)*'?|[^\s&"]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uriUser(QStringLiteral(R"((://[^:/@\s"]*:)[^@\s"]*@)"));
    QString out = text;
    out.replace(setting, QStringLiteral("\\1****"));
    out.replace(uriUser, QStringLiteral("\\1****@"));
    // A very short password would mask ordinary words; libpq never puts it in a message anyway.
    const QString env = qEnvironmentVariable("PGPASSWORD");
    if (env.size() >= 4)
        out.replace(env, QStringLiteral("****"));
    return out;
}

QString capMessage(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("...");
}

QString capServerText(const char* text, qsizetype limit)
{
    if (!text)
        return QString();
    // A character takes at most four bytes: this many bytes hold more than the cap keeps, so the cut
    // below still says that the text was longer.
    const size_t bytes = strnlen(text, size_t(limit) * 4 + 4);
    return capMessage(QString::fromUtf8(text, qsizetype(bytes)), limit);
}

QString capServerText(const QString& text, qsizetype limit) { return capMessage(text, limit); }

} // namespace db
