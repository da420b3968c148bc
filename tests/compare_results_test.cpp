// The Compare Results window, offscreen, over runs stored in the window's Log folder: the chart of the
// ticked runs of one test at a time, its legend, its width with many steps, the bars relative to a run, the
// log scale, the exports, the run list's columns, the deletion of a run, a damaged file in the list, the
// reading of the records off the window's thread and figures no axis can hold.
#include "results/ClientsFigures.h"
#include "results/Csv.h"
#include "results/RunComparison.h"
#include "results/RunLabels.h"
#include "results/RunRecordJson.h"
#include "results/RunRecorder.h"
#include "results/StepStatistics.h"
#include "support/WindowFixture.h"
#include "window/compare/ChartLegend.h"
#include "window/compare/ClientsCharts.h"
#include "window/compare/CompareResults.h"
#include "window/compare/FrozenStrip.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <QTreeWidget>
#include <QValueAxis>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <sys/stat.h>

namespace {

// The narrowest a bar of the chart may be, in pixels.
constexpr double kLeastBarPx = 12;

// What a stored run ran on: the engine and how the program reached it.
struct RunEngine {
    const char* engine;
    QString connection;
    const char* host;
};

// The size the window opens at, and a maximised window's on a large screen.
const QSize kMaximised(1600, 1000);

class CompareResults : public WindowFixture {
protected:
    // A run stored the way a job stores it; each query's openings spread around a figure of its own.
    QString storeQueryRun(const QString& engine, int base, int queries = 3,
                          const QString& connection = EmbeddedConnection(), const QString& host = {})
    {
        QStringList steps;
        for (int q = 1; q <= queries; ++q)
            steps << QStringLiteral("Query %1").arg(q);
        TEngineSettings on;
        on.engine = engine;
        on.connection = connection;
        on.host = host;
        return storeRun(QStringLiteral("Query Performance Test"), steps, on, base);
    }
    // A run of the test with those steps, each a preparation and ten openings around a figure of its own.
    QString storeRun(const QString& test, const QStringList& steps, const TEngineSettings& on, int base)
    {
        recorder.BeginRun(test, {{QStringLiteral("queries"), QStringLiteral("1-%1").arg(steps.size())}});
        TEngineSettings engine = on;
        engine.slot = QStringLiteral("DBISAM");
        engine.version = QStringLiteral("1.0");
        engine.folder = form->DataFolder;
        recorder.SetEngine(engine);
        for (int q = 1; q <= steps.size(); ++q) {
            const QString& step = steps[q - 1];
            recorder.AddSpan(step, TSpanKind::Prepare, 0, uint32_t(base));
            for (int r = 1; r <= 10; ++r)
                recorder.AddSpan(step, TSpanKind::Open, r, uint32_t(base * q + r % 3), 100);
        }
        return endRun();
    }
    QString storeRun(const QString& test, const QStringList& steps, const RunEngine& on, int base)
    {
        TEngineSettings engine;
        engine.engine = QLatin1String(on.engine);
        engine.connection = on.connection;
        engine.host = QLatin1String(on.host);
        return storeRun(test, steps, engine, base);
    }
    // Runs of the Query Performance Test with that many queries on a mix of engines and connections, two
    // of them of the same engine in the same second.
    QStringList storeMixedRuns(int count, int queries)
    {
        const RunEngine engines[] = {{"SQLite", EmbeddedConnection(), ""},
                                     {"Firebird", EmbeddedConnection(), ""},
                                     {"PostgreSQL", LocalServerConnection(), ""},
                                     {"PostgreSQL", RemoteServerConnection(), "db1.example.org"},
                                     {"PostgreSQL", RemoteServerConnection(), "db2.example.org"},
                                     {"SQLite", EmbeddedConnection(), ""}};
        QStringList steps;
        for (int q = 1; q <= queries; ++q)
            steps << QStringLiteral("Query %1").arg(q);
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << storeRun(QStringLiteral("Query Performance Test"), steps, engines[i % 6], 2 + i);
        return files;
    }
    // Lets the window lay itself out: the chart's width, the scroll area and the legend follow one another.
    static void settle(QWidget& w)
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        w.grab(); // a paint: the chart's items are where it draws them
    }
    // The bars as the chart draws them, in the chart's coordinates: the rectangles of the bar sets' brushes.
    static std::vector<QRectF> barRects(TCompareResults& w)
    {
        std::vector<QRectF> rects;
        std::vector<QBrush> brushes;
        for (const QBarSet* set : w.Bars()->barSets())
            brushes.push_back(set->brush());
        for (QGraphicsItem* item : w.ResultsChart->chart()->scene()->items()) {
            const auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
            if (rect && rect->isVisible() && std::find(brushes.begin(), brushes.end(), rect->brush()) != brushes.end())
                rects.push_back(rect->mapRectToScene(rect->rect()));
        }
        return rects;
    }
    // Every bar at least the least width, every spread line over the middle of a bar, thinner than it and
    // with caps narrower than it.
    static void expectVisibleBars(TCompareResults& w, size_t bars)
    {
        const std::vector<QRectF> rects = barRects(w);
        ASSERT_EQ(rects.size(), bars);
        for (const QRectF& r : rects)
            EXPECT_GE(r.width(), kLeastBarPx - 0.5) << r.x();
        for (const QGraphicsPathItem* e : w.ErrorBars()) {
            const QRectF line = e->mapRectToScene(e->path().boundingRect());
            const auto bar = std::find_if(rects.begin(), rects.end(), [&](const QRectF& r) {
                return r.left() <= line.center().x() && line.center().x() <= r.right();
            });
            ASSERT_NE(bar, rects.end()) << line.center().x();
            EXPECT_NEAR(line.center().x(), bar->center().x(), 1.0);
            EXPECT_LT(line.width(), bar->width() * 0.75);
            EXPECT_LT(e->pen().widthF(), bar->width() / 4);
        }
    }
    // The legend names every run once (for the sweep chart every sweep), each entry whole: inside the legend,
    // on its own room, not cut, and the legend inside the window.
    static void expectWholeLegend(const TCompareResults& w, const std::vector<TChartLegend::TPlace>& places,
                                  const QRect& legend)
    {
        const std::vector<TChartLegend::TEntry>& entries = w.ChartLegend->Entries();
        const size_t named = !w.ShowsClientsCharts()                         ? w.Figures().runs.size()
                             : w.ShownClientsChart() == TClientsChart::Sweep ? w.ClientsShown().sweeps.size()
                                                                             : w.ClientsShown().runs.size();
        ASSERT_EQ(entries.size(), named);
        ASSERT_EQ(places.size(), entries.size());
        std::set<QString> texts;
        const QFontMetrics fm = w.ChartLegend->fontMetrics();
        for (size_t i = 0; i < entries.size(); ++i) {
            const QString& text = entries[i].text;
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(texts.insert(text).second);
            EXPECT_TRUE(legend.contains(places[i].text)) << places[i].text.x() << ' ' << places[i].text.right();
            EXPECT_TRUE(legend.contains(places[i].swatch));
            // On one line, as wide as the text takes.
            EXPECT_GE(places[i].text.width(), fm.horizontalAdvance(text));
            EXPECT_EQ(places[i].text.height(), fm.height());
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(places[j].text.united(places[j].swatch).intersects(places[i].text)) << j;
        }
    }
    // The legend as the window shows it.
    static void expectWholeLegend(const TCompareResults& w)
    {
        ASSERT_TRUE(w.ChartLegend->isVisible());
        const QRect inWindow(w.ChartLegend->mapTo(&w, QPoint(0, 0)), w.ChartLegend->size());
        EXPECT_TRUE(w.rect().contains(inWindow));
        EXPECT_GE(w.ChartLegend->height(), w.ChartLegend->heightForWidth(w.ChartLegend->width()));
        expectWholeLegend(w, w.ChartLegend->Places(), w.ChartLegend->rect());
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
    // A run of the Concurrent Clients Test as its job stores it: the transactions of each counted second,
    // shared out among the clients, and the latency of the i-th transaction i * stepUs microseconds. An older
    // record (withFigures false) has the run's one step and no clients figures.
    QString storeClientsRun(const char* engine, const QString& workload, int clients,
                            const std::vector<int64_t>& perSecond, uint64_t stepUs, bool withFigures = true)
    {
        recorder.BeginRun(QStringLiteral("Concurrent Clients Test"),
                          {{QStringLiteral("clients"), clients}, {QStringLiteral("workload"), workload}});
        TEngineSettings e;
        e.slot = QStringLiteral("DBISAM");
        e.engine = QLatin1String(engine);
        e.version = QStringLiteral("1.0");
        e.connection = EmbeddedConnection();
        e.folder = form->DataFolder;
        recorder.SetEngine(e);
        TClientsRecord c;
        c.workload = workload;
        c.durationSeconds = int(perSecond.size());
        c.warmupSeconds = 1;
        c.seconds = double(perSecond.size());
        c.seed = 100;
        c.perSecond = perSecond;
        const int64_t total = std::accumulate(perSecond.begin(), perSecond.end(), int64_t(0));
        for (int i = 0; i < clients; ++i)
            c.clients.push_back({c.seed + uint64_t(i), total / clients + (i == 0 ? total % clients : 0), 0, {}, {}});
        for (int64_t i = 1; i <= total; ++i)
            c.latency.Record(uint64_t(i) * stepUs);
        if (withFigures)
            recorder.SetClients(c);
        recorder.AddSpan(QStringLiteral("Clients %1").arg(clients), TSpanKind::Execute, 1,
                         std::chrono::seconds(perSecond.size()), total);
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
        TCompareResults* shown = FindControl<TCompareResults>(*form, "CompareResults");
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        waitForRuns(*shown);
        return *shown;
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
    static void keepExport(const QString& file, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TARNWICK_TEST_GRABS");
        if (!folder.isEmpty()) {
            QFile::remove(folder + u'/' + name);
            QFile::copy(file, folder + u'/' + name);
        }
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

    // A run of another test beside them: the chart keeps to its test and the picker offers the other, whose
    // step the chart then shows alone; the CSV export holds every ticked run.
    w.SetTicked(indexOf(w, insert), true);
    EXPECT_EQ(w.ShownTest(), QStringLiteral("Query Performance Test"));
    EXPECT_EQ(w.Bars()->count(), 3);
    EXPECT_EQ(w.TickedFigures().runs.size(), 4u);
    EXPECT_EQ(w.TickedFigures().categories.last(), QStringLiteral("SQL Insert Test: Insert"));
    w.TestCombo->setCurrentIndex(w.TestCombo->findData(QStringLiteral("SQL Insert Test")));
    EXPECT_EQ(w.ShownTest(), QStringLiteral("SQL Insert Test"));
    ASSERT_EQ(w.Bars()->count(), 1);
    EXPECT_EQ(w.Figures().categories, QStringList{QStringLiteral("Insert")});
    EXPECT_DOUBLE_EQ(w.Bars()->barSets()[0]->at(0), (2 + 40 + 44) / 2.0);
    dialogs.fileAnswers = {csv};
    w.ExportCsvBtn->click();
    QFile all(csv);
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseCsv(QString::fromUtf8(all.readAll())).size(), 11u);
}

// Runs that would read the same get only what tells them apart, in order: the milliseconds of their
// start, the engine's version, the remote server's host, the run's id, and last a number.
TEST(RunLabels, TellRunsApartByWhatDiffers)
{
    TRunRecord a;
    a.engine.engine = QStringLiteral("PostgreSQL");
    a.engine.version = QStringLiteral("15.10");
    a.engine.connection = RemoteServerConnection();
    a.engine.host = QStringLiteral("db1.example.org");
    a.run.id = QStringLiteral("0123abcd-0000-4000-8000-000000000000");
    a.run.start = QDateTime(QDate(2026, 12, 17), QTime(17, 55, 47, 67), Qt::UTC);
    const QString second = a.run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const auto with = [&](auto change) {
        TRunRecord r = a;
        change(r);
        return r;
    };
    const TRunRecord other = with([](TRunRecord& r) {
        r.engine.engine = QStringLiteral("SQLite");
        r.engine.connection = EmbeddedConnection();
        r.engine.host.clear();
    });
    const TRunRecord later = with([](TRunRecord& r) { r.run.start = r.run.start.addMSecs(5); });
    const TRunRecord newer = with([](TRunRecord& r) { r.engine.version = QStringLiteral("16.4"); });
    const TRunRecord elsewhere = with([](TRunRecord& r) { r.engine.host = QStringLiteral("db2.example.org"); });
    const TRunRecord rerun =
        with([](TRunRecord& r) { r.run.id = QStringLiteral("4567ef01-0000-4000-8000-000000000000"); });
    const struct {
        const char* name;
        std::vector<const TRunRecord*> runs;
        QStringList labels;
    } cases[] = {
        {"apart already",
         {&a, &other},
         {QStringLiteral("PostgreSQL remote server %1").arg(second), QStringLiteral("SQLite embedded %1").arg(second)}},
        {"milliseconds",
         {&a, &later, &other},
         {QStringLiteral("PostgreSQL remote server %1.%2")
              .arg(second, a.run.start.toLocalTime().toString(QStringLiteral("zzz"))),
          QStringLiteral("PostgreSQL remote server %1.%2")
              .arg(second, later.run.start.toLocalTime().toString(QStringLiteral("zzz"))),
          QStringLiteral("SQLite embedded %1").arg(second)}},
        {"version",
         {&a, &newer},
         {QStringLiteral("PostgreSQL 15.10 remote server %1").arg(second),
          QStringLiteral("PostgreSQL 16.4 remote server %1").arg(second)}},
        {"host",
         {&a, &elsewhere},
         {QStringLiteral("PostgreSQL remote server db1.example.org %1").arg(second),
          QStringLiteral("PostgreSQL remote server db2.example.org %1").arg(second)}},
        {"run id",
         {&a, &rerun},
         {QStringLiteral("PostgreSQL remote server %1 run 0123abcd").arg(second),
          QStringLiteral("PostgreSQL remote server %1 run 4567ef01").arg(second)}},
        {"a copy",
         {&a, &a, &a},
         {QStringLiteral("PostgreSQL remote server %1").arg(second),
          QStringLiteral("PostgreSQL remote server %1 (2)").arg(second),
          QStringLiteral("PostgreSQL remote server %1 (3)").arg(second)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunLabels(c.runs), c.labels) << c.name << ": " << RunLabels(c.runs).join(u'|').toStdString();
}

// Two, six and twelve runs of one test, at the window's size and maximised: every legend entry names its
// engine, its connection and its start to the second, no two alike (a copy of a record included), and each
// shows whole; the PNG export holds the same legend whole below the whole chart, the SVG export as well.
TEST_F(CompareResults, TheLegendNamesEveryRunWholeAndApart)
{
    Start();
    const QStringList files = storeMixedRuns(12, 25);
    const QString copy = form->LogFolder + QStringLiteral("copy.json");
    ASSERT_TRUE(QFile::copy(files[0], copy));
    TCompareResults& w = open();
    const QSize opened = w.size();
    EXPECT_FALSE(w.ResultsChart->chart()->legend()->isVisible());
    const QRegularExpression label(QStringLiteral("^(SQLite|Firebird|PostgreSQL) (embedded|local server|remote "
                                                  "server) .*\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    const struct {
        int runs;
        bool withCopy;
    } cases[] = {{2, false}, {6, true}, {12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        QStringList ticked = files.mid(0, c.withCopy ? c.runs - 1 : c.runs);
        if (c.withCopy)
            ticked << QFileInfo(copy).absoluteFilePath();
        for (size_t i = 0; i < w.StoredRuns().size(); ++i)
            w.SetTicked(int(i), ticked.contains(w.StoredRuns()[i].fileName));
        ASSERT_EQ(w.Figures().runs.size(), size_t(c.runs));
        for (const TCompareRun& run : w.Figures().runs) {
            EXPECT_TRUE(label.match(run.label).hasMatch()) << run.label.toStdString();
            const QString start = run.record->run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            EXPECT_TRUE(run.label.contains(start)) << run.label.toStdString();
            EXPECT_TRUE(run.label.contains(run.record->engine.connection)) << run.label.toStdString();
        }
        for (const QSize& size : {opened, kMaximised}) {
            SCOPED_TRACE(size.width());
            w.resize(size);
            settle(w);
            expectWholeLegend(w);
            grab(w, QStringLiteral("compare-legend-%1-runs-%2.png").arg(c.runs).arg(size.width()));
        }
        w.resize(opened);
        settle(w);

        // The export: the whole chart, and below it the legend laid out for the chart's width, every entry's
        // swatch in its colour where the layout puts it.
        const QString png = app.sub(QStringLiteral("legend-%1.png").arg(c.runs));
        const QString svg = app.sub(QStringLiteral("legend-%1.svg").arg(c.runs));
        dialogs.fileAnswers = {png, svg};
        w.ExportPngBtn->click();
        w.ExportSvgBtn->click();
        ASSERT_TRUE(dialogs.AllUsed());
        const QImage image(png);
        ASSERT_EQ(image.size(), w.ExportSize());
        EXPECT_EQ(image.width(), w.ResultsChart->width());
        // The legend is the export's last part, below the title and the chart.
        const int legendHeight = w.ChartLegend->heightForWidth(image.width());
        const int legendTop = image.height() - legendHeight;
        EXPECT_GT(legendTop, w.ResultsChart->height());
        const std::vector<TChartLegend::TPlace> places = w.ChartLegend->Layout(image.width());
        expectWholeLegend(w, places, QRect(0, 0, image.width(), legendHeight));
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(image.pixelColor(places[i].swatch.center() + QPoint(0, legendTop)).rgb(),
                      w.ChartLegend->Entries()[i].brush.color().rgb())
                << i;
        QFile svgFile(svg);
        ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
        const QString svgText = QString::fromUtf8(svgFile.readAll());
        EXPECT_TRUE(svgText.contains(
            QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(w.ExportSize().width()).arg(w.ExportSize().height())));
        for (const TChartLegend::TEntry& e : w.ChartLegend->Entries())
            EXPECT_TRUE(svgText.contains(e.text)) << e.text.toStdString();
        keepExport(png, QStringLiteral("compare-export-%1-runs.png").arg(c.runs));
        keepExport(svg, QStringLiteral("compare-export-%1-runs.svg").arg(c.runs));
    }
}

// Runs of several tests ticked: the chart shows one test, the one of the run ticked last until the picker
// chooses another, and keeps to it while it has ticked runs, through a refresh too.
TEST_F(CompareResults, ShowsTheRunsOfOneTestAtATime)
{
    Start();
    const QString queryA = storeQueryRun(QStringLiteral("SQLite"), 4);
    const QString insert = storeInsertRun();
    const QString create = storeRun(QStringLiteral("Create Test Data"),
                                    {QStringLiteral("Tables"), QStringLiteral("Table1"), QStringLiteral("Table2")},
                                    RunEngine{"PostgreSQL", LocalServerConnection(), ""}, 3);
    const QString queryB = storeQueryRun(QStringLiteral("Firebird"), 9);
    TCompareResults& w = open();
    const QString query = QStringLiteral("Query Performance Test");
    EXPECT_TRUE(w.ShownTest().isEmpty());
    EXPECT_EQ(w.TestCombo->count(), 0);
    EXPECT_FALSE(w.ChartLegend->isVisible());

    w.SetTicked(indexOf(w, insert), true);
    EXPECT_EQ(w.ShownTest(), QStringLiteral("SQL Insert Test"));
    EXPECT_FALSE(w.TestCombo->isEnabled());
    w.SetTicked(indexOf(w, create), true);
    w.SetTicked(indexOf(w, queryA), true);
    EXPECT_EQ(w.ShownTest(), QStringLiteral("SQL Insert Test"));
    EXPECT_TRUE(w.TestCombo->isEnabled());
    ASSERT_EQ(w.TestCombo->count(), 3);
    EXPECT_EQ(w.TestCombo->currentData().toString(), QStringLiteral("SQL Insert Test"));
    EXPECT_EQ(w.TestCombo->itemText(1), QStringLiteral("Query Performance Test (1 run)"));
    // The test shown loses its runs: the test of the run ticked last follows, not the first by name.
    w.SetTicked(indexOf(w, insert), false);
    EXPECT_EQ(w.ShownTest(), query);
    EXPECT_EQ(w.Figures().categories,
              (QStringList{QStringLiteral("Query 1"), QStringLiteral("Query 2"), QStringLiteral("Query 3")}));
    w.SetTicked(indexOf(w, queryB), true);
    EXPECT_EQ(w.Bars()->count(), 2);
    EXPECT_EQ(w.ChartLegend->Entries().size(), 2u);
    EXPECT_EQ(w.TestCombo->currentText(), QStringLiteral("Query Performance Test (2 runs)"));
    EXPECT_EQ(w.TickedFigures().runs.size(), 3u);

    w.TestCombo->setCurrentIndex(w.TestCombo->findData(QStringLiteral("Create Test Data")));
    EXPECT_EQ(w.ShownTest(), QStringLiteral("Create Test Data"));
    ASSERT_EQ(w.Bars()->count(), 1);
    EXPECT_EQ(w.Figures().categories,
              (QStringList{QStringLiteral("Tables"), QStringLiteral("Table1"), QStringLiteral("Table2")}));
    EXPECT_EQ(w.ErrorBars().size(), 3u);
    ASSERT_EQ(w.ChartLegend->Entries().size(), 1u);
    EXPECT_TRUE(w.ChartLegend->Entries()[0].text.startsWith(QStringLiteral("PostgreSQL local server ")));
    EXPECT_TRUE(w.ChartTitle->text().startsWith(QStringLiteral("Create Test Data: ")));
    settle(w);
    grab(w, QStringLiteral("compare-two-tests.png"));

    // A refresh lists the runs anew: the test shown stays, although a run of another was ticked later.
    w.RefreshRuns();
    waitForRuns(w);
    EXPECT_EQ(w.ShownTest(), QStringLiteral("Create Test Data"));
    EXPECT_EQ(w.TestCombo->currentData().toString(), QStringLiteral("Create Test Data"));
    EXPECT_EQ(w.TickedFigures().runs.size(), 3u);

    for (const QString& f : {queryA, queryB, create})
        w.SetTicked(indexOf(w, f), false);
    EXPECT_TRUE(w.ShownTest().isEmpty());
    EXPECT_EQ(w.TestCombo->count(), 0);
    EXPECT_EQ(w.RelativeToCombo->count(), 1);
    EXPECT_FALSE(w.ChartLegend->isVisible());
}

// Bars relative to a chosen run: each run's figure of a step over the chosen run's is the ratio `compare`
// gives for the two records, the chosen run 1.00 everywhere, on the linear and the log scale; no spread
// is drawn, and the tool tip gives the ratio and both figures. None brings the milliseconds back.
TEST_F(CompareResults, BarsRelativeToAChosenRunAreTheComparisonsRatios)
{
    Start();
    const QString a = storeQueryRun(QStringLiteral("SQLite"), 4);
    const QString b = storeQueryRun(QStringLiteral("Firebird"), 9);
    const QString c = storeQueryRun(QStringLiteral("PostgreSQL"), 20, 2, LocalServerConnection());
    TCompareResults& w = open();
    for (const QString& f : {a, b, c})
        w.SetTicked(indexOf(w, f), true);
    ASSERT_EQ(w.RelativeToCombo->count(), 4);
    EXPECT_EQ(w.RelativeToCombo->currentText(), QStringLiteral("None"));
    EXPECT_EQ(w.RelativeTo(), -1);
    EXPECT_EQ(w.ErrorBars().size(), 8u);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(w.RelativeToCombo->itemText(r + 1), w.Figures().runs[size_t(r)].label);

    w.RelativeToCombo->setCurrentIndex(w.RelativeToCombo->findData(b));
    ASSERT_EQ(w.RelativeTo(), 1);
    const TRunRecord& base = *w.Figures().runs[1].record;
    const auto expectRatios = [&](const char* scale) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(w.Bars()->count(), 3);
        for (int r = 0; r < 3; ++r) {
            const TRunRecord& run = *w.Figures().runs[size_t(r)].record;
            const TRunComparison comparison = CompareRunSets({base}, {run}, 1.10);
            const QBarSet* set = w.Bars()->barSets()[r];
            for (int q = 0; q < 3; ++q) {
                const QString step = w.Figures().categories[q];
                const auto s = std::find_if(comparison.steps.begin(), comparison.steps.end(),
                                            [&](const TStepComparison& s) { return s.step == step; });
                ASSERT_NE(s, comparison.steps.end());
                if (s->inNew) {
                    EXPECT_DOUBLE_EQ(set->at(q), s->ratio) << r << ' ' << q;
                } else {
                    EXPECT_LE(set->at(q), 0.001) << r << ' ' << q; // not in the run: no bar to speak of
                }
                if (r == 1) {
                    EXPECT_DOUBLE_EQ(set->at(q), 1.0);
                }
            }
        }
        EXPECT_TRUE(w.ErrorBars().empty());
        const QAbstractAxis* y = w.ResultsChart->chart()->axes(Qt::Vertical).value(0);
        ASSERT_NE(y, nullptr);
        EXPECT_TRUE(y->titleText().startsWith(QStringLiteral("ratio"))) << y->titleText().toStdString();
    };
    expectRatios("linear");
    const double ratio = (4 + 10 * 4 * 2 + 10) / 199.0; // Query 2: 9.4 ms against 19.9 ms
    EXPECT_TRUE(w.BarToolTip(0, 1).contains(QStringLiteral("Query 2: ratio %1 to %2\n9.4 ms average against "
                                                           "19.9 ms")
                                                .arg(QString::number(ratio, 'f', 2), w.Figures().runs[1].label)))
        << w.BarToolTip(0, 1).toStdString();
    EXPECT_TRUE(w.BarToolTip(2, 2).contains(QStringLiteral("not in this run")));
    EXPECT_EQ(w.ChartLegend->Entries()[1].text, w.Figures().runs[1].label + QStringLiteral(" (1.00)"));
    settle(w);
    grab(w, QStringLiteral("compare-relative.png"));
    w.LogScaleCB->setChecked(true);
    EXPECT_NE(qobject_cast<QLogValueAxis*>(w.ResultsChart->chart()->axes(Qt::Vertical).value(0)), nullptr);
    expectRatios("log");
    w.LogScaleCB->setChecked(false);

    // The choice stays while its run is ticked, and goes with it.
    w.SetTicked(indexOf(w, a), false);
    EXPECT_EQ(w.RelativeToCombo->currentData().toString(), b);
    w.SetTicked(indexOf(w, a), true);
    EXPECT_EQ(w.RelativeToCombo->currentData().toString(), b);
    EXPECT_EQ(w.RelativeTo(), 1);
    w.SetTicked(indexOf(w, b), false);
    EXPECT_EQ(w.RelativeTo(), -1);
    EXPECT_EQ(w.RelativeToCombo->currentText(), QStringLiteral("None"));
    w.SetTicked(indexOf(w, b), true);
    w.RelativeToCombo->setCurrentIndex(w.RelativeToCombo->findData(b));
    EXPECT_EQ(w.RelativeTo(), 1);
    w.RelativeToCombo->setCurrentIndex(0);
    EXPECT_EQ(w.RelativeTo(), -1);
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 2; ++q)
            EXPECT_DOUBLE_EQ(w.Bars()->barSets()[r]->at(q), w.Figures().runs[size_t(r)].steps[size_t(q)]->averageMs);
    EXPECT_EQ(w.ErrorBars().size(), 8u);
}

// Twelve runs of the 25 queries: the chart grows wider than its scroll area rather than thinning its
// bars, and every spread line stands over the middle of its bar, narrower than it, as the chart scrolls and
// the window grows. Two runs of three steps fit without scrolling, and the export holds the whole chart.
TEST_F(CompareResults, ManyStepsScrollSidewaysAndKeepEveryBarVisible)
{
    Start();
    const QStringList files = storeMixedRuns(12, 25);
    const QString few1 = storeQueryRun(QStringLiteral("SQLite"), 4);
    const QString few2 = storeQueryRun(QStringLiteral("Firebird"), 9);
    TCompareResults& w = open();
    for (const QString& f : files)
        w.SetTicked(indexOf(w, f), true);
    settle(w);
    QScrollBar* across = w.ChartScroll->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    EXPECT_GT(w.ResultsChart->width(), w.ChartScroll->viewport()->width());
    expectVisibleBars(w, 12 * 25);
    EXPECT_EQ(w.ErrorBars().size(), 12u * 25);
    grab(w, QStringLiteral("compare-12-runs-25-steps.png"));
    // The vertical axis stays in sight over the left edge of the scroll area while the chart scrolls.
    EXPECT_FALSE(w.AxisStrip->isVisible());
    across->setValue(across->maximum());
    settle(w);
    expectVisibleBars(w, 12 * 25);
    EXPECT_TRUE(w.AxisStrip->isVisible());
    EXPECT_EQ(w.AxisStrip->geometry().topLeft(), w.ChartScroll->viewport()->geometry().topLeft());
    EXPECT_NEAR(w.AxisStrip->width(), w.ResultsChart->chart()->plotArea().left(), 2);
    grab(w, QStringLiteral("compare-12-runs-25-steps-scrolled.png"));
    w.resize(kMaximised);
    settle(w);
    expectVisibleBars(w, 12 * 25);
    grab(w, QStringLiteral("compare-12-runs-25-steps-maximised.png"));

    const QString png = app.sub(QStringLiteral("wide.png"));
    dialogs.fileAnswers = {png};
    w.ExportPngBtn->click();
    EXPECT_EQ(QImage(png).width(), w.ResultsChart->width());
    EXPECT_GT(QImage(png).width(), w.ChartScroll->viewport()->width());
    keepExport(png, QStringLiteral("compare-export-25-steps.png"));

    for (const QString& f : files)
        w.SetTicked(indexOf(w, f), false);
    w.SetTicked(indexOf(w, few1), true);
    w.SetTicked(indexOf(w, few2), true);
    settle(w);
    EXPECT_FALSE(across->isVisible());
    expectVisibleBars(w, 2 * 3);
    grab(w, QStringLiteral("compare-2-runs-3-steps-maximised.png"));
}

// The list shows its columns whole at the window's size; a test name longer than the column shows is cut
// with an ellipsis and given whole as its tool tip.
TEST_F(CompareResults, TheRunListShowsItsColumnsWhole)
{
    Start();
    storeMixedRuns(6, 3);
    storeInsertRun();
    const QString longName = QStringLiteral("A test of a foreign record whose name goes on and on and on");
    storeRun(longName, {QStringLiteral("Step")}, RunEngine{"SQLite", EmbeddedConnection(), ""}, 2);
    TCompareResults& w = open();
    settle(w);
    const QTreeWidgetItem* item = w.RunList->topLevelItem(0);
    EXPECT_EQ(item->text(2).size(), 48);
    EXPECT_TRUE(item->text(2).endsWith(QChar(0x2026)));
    EXPECT_EQ(item->toolTip(2), longName);
    EXPECT_FALSE(w.RunList->horizontalScrollBar()->isVisible());
    EXPECT_LE(w.RunList->header()->length(), w.RunList->viewport()->width());
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(w.RunList->header()->sectionSize(c),
                  static_cast<const QAbstractItemView*>(w.RunList)->sizeHintForColumn(c))
            << c;
    grab(w, QStringLiteral("compare-run-list.png"));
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

// Runs of the Concurrent Clients Test ticked: in place of the bars of their one step the window draws the
// Chart combo's three charts, each line carrying the records' figures, runs without clients figures named
// in a note; each chart goes out as PNG, SVG and the CSV of its figures. Another test's chart is as before.
TEST_F(CompareResults, ClientsRunsAreChartedOverTimeByPercentileAndAsASweep)
{
    Start();
    const QString query = storeQueryRun(QStringLiteral("SQLite"), 4);
    const QString read = QStringLiteral("read");
    const struct {
        const char* engine;
        int clients;
        std::vector<int64_t> perSecond;
        uint64_t stepUs;
    } runs[] = {{"SQLite", 1, {100, 120, 110}, 10},
                {"Firebird", 2, {50, 60, 55}, 50},
                {"SQLite", 4, {300, 320, 290, 310}, 5},
                {"SQLite", 2, {200, 230, 210}, 20}};
    QStringList files;
    for (const auto& r : runs)
        files << storeClientsRun(r.engine, read, r.clients, r.perSecond, r.stepUs);
    const QString older = storeClientsRun("SQLite", read, 8, {500, 500}, 1, false);
    TCompareResults& w = open();
    const QStringList ticked = QStringList(files) << older << query;
    for (const QString& f : ticked)
        w.SetTicked(indexOf(w, f), true);
    w.TestCombo->setCurrentIndex(w.TestCombo->findData(QStringLiteral("Concurrent Clients Test")));
    ASSERT_TRUE(w.ShowsClientsCharts());
    EXPECT_EQ(w.Bars(), nullptr);
    EXPECT_FALSE(w.ChartCombo->isHidden());
    EXPECT_TRUE(w.RelativeToCombo->isHidden());
    EXPECT_EQ(w.ShownClientsChart(), TClientsChart::ThroughputOverTime);
    const TClientsFigures& f = w.ClientsShown();
    ASSERT_EQ(f.runs.size(), 4u);
    const QString olderLabel = w.Figures().runs.back().label;
    EXPECT_EQ(f.leftOut, QStringList{olderLabel});

    // The runs in the order they were made; each chart's legend and note as the window shows them.
    const auto expectTexts = [&](const char* chart) {
        SCOPED_TRACE(chart);
        EXPECT_FALSE(w.ChartNote->isHidden());
        EXPECT_TRUE(
            w.ChartNote->text().contains(QStringLiteral("older records without clients figures: %1").arg(olderLabel)))
            << w.ChartNote->text().toStdString();
        for (const QSize& size : {QSize(1200, 720), kMaximised}) {
            w.resize(size);
            settle(w);
            expectWholeLegend(w);
            grab(w, QStringLiteral("compare-clients-%1-%2.png").arg(QLatin1String(chart)).arg(size.width()));
        }
        w.resize(650, 450);
        settle(w);
        grab(w, QStringLiteral("compare-clients-%1-650.png").arg(QLatin1String(chart)));
        w.resize(1200, 720);
        settle(w);
    };
    // The CSV of the chart shown, and its images with the note and the legend below the title.
    const auto exportChart = [&](const char* chart) {
        SCOPED_TRACE(chart);
        const QString csv = app.sub(QStringLiteral("%1.csv").arg(QLatin1String(chart))),
                      png = app.sub(QStringLiteral("%1.png").arg(QLatin1String(chart))),
                      svg = app.sub(QStringLiteral("%1.svg").arg(QLatin1String(chart)));
        dialogs.fileAnswers = {csv, png, svg};
        w.ExportCsvBtn->click();
        w.ExportPngBtn->click();
        w.ExportSvgBtn->click();
        EXPECT_TRUE(dialogs.AllUsed());
        EXPECT_TRUE(dialogs.boxes.empty());
        QFile csvFile(csv);
        EXPECT_TRUE(csvFile.open(QIODevice::ReadOnly));
        const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(csvFile.readAll()));
        const QImage image(png);
        EXPECT_EQ(image.size(), w.ExportSize());
        EXPECT_GT(image.height(), w.ResultsChart->height() + w.ChartLegend->heightForWidth(image.width())
                                      + 2 * w.ChartNote->fontMetrics().height());
        QFile svgFile(svg);
        EXPECT_TRUE(svgFile.open(QIODevice::ReadOnly));
        const QString svgText = QString::fromUtf8(svgFile.readAll());
        EXPECT_TRUE(svgText.contains(QStringLiteral("Not drawn, older records")));
        for (const TChartLegend::TEntry& e : w.ChartLegend->Entries())
            EXPECT_TRUE(svgText.contains(e.text)) << e.text.toStdString();
        keepExport(png, QStringLiteral("compare-clients-export-%1.png").arg(QLatin1String(chart)));
        return rows;
    };

    // Throughput over time: a line per run through the transactions of each counted second.
    const int order[] = {0, 1, 2, 3};
    ASSERT_EQ(w.ClientsLines().size(), 4u);
    for (int r : order) {
        SCOPED_TRACE(r);
        const QList<QPointF> points = w.ClientsLines()[size_t(r)]->points();
        ASSERT_EQ(points.size(), qsizetype(runs[r].perSecond.size()));
        for (qsizetype s = 0; s < points.size(); ++s)
            EXPECT_EQ(points[s], QPointF(double(s + 1), double(runs[r].perSecond[size_t(s)])));
        EXPECT_TRUE(w.ChartLegend->Entries()[size_t(r)].text.endsWith(
            QStringLiteral(": %1 %2, read").arg(runs[r].clients).arg(runs[r].clients == 1 ? "client" : "clients")))
            << w.ChartLegend->Entries()[size_t(r)].text.toStdString();
    }
    EXPECT_TRUE(ClientsPointToolTip(f, TClientsChart::ThroughputOverTime, 3, QPointF(2.2, 215))
                    .endsWith(QStringLiteral("Second 2: 230 transactions")));
    expectTexts("throughput");
    std::vector<QStringList> rows = exportChart("throughput");
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0][5], QStringLiteral("second"));
    EXPECT_EQ(rows[13].mid(4), (QStringList{"2", "3", "210"}));

    // Latency percentiles: p50 to max of each run's histogram, always on a log scale.
    w.ChartCombo->setCurrentIndex(w.ChartCombo->findText(QStringLiteral("Latency percentiles")));
    ASSERT_EQ(w.ShownClientsChart(), TClientsChart::LatencyPercentiles);
    EXPECT_FALSE(w.LogScaleCB->isEnabled());
    EXPECT_NE(qobject_cast<QLogValueAxis*>(w.ResultsChart->chart()->axes(Qt::Vertical).value(0)), nullptr);
    ASSERT_EQ(w.ClientsLines().size(), 4u);
    for (int r : order) {
        SCOPED_TRACE(r);
        const TLatencyHistogram& h = f.runs[size_t(r)].record->clients->latency;
        const QList<QPointF> points = w.ClientsLines()[size_t(r)]->points();
        ASSERT_EQ(points.size(), 6);
        const double percentiles[] = {50, 90, 95, 99, 99.9};
        for (int m = 0; m < 5; ++m)
            EXPECT_DOUBLE_EQ(points[m].y(), double(h.ValueAtPercentile(percentiles[m])) / 1000) << m;
        // The i-th of n transactions took i * step: p50 within a bucket of n / 2 * step, the maximum exact.
        const int64_t n = std::accumulate(runs[r].perSecond.begin(), runs[r].perSecond.end(), int64_t(0));
        EXPECT_NEAR(points[0].y(), double((n + 1) / 2) * double(runs[r].stepUs) / 1000, points[0].y() * 0.01);
        EXPECT_DOUBLE_EQ(points[5].y(), double(n) * double(runs[r].stepUs) / 1000);
    }
    expectTexts("latency");
    rows = exportChart("latency");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].last(), QStringLiteral("max_ms"));
    EXPECT_EQ(rows[2][4], QStringLiteral("2"));
    EXPECT_EQ(rows[2].last(), CsvNumber(w.ClientsLines()[1]->points()[5].y()));

    // The clients sweep: SQLite's three runs in clients order, throughput on the left axis and p99 on the
    // right; Firebird's one run is in none.
    w.ChartCombo->setCurrentIndex(w.ChartCombo->findText(QStringLiteral("Clients sweep")));
    ASSERT_EQ(w.ShownClientsChart(), TClientsChart::Sweep);
    EXPECT_TRUE(w.LogScaleCB->isEnabled());
    ASSERT_EQ(f.sweeps.size(), 1u);
    ASSERT_EQ(w.ClientsLines().size(), 2u);
    const QList<QPointF> throughput = w.ClientsLines()[0]->points(), p99 = w.ClientsLines()[1]->points();
    const int sweepRuns[] = {0, 3, 2}; // 1, 2 and 4 clients
    ASSERT_EQ(throughput.size(), 3);
    ASSERT_EQ(p99.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& r = runs[sweepRuns[i]];
        const int64_t n = std::accumulate(r.perSecond.begin(), r.perSecond.end(), int64_t(0));
        EXPECT_EQ(throughput[i], QPointF(r.clients, double(n) / double(r.perSecond.size()))) << i;
        EXPECT_EQ(p99[i].x(), r.clients);
        EXPECT_DOUBLE_EQ(p99[i].y(), f.runs[size_t(sweepRuns[i])].latencyMs[kP99Mark]);
        EXPECT_NEAR(p99[i].y(), std::ceil(0.99 * double(n)) * double(r.stepUs) / 1000, p99[i].y() * 0.01);
    }
    EXPECT_EQ(w.ClientsLines()[1]->pen().style(), Qt::DashLine);
    EXPECT_EQ(w.ResultsChart->chart()->axes(Qt::Vertical).size(), 2);
    ASSERT_EQ(w.ChartLegend->Entries().size(), 1u);
    EXPECT_EQ(w.ChartLegend->Entries()[0].text, QStringLiteral("SQLite embedded, read: 1, 2, 4 clients"));
    EXPECT_TRUE(w.ChartNote->text().contains(QStringLiteral("In no sweep: %1: 2 clients, read.").arg(f.runs[1].label)))
        << w.ChartNote->text().toStdString();
    expectTexts("sweep");
    rows = exportChart("sweep");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].mid(5, 2), (QStringList{"4", "305"}));
    w.LogScaleCB->setChecked(true);
    for (QAbstractAxis* axis : w.ResultsChart->chart()->axes(Qt::Vertical))
        EXPECT_NE(qobject_cast<QLogValueAxis*>(axis), nullptr);
    ASSERT_EQ(w.ClientsLines().size(), 2u);
    EXPECT_EQ(w.ClientsLines()[0]->points(), throughput);
    w.LogScaleCB->setChecked(false);

    // Another test: its bar chart as before, and its CSV of every ticked run's steps.
    w.TestCombo->setCurrentIndex(w.TestCombo->findData(QStringLiteral("Query Performance Test")));
    EXPECT_FALSE(w.ShowsClientsCharts());
    ASSERT_NE(w.Bars(), nullptr);
    EXPECT_EQ(w.Bars()->count(), 1);
    EXPECT_TRUE(w.ClientsLines().empty());
    EXPECT_TRUE(w.ChartCombo->isHidden());
    EXPECT_FALSE(w.RelativeToCombo->isHidden());
    EXPECT_TRUE(w.ChartNote->isHidden());
    EXPECT_TRUE(w.LogScaleCB->isEnabled());
    dialogs.fileAnswers = {app.sub(QStringLiteral("steps.csv"))};
    w.ExportCsvBtn->click();
    QFile steps(app.sub(QStringLiteral("steps.csv")));
    ASSERT_TRUE(steps.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseCsv(QString::fromUtf8(steps.readAll())).size(), 1u + 3 + 5);
    // Back to the clients: the chart picked last.
    w.TestCombo->setCurrentIndex(w.TestCombo->findData(QStringLiteral("Concurrent Clients Test")));
    EXPECT_EQ(w.ShownClientsChart(), TClientsChart::Sweep);
    EXPECT_EQ(w.ChartCombo->currentText(), QStringLiteral("Clients sweep"));
}

// A clients record whose figures no run can take (a throughput of 5e300, from a counted time of
// next to nothing, and a transaction of 2^63 us): every axis and line of the three charts stays finite,
// on the linear and the log scale.
TEST_F(CompareResults, ClientsFiguresBeyondAnyAxisAreDrawnAtItsCeiling)
{
    Start();
    storeClientsRun("SQLite", QStringLiteral("read"), 1, {40, 50}, 10);
    TRunRecord r = recorder.LastRecord();
    r.run.id = QStringLiteral("6c7f6d1e-1111-4222-8333-944455556666");
    r.run.start = r.run.start.addSecs(5); // with two clients: a sweep with the normal run
    TClientsRecord& c = *r.clients;
    c.clients = {{c.seed, 4, 0, {}, {}}, {c.seed + 1, 1, 0, {}, {}}};
    c.durationSeconds = 1;
    c.seconds = 1e-300;
    c.stopped = true;
    c.perSecond = {5};
    c.latency = TLatencyHistogram();
    for (uint64_t us : {uint64_t(3), uint64_t(1) << 40, uint64_t(1) << 50, uint64_t(1) << 62, uint64_t(1) << 63})
        c.latency.Record(us);
    ASSERT_GT(c.Throughput(), 1e300);
    QString error;
    const QString file = form->LogFolder + RunFileBaseName(r) + QStringLiteral(".json");
    ASSERT_TRUE(WriteRunRecord(file, r, error)) << error.toStdString();
    TCompareResults& w = open();
    ASSERT_EQ(w.StoredRuns().size(), 2u);
    for (const TStoredRun& run : w.StoredRuns())
        ASSERT_TRUE(run.readable) << run.error.toStdString();
    for (int i = 0; i < 2; ++i)
        w.SetTicked(i, true);
    ASSERT_TRUE(w.ShowsClientsCharts());
    ASSERT_EQ(w.ClientsShown().runs.size(), 2u);
    ASSERT_EQ(w.ChartLegend->Entries().size(), 2u);
    EXPECT_TRUE(w.ChartLegend->Entries()[1].text.endsWith(QStringLiteral(": 2 clients, read, stopped")));

    for (const bool logScale : {false, true}) {
        w.LogScaleCB->setChecked(logScale);
        for (int chart = 0; chart < w.ChartCombo->count(); ++chart) {
            w.ChartCombo->setCurrentIndex(chart);
            SCOPED_TRACE(w.ChartCombo->currentText().toStdString() + (logScale ? ", log scale" : ""));
            settle(w);
            for (QAbstractAxis* axis : w.ResultsChart->chart()->axes()) {
                double low = 0, high = 0;
                if (auto* v = qobject_cast<QValueAxis*>(axis))
                    low = v->min(), high = v->max();
                else if (auto* l = qobject_cast<QLogValueAxis*>(axis))
                    low = l->min(), high = l->max();
                EXPECT_TRUE(std::isfinite(low) && std::isfinite(high)) << low << ' ' << high;
                EXPECT_LE(high, 1e13);
            }
            ASSERT_FALSE(w.ClientsLines().empty());
            for (const QLineSeries* line : w.ClientsLines())
                for (const QPointF& p : line->points())
                    EXPECT_TRUE(std::isfinite(p.y()) && p.y() <= 1e12) << p.y();
        }
    }
}
