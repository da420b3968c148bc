// The Compare Results window, offscreen, over runs stored in the window's Log folder: the chart of the
// ticked runs, the log scale, the exports, the deletion of a run, a damaged file in the list, the reading
// of the records off the window's thread and figures no axis can hold.
#include "results/Csv.h"
#include "results/RunRecordJson.h"
#include "results/RunRecorder.h"
#include "results/StepStatistics.h"
#include "support/WindowFixture.h"
#include "ui/CompareResults.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTreeWidget>
#include <QValueAxis>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

class CompareResults : public WindowFixture {
protected:
    // A run stored the way a job stores it; each query's openings spread around a figure of its own.
    QString storeQueryRun(const QString& engine, int base)
    {
        recorder.BeginRun(QStringLiteral("Query Performance Test"),
                          {{QStringLiteral("queries"), QStringLiteral("1-3")}});
        recorder.SetEngine({QStringLiteral("DBISAM"),
                            engine,
                            QStringLiteral("1.0"),
                            EmbeddedConnection(),
                            {},
                            {},
                            form->DataFolder,
                            {}});
        for (int q = 1; q <= 3; ++q) {
            const QString step = QStringLiteral("Query %1").arg(q);
            recorder.AddSpan(step, TSpanKind::Prepare, 0, uint32_t(base));
            for (int r = 1; r <= 10; ++r)
                recorder.AddSpan(step, TSpanKind::Open, r, uint32_t(base * q + r % 3), 100);
        }
        return endRun();
    }
    QString storeInsertRun()
    {
        recorder.BeginRun(QStringLiteral("SQL Insert Test"), {{QStringLiteral("record_count"), 500}});
        recorder.SetEngine({QStringLiteral("BDE"),
                            QStringLiteral("Firebird"),
                            QStringLiteral("3.0"),
                            EmbeddedConnection(),
                            {},
                            {},
                            form->DataFolder,
                            {}});
        recorder.AddSpan(QStringLiteral("Insert"), TSpanKind::Prepare, 0, 2);
        recorder.AddSpan(QStringLiteral("Insert"), TSpanKind::Batch, 1, 40, 250);
        recorder.AddSpan(QStringLiteral("Insert"), TSpanKind::Batch, 2, 44, 250);
        return endRun();
    }
    QString endRun()
    {
        const QString file = recorder.EndRun(form->LogFolder);
        EXPECT_FALSE(file.isEmpty());
        QThread::msleep(2); // each run starts later than the one before
        return file;
    }
    // A copy of the last stored run that began later and holds that many more openings of its first query:
    // a record that takes a while to read.
    QString storeLargeRun(int seconds, int openings)
    {
        TRunRecord r = recorder.LastRecord();
        r.run.start = r.run.start.addSecs(seconds);
        for (int i = 0; i < openings; ++i)
            r.spans.push_back({QStringLiteral("Query 1"), TSpanKind::Open, 11 + i, 4.5, 100});
        r.steps = RunStatistics(r.spans);
        const QString file = form->LogFolder + RunFileBaseName(r) + QStringLiteral(".json");
        QString error;
        EXPECT_TRUE(WriteRunRecord(file, r, error)) << error.toStdString();
        return file;
    }
    // Opens the window and waits until its runs are read.
    TCompareResults& open()
    {
        Trigger("ac_TestsCompareResults");
        EXPECT_NE(form->CompareResultsWindow, nullptr);
        EXPECT_TRUE(form->CompareResultsWindow->isVisible());
        waitForRuns(*form->CompareResultsWindow);
        return *form->CompareResultsWindow;
    }
    static void waitForRuns(TCompareResults& w)
    {
        if (!w.Reading())
            return;
        QSignalSpy read(&w, &TCompareResults::RunsRead);
        ASSERT_TRUE(read.wait(120000));
        EXPECT_FALSE(w.Reading());
    }
    // Runs the events of the window's thread until no reading of the window is left, the cancelled ones
    // included.
    static void waitForReadersGone(TCompareResults& w)
    {
        const QList<QThread*> readers = w.findChildren<QThread*>(Qt::FindDirectChildrenOnly);
        int left = int(readers.size());
        if (left == 0)
            return;
        QEventLoop loop;
        for (QThread* reader : readers)
            QObject::connect(reader, &QObject::destroyed, &loop, [&] {
                if (--left == 0)
                    loop.quit();
            });
        loop.exec();
    }
    // The lines of the list: the runs read, in the window's order, then a "Reading..." line per file.
    static void expectListInOrder(const TCompareResults& w)
    {
        const std::vector<TStoredRun>& runs = w.StoredRuns();
        ASSERT_LE(int(runs.size()), w.RunList->topLevelItemCount());
        for (int i = 0; i < w.RunList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w.RunList->topLevelItem(i);
            if (i >= int(runs.size())) {
                EXPECT_EQ(item->text(0), QStringLiteral("Reading...")) << i;
                EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable) << i;
                continue;
            }
            EXPECT_EQ(item->data(0, Qt::UserRole).toString(), runs[size_t(i)].fileName) << i;
            if (i == 0)
                continue;
            const TStoredRun& a = runs[size_t(i - 1)];
            const TStoredRun& b = runs[size_t(i)];
            if (a.readable && b.readable)
                EXPECT_GE(a.record.run.start, b.record.run.start) << i;
            else if (!a.readable && !b.readable)
                EXPECT_LT(a.fileName, b.fileName) << i;
            else
                EXPECT_TRUE(a.readable) << "an unreadable file before a run at " << i;
        }
    }
    // The index in the list of the stored run of that file.
    static int indexOf(const TCompareResults& w, const QString& file)
    {
        for (size_t i = 0; i < w.StoredRuns().size(); ++i)
            if (w.StoredRuns()[i].fileName == file)
                return int(i);
        return -1;
    }
    static void grab(QWidget& w, const QString& name)
    {
        // Set TARNWICK_TEST_GRABS to a folder to look at the window as the test leaves it.
        const QString folder = qEnvironmentVariable("TARNWICK_TEST_GRABS");
        if (!folder.isEmpty())
            w.grab().save(folder + u'/' + name);
    }

    TRunRecorder recorder;
};

TEST_F(CompareResults, ChartsTheTickedRunsAndExportsThem)
{
    Start();
    const QStringList files = {storeQueryRun(QStringLiteral("SQLite"), 4), storeQueryRun(QStringLiteral("Firebird"), 9),
                               storeQueryRun(QStringLiteral("PostgreSQL"), 20)};
    const QString insert = storeInsertRun();
    {
        QFile damaged(form->LogFolder + QStringLiteral("damaged.json"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"format\": \"tarnwick-run\", \"run\": {");
    }
    TCompareResults& w = open();
    ASSERT_EQ(w.RunList->topLevelItemCount(), 5);
    // Newest first; the damaged file last, listed and never ticked.
    EXPECT_EQ(indexOf(w, insert), 0);
    const QTreeWidgetItem* damaged = w.RunList->topLevelItem(4);
    EXPECT_EQ(damaged->text(0), QStringLiteral("damaged.json"));
    EXPECT_TRUE(damaged->text(2).startsWith(QStringLiteral("Unreadable: not valid JSON")));
    EXPECT_FALSE(damaged->flags() & Qt::ItemIsUserCheckable);
    w.SetTicked(4, true);
    EXPECT_EQ(w.Figures().runs.size(), 0u);
    EXPECT_EQ(w.RunList->topLevelItem(indexOf(w, files[0]))->text(3), QStringLiteral("0.282 sec"));

    for (const QString& f : files)
        w.SetTicked(indexOf(w, f), true);
    QBarSeries* bars = w.Bars();
    ASSERT_EQ(bars->count(), 3);
    auto* x = qobject_cast<QBarCategoryAxis*>(w.ResultsChart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->categories(),
              (QStringList{QStringLiteral("Query 1"), QStringLiteral("Query 2"), QStringLiteral("Query 3")}));
    // One bar per run in each query's group, as high as the average the test printed: the preparation
    // spread over the ten openings.
    const char* engines[] = {"SQLite", "Firebird", "PostgreSQL"};
    const int bases[] = {4, 9, 20};
    for (int r = 0; r < 3; ++r) {
        const QBarSet* set = bars->barSets()[r];
        EXPECT_TRUE(set->label().startsWith(QLatin1String(engines[r]))) << set->label().toStdString();
        for (int q = 1; q <= 3; ++q) {
            const double openings = 10 * bases[r] * q + 10; // r % 3 over 1..10 adds 10
            EXPECT_DOUBLE_EQ(set->at(q - 1), (bases[r] + openings) / 10) << r << ' ' << q;
        }
    }
    ASSERT_EQ(w.ErrorBars().size(), 9u);
    for (const QGraphicsPathItem* e : w.ErrorBars())
        EXPECT_GT(e->path().boundingRect().height(), 0);
    EXPECT_TRUE(w.BarToolTip(1, 1).contains(QStringLiteral("Query 2: 19.9 ms average")))
        << w.BarToolTip(1, 1).toStdString();
    EXPECT_TRUE(w.BarToolTip(1, 1).contains(QStringLiteral("10 spans: median 19,")));
    grab(w, QStringLiteral("compare-linear.png"));

    w.LogScaleCB->setChecked(true);
    EXPECT_NE(qobject_cast<QLogValueAxis*>(w.ResultsChart->chart()->axes(Qt::Vertical).value(0)), nullptr);
    EXPECT_EQ(w.Bars()->count(), 3);
    grab(w, QStringLiteral("compare-log.png"));
    w.LogScaleCB->setChecked(false);
    EXPECT_NE(qobject_cast<QValueAxis*>(w.ResultsChart->chart()->axes(Qt::Vertical).value(0)), nullptr);

    const QString csv = app.sub(QStringLiteral("figures.csv")), png = app.sub(QStringLiteral("chart.png")),
                  svg = app.sub(QStringLiteral("chart.svg"));
    dialogs.fileAnswers = {csv, png, svg};
    w.ExportCsvBtn->click();
    w.ExportPngBtn->click();
    w.ExportSvgBtn->click();
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_TRUE(dialogs.boxes.empty());
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(csvFile.readAll()));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].mid(0, 7), (QStringList{QStringLiteral("run_id"), QStringLiteral("run"), QStringLiteral("engine"),
                                              QStringLiteral("test"), QStringLiteral("step"), QStringLiteral("count"),
                                              QStringLiteral("average_ms")}));
    for (size_t i = 1; i < rows.size(); ++i) {
        const int r = int(i - 1) / 3, q = int(i - 1) % 3;
        EXPECT_EQ(rows[i][2], QLatin1String(engines[r]));
        EXPECT_EQ(rows[i][4], QStringLiteral("Query %1").arg(q + 1));
        EXPECT_EQ(rows[i][5], QStringLiteral("10"));
        EXPECT_DOUBLE_EQ(rows[i][6].toDouble(), w.Bars()->barSets()[r]->at(q));
    }
    EXPECT_FALSE(QImage(png).isNull());
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
    EXPECT_TRUE(svgText.contains("Query 3"));

    // A name that is no regular file is refused with the reason and left as it was: no export replaces a
    // pipe (or a device) or waits on it.
    const QString fifo = app.sub(QStringLiteral("chart.fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    dialogs.fileAnswers = {fifo, fifo, fifo};
    w.ExportCsvBtn->click();
    w.ExportPngBtn->click();
    w.ExportSvgBtn->click();
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    for (const AskedBox& box : dialogs.boxes)
        EXPECT_TRUE(box.text.endsWith(QStringLiteral("chart.fifo: a FIFO (named pipe), not a regular file.")))
            << box.text.toStdString();
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    dialogs.boxes.clear();

    // Another test beside them: its step becomes a category of its own, one bar per run.
    w.SetTicked(indexOf(w, insert), true);
    EXPECT_EQ(w.Bars()->count(), 4);
    EXPECT_EQ(w.Figures().categories.size(), 4);
    EXPECT_EQ(w.Figures().categories.last(), QStringLiteral("SQL Insert Test: Insert"));
    EXPECT_DOUBLE_EQ(w.Bars()->barSets()[3]->at(3), (2 + 40 + 44) / 2.0);
    EXPECT_DOUBLE_EQ(w.Bars()->barSets()[3]->at(0), 0);
}

TEST_F(CompareResults, DeletesARunAfterTheQuestionAndKeepsForeignFiles)
{
    Start();
    const QString kept = storeQueryRun(QStringLiteral("SQLite"), 4);
    const QString gone = storeInsertRun();
    const QString foreign = form->LogFolder + QStringLiteral("settings.json");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"theme\": \"dark\"}");
    }
    TCompareResults& w = open();
    ASSERT_EQ(w.RunList->topLevelItemCount(), 3);
    w.SetTicked(indexOf(w, gone), true);
    w.SetTicked(indexOf(w, kept), true);

    // No: nothing goes.
    w.RunList->setCurrentItem(w.RunList->topLevelItem(indexOf(w, gone)));
    dialogs.boxAnswers = {mbNo};
    w.DeleteRunBtn->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Confirmation);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Delete the run of SQL Insert Test on Firebird")));
    EXPECT_TRUE(QFile::exists(gone));

    // Yes: both its files go, and the run leaves the list and the chart; the other stays ticked.
    dialogs.boxAnswers = {mbYes};
    w.DeleteRunBtn->click();
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_FALSE(QFile::exists(RunCsvFileName(gone)));
    ASSERT_EQ(w.RunList->topLevelItemCount(), 2);
    EXPECT_EQ(w.Bars()->count(), 1);
    EXPECT_EQ(w.Figures().runs[0].record->run.test, QStringLiteral("Query Performance Test"));

    // A file that is not a run record is never deleted from here.
    w.RunList->setCurrentItem(w.RunList->topLevelItem(indexOf(w, QFileInfo(foreign).absoluteFilePath())));
    dialogs.boxAnswers = {mbOK};
    w.DeleteRunBtn->click();
    EXPECT_EQ(dialogs.boxes.back().type, TMsgType::Information);
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(dialogs.AllUsed());
    w.resize(650, 450);
    grab(w, QStringLiteral("compare-small.png"));
}

TEST_F(CompareResults, ListsTheFilesAtOnceAndFillsInAsTheRunsAreRead)
{
    Start();
    const QString oldest = storeQueryRun(QStringLiteral("SQLite"), 4);
    const QString middle = storeLargeRun(10, 20000);
    const QString newer = storeLargeRun(20, 20000);
    {
        QFile damaged(form->LogFolder + QStringLiteral("damaged.json"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("[1, 2");
    }
    TCompareResults& w = open();
    ASSERT_EQ(w.StoredRuns().size(), 4u);
    EXPECT_EQ(indexOf(w, newer), 0);
    EXPECT_EQ(indexOf(w, oldest), 2);
    w.SetTicked(indexOf(w, oldest), true);
    w.SetTicked(indexOf(w, newer), true);
    ASSERT_EQ(w.Figures().runs.size(), 2u);
    const QString newest = storeLargeRun(30, 20000);

    // The refresh lists every file at once; nothing of them is read on the window's thread, so there is
    // nothing to tick, chart or delete until the runs come in.
    QSignalSpy read(&w, &TCompareResults::RunsRead);
    w.RefreshRuns();
    EXPECT_TRUE(w.Reading());
    ASSERT_EQ(w.RunList->topLevelItemCount(), 5);
    EXPECT_TRUE(w.StoredRuns().empty());
    expectListInOrder(w);
    EXPECT_EQ(w.RunList->topLevelItem(4)->text(2), QStringLiteral("damaged.json"));
    EXPECT_EQ(w.Bars()->count(), 0);
    w.SetTicked(0, true);
    EXPECT_EQ(w.RunList->topLevelItem(0)->checkState(0), Qt::Unchecked);
    w.RunList->setCurrentItem(w.RunList->topLevelItem(0));
    w.DeleteRunBtn->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    grab(w, QStringLiteral("compare-reading.png"));

    // Each run takes its place as it comes: the list is in order after every arrival.
    while (w.Reading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_EQ(w.RunList->topLevelItemCount(), 5);
        expectListInOrder(w);
    }
    EXPECT_EQ(read.count(), 1);
    ASSERT_EQ(w.StoredRuns().size(), 5u);
    EXPECT_EQ(indexOf(w, newest), 0);
    EXPECT_EQ(indexOf(w, newer), 1);
    EXPECT_EQ(indexOf(w, middle), 2);
    EXPECT_EQ(indexOf(w, oldest), 3);
    EXPECT_FALSE(w.StoredRuns()[4].readable);
    // The ticks outlive the refresh; the new run is not ticked.
    EXPECT_EQ(w.RunList->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.RunList->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(w.RunList->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.RunList->topLevelItem(3)->checkState(0), Qt::Checked);
    ASSERT_EQ(w.Figures().runs.size(), 2u);
    EXPECT_EQ(w.Figures().runs[0].record, &w.StoredRuns()[3].record);
    EXPECT_EQ(w.Figures().runs[1].record, &w.StoredRuns()[1].record);
    EXPECT_EQ(w.Bars()->count(), 2);
    // The large runs' first query spreads over their twenty thousand extra openings.
    EXPECT_GT(w.Figures().runs[1].steps[0]->count, 20000);
    grab(w, QStringLiteral("compare-read.png"));
}

TEST_F(CompareResults, ARefreshOrTheWindowGoingWhileReadingDropsTheOldReading)
{
    Start();
    QStringList files = {storeQueryRun(QStringLiteral("SQLite"), 4)};
    for (int i = 1; i <= 6; ++i)
        files << storeLargeRun(i, 20000);
    TCompareResults& w = open();
    ASSERT_EQ(w.StoredRuns().size(), 7u);
    w.SetTicked(indexOf(w, files[3]), true);
    const auto expectAllOnce = [&] {
        ASSERT_EQ(w.RunList->topLevelItemCount(), 7);
        ASSERT_EQ(w.StoredRuns().size(), 7u);
        expectListInOrder(w);
        for (const QString& f : files)
            EXPECT_GE(indexOf(w, f), 0) << f.toStdString();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(w.RunList->topLevelItem(i)->checkState(0),
                      i == indexOf(w, files[3]) ? Qt::Checked : Qt::Unchecked)
                << i;
        EXPECT_EQ(w.Figures().runs.size(), 1u);
    };

    // Refreshes in the middle of a reading and at once after another: only the last reading lists its runs
    // and says it is done, however far the others got.
    QSignalSpy read(&w, &TCompareResults::RunsRead);
    w.RefreshRuns();
    while (w.StoredRuns().empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.RefreshRuns();
    w.RefreshRuns();
    waitForRuns(w);
    waitForReadersGone(w);
    EXPECT_EQ(read.count(), 1);
    expectAllOnce();

    // Closing the window stops the reading; showing it again reads the folder anew.
    w.RefreshRuns();
    w.close();
    EXPECT_FALSE(w.Reading());
    waitForReadersGone(w);
    EXPECT_EQ(read.count(), 1);
    EXPECT_TRUE(w.StoredRuns().empty());
    TCompareResults& again = open();
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(read.count(), 2);
    expectAllOnce();

    // A window destroyed while it reads (here, and the main window's at the end of the test) waits only for
    // the file being read and gets nothing after it.
    auto* other = new TCompareResults(dialogs);
    other->ShowRuns(form->LogFolder);
    EXPECT_TRUE(other->Reading());
    while (other->StoredRuns().size() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    delete other;
    Pump();
    w.RefreshRuns();
}

// A record holding figures no run can take: every bar, axis and spread line stays finite and in its axis's
// range, on the linear and the log scale.
TEST_F(CompareResults, FiguresBeyondAnyAxisAreDrawnAtItsCeiling)
{
    Start();
    const QString normal = storeQueryRun(QStringLiteral("SQLite"), 4);
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double most = std::numeric_limits<double>::max();
    const struct {
        const char* name;
        double average, stddev;
    } cases[] = {{"huge", 1e308, 1e308},     {"largest", most, most}, {"infinite", inf, inf},
                 {"not a number", nan, nan}, {"negative", -5, 1e308}, {"huge spread", 3, most}};

    const auto expectFinite = [](TCompareResults& w, bool logScale, const char* name) {
        SCOPED_TRACE(name);
        SCOPED_TRACE(logScale ? "log scale" : "linear");
        ASSERT_EQ(w.LogScaleCB->isChecked(), logScale);
        QChart* chart = w.ResultsChart->chart();
        const QList<QAbstractAxis*> ys = chart->axes(Qt::Vertical);
        ASSERT_EQ(ys.size(), 1);
        double low = 0, high = 0;
        if (logScale) {
            auto* y = qobject_cast<QLogValueAxis*>(ys[0]);
            ASSERT_NE(y, nullptr);
            low = y->min();
            high = y->max();
            EXPECT_GT(low, 0);
        } else {
            auto* y = qobject_cast<QValueAxis*>(ys[0]);
            ASSERT_NE(y, nullptr);
            low = y->min();
            high = y->max();
        }
        EXPECT_TRUE(std::isfinite(low) && std::isfinite(high)) << low << ' ' << high;
        EXPECT_LT(low, high);
        ASSERT_EQ(w.Bars()->count(), 2);
        for (const QBarSet* set : w.Bars()->barSets())
            for (int i = 0; i < set->count(); ++i) {
                EXPECT_TRUE(std::isfinite(set->at(i))) << i;
                if (logScale)
                    EXPECT_GT(set->at(i), 0) << i;
                else
                    EXPECT_GE(set->at(i), 0) << i;
                EXPECT_LE(set->at(i), high) << i;
            }
        EXPECT_FALSE(w.grab().isNull());
        // The spread lines, placed for the chart as drawn, stay inside its plot (their caps a little wider).
        EXPECT_FALSE(w.ErrorBars().empty());
        const QRectF plot = chart->plotArea().adjusted(-20, -1, 20, 1);
        for (const QGraphicsPathItem* e : w.ErrorBars()) {
            const QRectF r = e->path().boundingRect();
            EXPECT_TRUE(std::isfinite(r.top()) && std::isfinite(r.bottom()) && std::isfinite(r.left())
                        && std::isfinite(r.right()));
            EXPECT_TRUE(plot.contains(r.topLeft()) && plot.contains(r.bottomRight()))
                << r.top() << ' ' << r.bottom() << " in " << plot.top() << ' ' << plot.bottom();
        }
    };

    TCompareResults& w = open();
    for (const auto& c : cases) {
        TStoredRun run;
        run.fileName = form->LogFolder + QStringLiteral("%1.json").arg(QLatin1String(c.name));
        run.readable = true;
        run.record = recorder.LastRecord();
        run.record.run.start = run.record.run.start.addSecs(60);
        for (TStepStats& s : run.record.steps) {
            s.averageMs = c.average;
            s.stddevMs = c.stddev;
        }
        w.AddStoredRun(run);
        ASSERT_EQ(indexOf(w, run.fileName), 0);
        w.SetTicked(0, true);
        w.SetTicked(indexOf(w, normal), true);
        expectFinite(w, false, c.name);
        // The tool tip gives the figure as the record holds it, in a few digits.
        EXPECT_LT(w.BarToolTip(1, 0).size(), 300) << w.BarToolTip(1, 0).toStdString();
        w.LogScaleCB->setChecked(true);
        expectFinite(w, true, c.name);
        if (c.name == std::string("huge")) {
            EXPECT_TRUE(w.BarToolTip(1, 0).contains(QStringLiteral("Query 1: 1e+308 ms average")))
                << w.BarToolTip(1, 0).toStdString();
            grab(w, QStringLiteral("compare-huge-log.png"));
        }
        w.LogScaleCB->setChecked(false);
        expectFinite(w, false, c.name);
        w.RefreshRuns(); // the run was never a file: it leaves the list
        waitForRuns(w);
        ASSERT_EQ(w.StoredRuns().size(), 1u);
    }

    // The same through files: steps of such figures as written, and spans of a size no run takes with the
    // true statistics of them. A reader that refuses such figures lists the file as unreadable instead.
    TRunRecord huge = recorder.LastRecord();
    huge.run.start = huge.run.start.addSecs(60);
    for (TStepStats& s : huge.steps) {
        s.averageMs = 1e308;
        s.stddevMs = 1e308;
    }
    TRunRecord lengthy = recorder.LastRecord();
    lengthy.run.start = lengthy.run.start.addSecs(120);
    for (size_t i = 0; i < lengthy.spans.size(); ++i)
        lengthy.spans[i].ms = 1e150 * double(1 + i % 3);
    lengthy.steps = RunStatistics(lengthy.spans);
    const std::pair<const char*, const TRunRecord*> files[] = {{"huge steps", &huge}, {"long spans", &lengthy}};
    for (const auto& [name, record] : files) {
        const QString file = form->LogFolder + QStringLiteral("%1.json").arg(QLatin1String(name));
        QString error;
        ASSERT_TRUE(WriteRunRecord(file, *record, error)) << error.toStdString();
        w.RefreshRuns();
        waitForRuns(w);
        const int index = indexOf(w, file);
        ASSERT_GE(index, 0);
        if (!w.StoredRuns()[size_t(index)].readable) {
            EXPECT_TRUE(w.RunList->topLevelItem(index)->text(2).startsWith(QStringLiteral("Unreadable: "))) << name;
        } else {
            w.SetTicked(index, true);
            EXPECT_EQ(w.RunList->topLevelItem(indexOf(w, normal))->checkState(0), Qt::Checked);
            w.LogScaleCB->setChecked(false);
            expectFinite(w, false, name);
            w.LogScaleCB->setChecked(true);
            expectFinite(w, true, name);
            w.SetTicked(index, false);
        }
        ASSERT_TRUE(QFile::remove(file));
    }
}

} // namespace
