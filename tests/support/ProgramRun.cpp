#include "support/ProgramRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

QString ProgramPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"); }

ProgramOutcome RunProgram(const QStringList& args, int timeoutMs)
{
    QProcess p;
    // Not the test's current folder: a window test may have left it in a folder since removed.
    p.setWorkingDirectory(QCoreApplication::applicationDirPath());
    p.start(ProgramPath(), args);
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << args.join(u' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
