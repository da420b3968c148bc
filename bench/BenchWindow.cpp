#include "BenchWindow.h"

#include "EventLoopProbe.h"
#include "InstructionCount.h"

#include "jobs/QueryThread.h"
#include "results/RunRecorder.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"
#include "window/ClientsDlg.h"
#include "window/InpDlg.h"
#include "window/MainForm.h"
#include "window/WindowJobHost.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

int BenchDialogs::MessageBox(QWidget*, TMsgType type, const QString&, const QString& text, int buttons, int)
{
    if (dropFilledTables && type == TMsgType::Warning && buttons == (mbOK | mbCancel))
        return mbOK;
    errors << text;
    return buttons & mbCancel ? mbCancel : buttons & mbNo ? mbNo : mbOK;
}

bool BenchDialogs::ShowInput(TInputDlg& dialog)
{
    dialog.Edit1->setText(QString::number(count));
    return true;
}

bool BenchDialogs::ShowClients(TClientsDlg& dialog)
{
    dialog.Fill(clients);
    return true;
}

int EngineSlot(const EngineContext& e) { return e.slot; }

QString EngineFolderName(const EngineContext& e) { return QLatin1String(e.engine->Folder); }

QString BenchDataFolder() { return QFileInfo(PostgresTestFolder()).path() + QLatin1Char('/'); }

QString BenchAppFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

std::unique_ptr<TMainForm> OpenBenchWindow(BenchDialogs& dialogs, const EngineContext& engine,
                                           const QString& scriptsFolder)
{
    auto form = std::make_unique<TMainForm>(&dialogs);
    TMainForm& f = *form;
    f.DataFolder = BenchDataFolder();
    f.ScriptsFolder = scriptsFolder;
    f.findChild<QComboBox*>(QStringLiteral("DBEngineCombo"))->setCurrentIndex(EngineSlot(engine));
    if (EngineSlot(engine) != 0)
        f.Guarded([&f] { f.DBEngineComboChange(); });
    else // the window starts on the first slot's folder beside the program, not the test database folder
        f.Guarded([&f] { f.SelectDatabase(f.DataFolder + f.EngineFolderName); });
    return form;
}

namespace {

// What writing a run's record took, against the time of the job's body that wrote it (the writing follows it).
struct RecordShare {
    double recordMs;
    uint32_t jobMs;
    size_t spans;
    TProgressCost progress;
};

std::map<std::string, std::vector<RecordShare>>& recordShares()
{
    static std::map<std::string, std::vector<RecordShare>> shares;
    return shares;
}

} // namespace

uint32_t RunJobCommand(TMainForm& f, QAction* action, const std::string& what, const QStringList& errors,
                       bool probeEventLoop)
{
    std::unique_ptr<EventLoopProbe> probe;
    if (probeEventLoop && !CountingSpans()) // its timer's work would vary with the time the job takes
        probe = std::make_unique<EventLoopProbe>();
    action->trigger();
    if (!f.QueryThread)
        throw std::runtime_error(what + ": no job started: " + errors.join(u'\n').toStdString());
    // The body ends where the job starts to write its run's record (its log line follows): the record and
    // the line are the job's report, not its work, and the raw side has neither. A job without a record
    // ends its body with its thread.
    std::atomic<uint32_t> end{0};
    std::atomic<bool> ended{false};
    auto endBody = [&end, &ended] {
        if (ended.exchange(true))
            return;
        end = TickCount();
        EndCountedSpan();
    };
    TRunRecorder& recorder = f.RunRecorder();
    recorder.SetEndingReport(endBody);
    QObject::connect(f.QueryThread, &QThread::finished, f.QueryThread, endBody, Qt::DirectConnection);
    // The worker waits for the window's first hand-off, which the loop below serves.
    BeginCountedSpan();
    const uint32_t start = TickCount();
    QEventLoop loop;
    QObject::connect(&f, &TMainForm::JobCompleted, &loop, &QEventLoop::quit);
    loop.exec();
    recorder.SetEndingReport({});
    recordShares()[what].push_back(
        {recorder.LastEndMs(), end - start, recorder.LastRecord().spans.size(), f.JobHost().ProgressCost()});
    return end - start;
}

void PrintRecordShare(const std::string& engine, const std::string& workload)
{
    auto it = recordShares().find(workload);
    if (it == recordShares().end() || it->second.empty())
        return;
    std::vector<double> record;
    std::vector<double> job;
    std::vector<double> progress;
    for (const RecordShare& s : it->second) {
        record.push_back(s.recordMs);
        job.push_back(double(s.jobMs));
        progress.push_back(s.progress.workerMs + s.progress.windowMs);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double r = median(record);
    const double j = median(job);
    std::printf("%s %s record_ms=%.2f job_ms=%.0f record_share=%.3f%% spans=%zu\n", engine.c_str(), workload.c_str(), r,
                j, j > 0 ? 100.0 * r / j : 0.0, it->second.back().spans);
    const double p = median(progress);
    const TProgressCost& last = it->second.back().progress;
    std::printf("%s %s progress_ms=%.3f job_ms=%.0f progress_share=%.3f%% calls=%d posts=%d\n", engine.c_str(),
                workload.c_str(), p, j, j > 0 ? 100.0 * p / j : 0.0, last.calls, last.posts);
    std::fflush(stdout);
    recordShares().erase(it);
}
