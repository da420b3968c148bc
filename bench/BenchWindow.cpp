#include "BenchWindow.h"

#include "EventLoopProbe.h"

#include "core/MainForm.h"
#include "query/QueryThread.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <stdexcept>

// The folder of the PostgreSQL suites' server (tests/support/PostgresContext.cpp).
QString PostgresTestFolder();

int EngineSlot(const EngineContext& e)
{
    return e.backEndName == QLatin1String("DBISAM") ? 0 : e.backEndName == QLatin1String("BDE") ? 1 : 2;
}

QString EngineFolderName(const EngineContext& e)
{
    static const char* const names[] = {"DBISAM", "Paradox", "Advantage"};
    return QLatin1String(names[EngineSlot(e)]);
}

QString BenchDataFolder() { return QFileInfo(PostgresTestFolder()).path() + QLatin1Char('/'); }

QString BenchAppFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

uint32_t RunJobCommand(TMainForm& f, QAction* action, const std::string& what, const QStringList& errors,
                       bool probeEventLoop)
{
    std::unique_ptr<EventLoopProbe> probe;
    if (probeEventLoop)
        probe = std::make_unique<EventLoopProbe>();
    action->trigger();
    if (!f.QueryThread)
        throw std::runtime_error(what + ": no job started: " + errors.join(u'\n').toStdString());
    std::atomic<uint32_t> end{0};
    QObject::connect(
        f.QueryThread, &QThread::finished, f.QueryThread, [&end] { end = TickCount(); }, Qt::DirectConnection);
    const uint32_t start = TickCount();
    QEventLoop loop;
    QObject::connect(&f, &TMainForm::JobCompleted, &loop, &QEventLoop::quit);
    loop.exec();
    return end - start;
}
