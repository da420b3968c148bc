/*
 * Runs the Concurrent Clients Test in a real window and measures how promptly the window's thread
 * answers meanwhile. The test starts through its menu action, a polling timer reads the status
 * line and triggers Stop in the last counted second, and a local event loop keeps the window
 * served until JobCompleted. The probe's samples go through a list shared with EventLoopProbe, so
 * it is emptied before the run and taken over after it. A test that ends without having been
 * stopped raises an error instead of printing a line.
 */
#include "ClientsWindowProbe.h"

#include "BenchWindow.h"
#include "CreateDataWorkload.h"
#include "EventLoopProbe.h"
#include "Stats.h"

#include "db/DataSet.h"
#include "results/RunRecorder.h"
#include "rtl/Exceptions.h"
#include "support/EngineContext.h"
#include "window/MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kClients = 64;
constexpr int kWarmupSeconds = 1;
constexpr int kSeconds = 5;
constexpr int kTable1Records = 1000;

void exec(TMainForm& f, const QString& sql)
{
    TDataSet* q = f.LookupDataSet();
    q->SetSQLText(sql);
    q->ExecSQL();
    q->SetSQLText(QString());
}

// Table1 with records for the read workload, unless the database has them already.
void ensureTable1(TMainForm& f)
{
    // A Table1 that exists but is empty is dropped and made again below, so its columns are sure
    // to fit the inserts.
    if (f.TableExists(QStringLiteral("Table1")) && f.TableRecordCount(QStringLiteral("Table1")) > 0)
        return;
    if (f.TableExists(QStringLiteral("Table1")))
        exec(f, QStringLiteral("DROP TABLE Table1"));
    exec(f, QStringLiteral("CREATE TABLE Table1 (OrderNo INTEGER NOT NULL PRIMARY KEY, CustNo INTEGER NOT NULL)"));
    f.StartBenchTransaction();
    // CustNo runs from 0 to 96 and repeats: record 97 gets 0 and record 98 gets 1. The single
    // transaction around the loop spares a commit for each record.
    for (int i = 1; i <= kTable1Records; ++i)
        exec(f, QStringLiteral("INSERT INTO Table1 (OrderNo, CustNo) VALUES (%1, %2)").arg(i).arg(i % 97));
    f.CommitBenchTransaction();
}

} // namespace

void PrintClientsWindowLine(const EngineContext& engine)
{
    TMainForm::ExeFolderOverride = BenchAppFolder();
    BenchDialogs dialogs;
    dialogs.clients.Counts = {kClients};
    dialogs.clients.DurationSeconds = kSeconds;
    dialogs.clients.WarmupSeconds = kWarmupSeconds;
    dialogs.clients.Workload = QStringLiteral("read");
    const std::unique_ptr<TMainForm> form = OpenBenchWindow(dialogs, engine, BenchScriptsFolder());
    TMainForm& f = *form;
    f.Guarded([&f] { ensureTable1(f); });
    // BenchDialogs has noted the boxes shown while the window opened and Table1 was filled; going
    // on would measure a window already in trouble.
    if (!dialogs.errors.isEmpty())
        throw std::runtime_error("ui-clients64: " + dialogs.errors.join(u'\n').toStdString());

    EventLoopSamples().clear();
    auto probe = std::make_unique<EventLoopProbe>();
    f.findChild<QAction*>(QStringLiteral("ac_TestsClientsTest"))->trigger();
    if (!f.QueryThread)
        throw std::runtime_error("ui-clients64: no job started: " + dialogs.errors.join(u'\n').toStdString());

    // Stop in the last counted second, as the status line gives it.
    const QLabel* status = f.findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    // With 1 s of warm-up and 5 s counted this looks for " clients, 5 s: ", so the wording must
    // match the status line of the test.
    const QString lastSecond = QStringLiteral(" clients, %1 s: ").arg(kWarmupSeconds + kSeconds - 1);
    QElapsedTimer sinceStop;
    QTimer watch;
    watch.setInterval(20);
    // The status line is polled every 20 ms, and the validity of sinceStop makes sure that Stop is
    // triggered once. The clock starts before the action, so the time includes the command's own
    // work.
    QObject::connect(&watch, &QTimer::timeout, &f, [&] {
        if (!sinceStop.isValid() && status->text().contains(lastSecond)) {
            sinceStop.start();
            f.findChild<QAction*>(QStringLiteral("ac_TestsStop"))->trigger();
        }
    });
    watch.start();
    QEventLoop loop;
    QObject::connect(&f, &TMainForm::JobCompleted, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 stopMs = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    watch.stop();
    // The probe ends before its samples are taken, so the swap below gets the finished list.
    probe.reset();

    std::vector<double> samples;
    samples.swap(EventLoopSamples());
    // The run's record must confirm the stop as well, since the test may have run out by itself
    // just as Stop was pressed.
    const bool stopped = f.RunRecorder().LastRecord().clients && f.RunRecorder().LastRecord().clients->stopped;
    if (samples.empty() || stopMs < 0 || !stopped)
        throw std::runtime_error("ui-clients64: the test ended before Stop: "
                                 + dialogs.errors.join(u'\n').toStdString());
    std::printf("%s ui-clients64 event_loop_p99_ms=%.1f max_ms=%.1f samples=%zu stop_ms=%lld\n", engine.id.c_str(),
                Percentile(samples, 99), *std::max_element(samples.begin(), samples.end()), samples.size(),
                static_cast<long long>(stopMs));
    std::fflush(stdout);
}
