#include "db/postgres/PgSecrets.h"

#include <QRegularExpression>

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

} // namespace db
