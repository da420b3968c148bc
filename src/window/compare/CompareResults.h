#pragma once
// The Compare Results window: the runs stored in the Log folder (date, engine, test, total time), and for
// the runs the user ticks a bar chart of their steps with the spread of each step drawn over its bar. The
// chart shows the ticked runs of one test, which the Test combo picks, each step's bars side by side; it
// scrolls sideways rather than thinning its bars, and its legend stands below it, entries in rows. The bars
// may stand relative to one of the runs instead of in ms. Runs of the Concurrent Clients Test have charts of
// their own instead (ClientsCharts.h), which the Chart combo picks. The chart goes out as PNG or SVG, legend
// included, the figures of every ticked run as CSV (of the clients charts, the figures of the chart shown); a
// run can be deleted with its files. The records are read on a
// thread of their own: the list shows every file at once and fills in as the runs are read.
#include "results/ClientsFigures.h"
#include "results/CompareFigures.h"
#include "results/StoredRuns.h"
#include "window/compare/ClientsCharts.h"
#include "window/compare/CompareChart.h"

#include <QHash>
#include <QWidget>
#include <vector>

class QBarSeries;
class QChartView;
class QChart;
class QCheckBox;
class QComboBox;
class QGraphicsPathItem;
class QGridLayout;
class QLabel;
class QLineSeries;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QVBoxLayout;
class TChartLegend;
class TCompareRunList;
class TDialogs;
class TFrozenStrip;

class TCompareResults : public QWidget {
    Q_OBJECT

public:
    TCompareResults(TDialogs& dialogs, QWidget* parent = nullptr);
    ~TCompareResults() override;

    QTreeWidget* RunList = nullptr;
    QComboBox* TestCombo = nullptr;       // the test whose runs the chart shows
    QComboBox* RelativeToCombo = nullptr; // "None", or the run the others are set against
    QComboBox* ChartCombo = nullptr;      // which clients chart is shown; in place of RelativeToCombo for that test
    QCheckBox* LogScaleCB = nullptr;
    QLabel* ChartTitle = nullptr;       // what the chart shows, above it
    QLabel* ChartNote = nullptr;        // below the title: the runs the chart leaves out; hidden when none
    QScrollArea* ChartScroll = nullptr; // holds the chart, which is wider than it when the bars need it
    QChartView* ResultsChart = nullptr;
    TFrozenStrip* AxisStrip = nullptr; // the chart's vertical axis, in sight while the chart scrolls sideways
    TChartLegend* ChartLegend = nullptr;
    QPushButton* ExportPngBtn = nullptr;
    QPushButton* ExportSvgBtn = nullptr;
    QPushButton* ExportCsvBtn = nullptr;
    QPushButton* DeleteRunBtn = nullptr;
    QPushButton* RefreshBtn = nullptr;

    // Lists the runs stored in the folder (ticks are kept for runs still there) and shows the window.
    void ShowRuns(const QString& folder);
    // Reads the folder again: lists its files at once, each as "Reading..." until its run is read, and
    // cancels a reading still going on.
    void RefreshRuns();
    // Whether runs of the folder are still being read; RunsRead is sent when the last one is listed.
    bool Reading() const;
    // Puts a run read from the folder in its place in the list (in place of its "Reading..." line), ticked
    // when it was ticked before the refresh.
    void AddStoredRun(TStoredRun run);

    // The runs read so far, in the list's order: the readable ones newest first, then the unreadable files
    // by name. The list's first lines are these; the files still being read follow them.
    const std::vector<TStoredRun>& StoredRuns() const;
    // The figures of the ticked runs of the shown test, as the chart shows them.
    const TCompareFigures& Figures() const { return figures_; }
    // The figures of every ticked run, as the CSV export holds them.
    const TCompareFigures& TickedFigures() const { return tickedFigures_; }
    // The test the chart shows; empty when no run is ticked.
    QString ShownTest() const { return shownTest_; }
    // The run of Figures() the bars are relative to, -1 when they are in ms.
    int RelativeTo() const { return base_; }
    // The bars of the bar chart; nullptr while the clients charts are shown.
    QBarSeries* Bars() const { return chart_.Bars(); }
    // Whether the clients charts are shown (ticked runs of the Concurrent Clients Test are), which one, the
    // figures it draws and its lines (see TClientsCharts::Lines).
    bool ShowsClientsCharts() const { return clientsShown_; }
    TClientsChart ShownClientsChart() const { return clientsChart_; }
    const TClientsFigures& ClientsShown() const { return clientsFigures_; }
    const std::vector<QLineSeries*>& ClientsLines() const { return clientsCharts_.Lines(); }
    // The spread drawn over each bar whose step has several spans: a vertical line with a cap at each end.
    // None is drawn while the bars are relative to a run.
    const std::vector<QGraphicsPathItem*>& ErrorBars() const { return chart_.ErrorBars(); }
    // The text shown when the mouse is over a bar: the exact figures of that run's step, and its ratio to
    // the chosen run's with both figures when the bars are relative to one.
    QString BarToolTip(int run, int category) const;
    // The size of an exported image: the title, the whole chart however much of it the window shows, and
    // the legend below it, laid out for the chart's width.
    QSize ExportSize() const;

    // Ticks or clears the list's entry of the stored run.
    void SetTicked(int storedRun, bool ticked);

    // The commands of the window's buttons.
    void ExportPng();
    void ExportSvg();
    void ExportCsv();
    void DeleteRun();

signals:
    // Every file of the folder has been read and its run listed.
    void RunsRead();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateLayout();
    QVBoxLayout* CreateButtons();
    QWidget* CreateChartPane(QWidget* parent);
    QGridLayout* CreateChartControls(QWidget* pane);
    // Works out the figures of the ticked runs, the test shown and the run the bars are relative to, then
    // draws the chart anew.
    void RebuildChart();
    void ChooseShownTest(const QStringList& tests);
    void FillChartControls(const QStringList& tests);
    void BuildChart();
    void BuildClientsChart();
    // Shows the chart made in place of the one shown.
    void SetChart(QChart* chart);
    // The title over the chart and the legend's entries, for the figures shown.
    void ShowChartTexts();
    QString AskFileName(const QString& title, const QString& ext, const QString& filter);
    void ShowFailure(const QString& text);
    // Writes an export made in memory, or says why it cannot be written.
    void WriteExport(const QString& fileName, const QByteArray& bytes, const QString& what);

    TDialogs& dialogs_;
    QString folder_;
    TCompareRunList* list_ = nullptr; // the run list and the reading of the folder; a child of the window
    TCompareFigures tickedFigures_;
    TCompareFigures figures_;          // of the shown test
    QStringList shownFiles_;           // the file of each of the figures' runs
    QString shownTest_;                // kept while it has ticked runs
    QHash<QString, QString> baseFile_; // per test, the file of the run its bars are relative to
    int base_ = -1;                    // the run of figures_ the bars are relative to
    TCompareRatios ratios_;            // per run and category, while relative
    TCompareChart chart_;              // the chart the view shows, and what places its spread lines
    bool clientsShown_ = false;        // the clients charts are shown instead of the bars
    TClientsChart clientsChart_ = TClientsChart::ThroughputOverTime;
    TClientsFigures clientsFigures_; // of the shown test, while its clients charts are shown
    TClientsCharts clientsCharts_;
    QLabel* relativeLabel_ = nullptr;
    QLabel* chartLabel_ = nullptr;
    bool fillingControls_ = false;
};
