#pragma once
// The Compare Results window: the runs stored in the Log folder (date, engine, test, total time), and for
// the runs the user ticks a bar chart of their steps with the spread of each step drawn over its bar. The
// chart goes out as PNG or SVG, its figures as CSV; a run can be deleted with its files. The records are
// read on a thread of their own: the list shows every file at once and fills in as the runs are read.
#include "results/CompareFigures.h"
#include "results/StoredRuns.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <vector>

class QBarSeries;
class QChart;
class QChartView;
class QCheckBox;
class QGraphicsPathItem;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDialogs;
class TStoredRunReader;

class TCompareResults : public QWidget {
    Q_OBJECT

public:
    TCompareResults(TDialogs& dialogs, QWidget* parent = nullptr);
    ~TCompareResults() override;

    QTreeWidget* RunList = nullptr;
    QChartView* ResultsChart = nullptr;
    QCheckBox* LogScaleCB = nullptr;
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
    bool Reading() const { return reading_; }
    // Puts a run read from the folder in its place in the list (in place of its "Reading..." line), ticked
    // when it was ticked before the refresh.
    void AddStoredRun(TStoredRun run);

    // The runs read so far, in the list's order: the readable ones newest first, then the unreadable files
    // by name. The list's first lines are these; the files still being read follow them.
    const std::vector<TStoredRun>& StoredRuns() const { return runs_; }
    // The figures of the ticked runs, as the chart shows them.
    const TCompareFigures& Figures() const { return figures_; }
    QBarSeries* Bars() const { return bars_; }
    // The spread drawn over each bar whose step has several spans: a vertical line with a cap at each end.
    const std::vector<QGraphicsPathItem*>& ErrorBars() const { return errorBars_; }
    // The text shown when the mouse is over a bar: the exact figures of that run's step.
    QString BarToolTip(int run, int category) const;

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
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateLayout();
    void StopReading();
    void FillItem(QTreeWidgetItem* item, const TStoredRun& run, bool ticked);
    void RebuildChart();
    void PlaceErrorBars();
    QString AskFileName(const QString& title, const QString& ext, const QString& filter);
    void ShowFailure(const QString& text);
    // Writes an export made in memory, or says why it cannot be written.
    void WriteExport(const QString& fileName, const QByteArray& bytes, const QString& what);

    TDialogs& dialogs_;
    QString folder_;
    std::vector<TStoredRun> runs_;
    QSet<QString> tickedFiles_;         // files ticked before a refresh whose runs are not listed yet
    QPointer<TStoredRunReader> reader_; // the reading of the folder, while it goes on
    quint64 readingGeneration_ = 0;     // which reading the runs that arrive belong to
    bool reading_ = false;
    TCompareFigures figures_;
    QChart* chart_ = nullptr;
    QBarSeries* bars_ = nullptr;
    std::vector<QGraphicsPathItem*> errorBars_;
    std::vector<std::pair<int, int>> errorBarOf_; // (run, category) of each error bar, for its placing
    double axisLow_ = 0, axisHigh_ = 1;           // the range of the chart's vertical axis
    bool filling_ = false;
};
