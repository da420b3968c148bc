// The manual page keeps up with the commands: every command and option that the usage texts of the
// commands give has its entry in packaging/man/tarnwick.1.
#include "cli/CompareCommand.h"
#include "cli/MergeCommand.h"
#include "cli/RunCommand.h"
#include "rtl/Files.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString manPage()
{
    QByteArray bytes;
    QString error;
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../packaging/man/tarnwick.1");
    EXPECT_TRUE(ReadBoundedFile(path, kLargestTextFile, bytes, error)) << error.toStdString();
    // roff writes a minus as \- ; the page's text with plain ones.
    return QString::fromUtf8(bytes).replace(QLatin1String("\\-"), QLatin1String("-"));
}

TEST(ManPage, DescribesEveryCommandAndOptionOfTheUsageTexts)
{
    const QString page = manPage();
    const QString usage = RunUsage() + CompareUsage() + MergeUsage();
    static const QRegularExpression command(QStringLiteral("^  tarnwick ([a-z]+)"),
                                            QRegularExpression::MultilineOption);
    int commands = 0;
    for (const QRegularExpressionMatch& m : command.globalMatch(usage)) {
        ++commands;
        EXPECT_TRUE(page.contains(QStringLiteral(".SS \"tarnwick %1 ").arg(m.captured(1))))
            << m.captured(1).toStdString();
    }
    EXPECT_GE(commands, 3);
    static const QRegularExpression option(QStringLiteral("(--[a-z][a-z-]*)"));
    for (const QRegularExpressionMatch& m : option.globalMatch(usage)) {
        // An option's entry: an item (.TP) whose tag starts with the option's name in bold.
        const QString name = m.captured(1);
        const QRegularExpression entry(
            QStringLiteral("\\n\\.TP\\n\\.B[IR]? %1[ \\n]").arg(QRegularExpression::escape(name)));
        EXPECT_TRUE(page.contains(entry)) << name.toStdString() << " has no entry of its own";
    }
}

} // namespace
