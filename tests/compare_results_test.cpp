// The Compare Results window, offscreen, over runs stored in the window's Log folder: the chart of the
// ticked runs, the log scale, the exports, the deletion of a run and a damaged file in the list.
#include "results/Csv.h"
#include "results/RunRecorder.h"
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
#include <QThread>
#include <QTreeWidget>
#include <QValueAxis>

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
    TCompareResults& open()
    {
        Trigger("ac_TestsCompareResults");
        EXPECT_NE(form->CompareResultsWindow, nullptr);
        EXPECT_TRUE(form->CompareResultsWindow->isVisible());
        return *form->CompareResultsWindow;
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

} // namespace
