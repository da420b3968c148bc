#pragma once
// The Compare Results window: the runs stored in the Log folder (date, engine, test, total time), and for
// the runs the user ticks a bar chart of their steps with the spread of each step drawn over its bar. The
// chart goes out as PNG or SVG, its figures as CSV; a run can be deleted with its files.
#include "results/CompareFigures.h"
#include "results/StoredRuns.h"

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
    // Reads the folder again.
    void RefreshRuns();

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateLayout();
    void FillList(const QStringList& ticked);
    void RebuildChart();
    void PlaceErrorBars();
    QString AskFileName(const QString& title, const QString& ext, const QString& filter);
    void ShowFailure(const QString& text);

    TDialogs& dialogs_;
    QString folder_;
    std::vector<TStoredRun> runs_;
    TCompareFigures figures_;
    QChart* chart_ = nullptr;
    QBarSeries* bars_ = nullptr;
    std::vector<QGraphicsPathItem*> errorBars_;
    std::vector<std::pair<int, int>> errorBarOf_; // (run, category) of each error bar, for its placing
    bool filling_ = false;
};
