/*
 * Shows the window that compares stored runs: the run list on the left, the chart with its pickers
 * on the right. A change in the list or in a picker leads to RebuildChart, which works out
 * everything shown anew from the ticked runs and then draws either bars or a clients chart. Its
 * steps feed one another, so their order matters. The shown test, the base file of each test and
 * the kind of clients chart are kept from one rebuild to the next. The figures point at records
 * the list owns, so they must be made again when those move.
 */
#include "window/compare/CompareResults.h"

#include "window/MainForm.h"
#include "window/compare/ChartLegend.h"
#include "window/compare/CompareRunList.h"
#include "window/compare/FrozenStrip.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The least height of the chart: a bar chart's upright query labels need more than the clients charts' axes.
constexpr int kLeastChartHeight = 260;
constexpr int kLeastClientsChartHeight = 220;

} // namespace

TCompareResults::TCompareResults(TDialogs& dialogs, QWidget* parent) : QWidget(parent, Qt::Window), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("CompareResults"));
    setWindowTitle(CompareCaption());
    CreateLayout();
    resize(1200, 720);
}

TCompareResults::~TCompareResults()
{
    // A reading still going on, or one cancelled by a refresh that has not ended yet, finishes its file
    // before the window goes: no run is handed over to the window after this.
    list_->EndReadings();
}

void TCompareResults::CreateLayout()
{
    QVBoxLayout* top = CreateButtons();
    auto* split = new QSplitter(Qt::Horizontal, this);
    list_ = new TCompareRunList(this, split);
    RunList = list_->View();
    connect(list_, &TCompareRunList::Changed, this, &TCompareResults::RebuildChart);
    // An unticked run adds no bar, yet it calls for a rebuild as soon as some run is ticked; with
    // none ticked the redraw is spared.
    connect(list_, &TCompareRunList::RunAdded, this, [this](bool ticked) {
        // The figures point at the runs, which have moved.
        if (ticked || !tickedFigures_.runs.empty())
            RebuildChart();
    });
    connect(list_, &TCompareRunList::RunsRead, this, &TCompareResults::RunsRead);
    QWidget* pane = CreateChartPane(split);
    split->addWidget(RunList);
    split->addWidget(pane);
    // Room gained by widening the window goes to the chart's pane while the list keeps its width,
    // and neither side can be dragged shut.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    top->addWidget(split, 1);
    // Sets the title, the pickers and a first chart before any folder is given. It uses the list
    // and the pane's widgets, so it comes after both are made.
    RebuildChart();
}

QVBoxLayout* TCompareResults::CreateButtons()
{
    // Made with the window as its parent, this becomes the window's own layout; CreateLayout adds
    // the splitter below the button row.
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Stores the new button in the member passed by reference and connects it to its command.
    // Buttons stand in the order of the calls, and the stretch between them pushes the exports to
    // the right.
    const auto button = [&](QPushButton*& target, const char* name, const QString& text,
                            void (TCompareResults::*fn)()) {
        target = new QPushButton(text, this);
        target->setObjectName(QLatin1String(name));
        connect(target, &QPushButton::clicked, this, fn);
        bar->addWidget(target);
    };
    button(RefreshBtn, "RefreshBtn", QStringLiteral("&Refresh"), &TCompareResults::RefreshRuns);
    button(DeleteRunBtn, "DeleteRunBtn", QStringLiteral("&Delete Run..."), &TCompareResults::DeleteRun);
    bar->addStretch();
    button(ExportPngBtn, "ExportPngBtn", QStringLiteral("Export &PNG..."), &TCompareResults::ExportPng);
    button(ExportSvgBtn, "ExportSvgBtn", QStringLiteral("Export &SVG..."), &TCompareResults::ExportSvg);
    button(ExportCsvBtn, "ExportCsvBtn", QStringLiteral("Export &CSV..."), &TCompareResults::ExportCsv);
    top->addLayout(bar);
    return top;
}

QWidget* TCompareResults::CreateChartPane(QWidget* parent)
{
    // The chart's side: what it shows above it, the chart in a scroll area, the legend below.
    auto* pane = new QWidget(parent);
    auto* side = new QVBoxLayout(pane);
    side->setContentsMargins(0, 0, 0, 0);
    side->addLayout(CreateChartControls(pane));

    // The title stands above the scroll area, in sight however far the chart is scrolled.
    ChartTitle = new QLabel(pane);
    ChartTitle->setObjectName(QStringLiteral("ChartTitle"));
    ChartTitle->setAlignment(Qt::AlignCenter);
    ChartTitle->setWordWrap(true);
    QFont bold = ChartTitle->font();
    bold.setBold(true);
    ChartTitle->setFont(bold);
    side->addWidget(ChartTitle);
    ChartNote = new QLabel(pane);
    ChartNote->setObjectName(QStringLiteral("ChartNote"));
    ChartNote->setAlignment(Qt::AlignCenter);
    ChartNote->setWordWrap(true);
    ChartNote->hide();
    side->addWidget(ChartNote);
    ChartScroll = new QScrollArea(pane);
    ChartScroll->setObjectName(QStringLiteral("ChartScroll"));
    // The scroll area stretches the view to its own size but not below the view's minimum, so a
    // minimum width larger than the area is what makes the chart scroll sideways.
    ChartScroll->setWidgetResizable(true);
    ChartScroll->setFrameShape(QFrame::NoFrame);
    ChartScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ResultsChart = new QChartView;
    ResultsChart->setObjectName(QStringLiteral("ResultsChart"));
    ResultsChart->setRenderHint(QPainter::Antialiasing);
    ResultsChart->setFrameShape(QFrame::NoFrame);
    ResultsChart->setMinimumHeight(kLeastChartHeight);
    ChartScroll->setWidget(ResultsChart);
    AxisStrip = new TFrozenStrip(ChartScroll);
    AxisStrip->setObjectName(QStringLiteral("AxisStrip"));
    side->addWidget(ChartScroll, 1);
    ChartLegend = new TChartLegend(pane);
    ChartLegend->setObjectName(QStringLiteral("ChartLegend"));
    side->addWidget(ChartLegend);
    return pane;
}

QGridLayout* TCompareResults::CreateChartControls(QWidget* pane)
{
    auto* controls = new QGridLayout;
    // Puts a label and its picker in the first two columns of the row. The label is returned so
    // that it can be hidden along with its picker, and as its buddy the picker gets the focus from
    // the caption's shortcut.
    const auto combo = [&](QComboBox*& target, const char* name, const QString& caption, int row) {
        target = new QComboBox(pane);
        target->setObjectName(QLatin1String(name));
        target->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* label = new QLabel(caption, pane);
        label->setBuddy(target);
        controls->addWidget(label, row, 0);
        controls->addWidget(target, row, 1);
        return label;
    };
    combo(TestCombo, "TestCombo", QStringLiteral("&Test:"), 0);
    relativeLabel_ = combo(RelativeToCombo, "RelativeToCombo", QStringLiteral("Relati&ve to:"), 1);
    // The clients charts have no run to stand relative to: their picker takes the place of that one.
    chartLabel_ = combo(ChartCombo, "ChartCombo", QStringLiteral("C&hart:"), 1);
    // The chart's enum value travels as the item's data and is read back from there, so the order
    // of the entries can change freely.
    for (const TClientsChart chart :
         {TClientsChart::ThroughputOverTime, TClientsChart::LatencyPercentiles, TClientsChart::Sweep})
        ChartCombo->addItem(ClientsChartName(chart), int(chart));
    chartLabel_->hide();
    ChartCombo->hide();
    LogScaleCB = new QCheckBox(QStringLiteral("&Log scale"), pane);
    LogScaleCB->setObjectName(QStringLiteral("LogScaleCB"));
    controls->addWidget(LogScaleCB, 0, 2);
    controls->setColumnStretch(3, 1);
    connect(LogScaleCB, &QCheckBox::toggled, this, &TCompareResults::RebuildChart);
    // The guard shared by the three pickers: FillChartControls clears and refills them, and the
    // index changes this sends would otherwise overwrite the user's choices and start a rebuild
    // within a rebuild. An index of -1 means that nothing is selected.
    connect(TestCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (fillingControls_ || index < 0)
            return;
        shownTest_ = TestCombo->itemData(index).toString();
        RebuildChart();
    });
    connect(RelativeToCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (fillingControls_ || index < 0)
            return;
        // The choice is kept as a file under the shown test, not as an index, so it still names
        // the same run when others are ticked or cleared. "None" stores an empty string, which
        // RebuildChart reads as no base.
        baseFile_[shownTest_] = RelativeToCombo->itemData(index).toString();
        RebuildChart();
    });
    connect(ChartCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (fillingControls_ || index < 0)
            return;
        clientsChart_ = TClientsChart(ChartCombo->itemData(index).toInt());
        RebuildChart();
    });
    return controls;
}

void TCompareResults::ShowRuns(const QString& folder)
{
    folder_ = folder;
    RefreshRuns();
    // A window that is open already, perhaps behind others, is brought to the front by the two
    // calls after show.
    show();
    raise();
    activateWindow();
}

void TCompareResults::RefreshRuns() { list_->Refresh(folder_); }

bool TCompareResults::Reading() const { return list_->Reading(); }

const std::vector<TStoredRun>& TCompareResults::StoredRuns() const { return list_->Runs(); }

void TCompareResults::AddStoredRun(TStoredRun run) { list_->Add(std::move(run)); }

void TCompareResults::SetTicked(int storedRun, bool ticked) { list_->SetTicked(storedRun, ticked); }

void TCompareResults::closeEvent(QCloseEvent* event)
{
    // Nobody waits for the remaining runs once the window is closed; ShowRuns reads the folder
    // again when it is next opened.
    list_->StopReading();
    QWidget::closeEvent(event);
}

void TCompareResults::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_->Fit();
    // While a clients chart is shown chart_ has been cleared, so this places nothing.
    chart_.PlaceErrorBars();
}

void TCompareResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    list_->Fit();
}

void TCompareResults::RebuildChart()
{
    // Each record comes with its file, which later identifies the base run. The sort is stable, so
    // runs with the same start keep the order of the list.
    std::vector<std::pair<const TRunRecord*, QString>> ticked = list_->TickedRuns();
    // The bars of a group stand in the order the runs were made.
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const auto& a, const auto& b) { return a.first->run.start < b.first->run.start; });
    std::vector<const TRunRecord*> records;
    for (const auto& t : ticked)
        records.push_back(t.first);
    tickedFigures_ = CompareFigures(records);
    const QStringList tests = CompareTests(tickedFigures_);
    // The test has to be settled here, before its figures are cut out of those of all ticked runs
    // and its base file is looked up.
    ChooseShownTest(tests);
    figures_ = shownTest_.isEmpty() ? TCompareFigures() : CompareFiguresOfTest(tickedFigures_, shownTest_);
    // Collects the files in the order of figures_.runs, matching by record pointer, so that index
    // r means the same run in both. The base index and the entries of the "Relative to" picker
    // rely on this.
    shownFiles_.clear();
    for (const TCompareRun& run : figures_.runs)
        for (const auto& t : ticked)
            if (t.first == run.record)
                shownFiles_ << t.second;
    // With files a, b and c shown and b chosen, the base is 1. A chosen file that is not among
    // them gives -1: the bars go back to ms, but baseFile_ keeps the choice for when that run is
    // ticked again.
    base_ = baseFile_.value(shownTest_).isEmpty() ? -1 : int(shownFiles_.indexOf(baseFile_.value(shownTest_)));
    ratios_ = base_ >= 0 ? RelativeFigures(figures_, size_t(base_)) : TCompareRatios();
    // Without runs the bar chart is built, empty, under a title that says what to do, even if the
    // test has clients charts.
    clientsShown_ = !figures_.runs.empty() && HasClientsCharts(shownTest_);
    clientsFigures_ = clientsShown_ ? ClientsFigures(figures_) : TClientsFigures();
    // The pickers mirror what was just worked out, so they are filled only after the base, the
    // files and clientsShown_ are set.
    FillChartControls(tests);
    if (clientsShown_)
        BuildClientsChart();
    else
        BuildChart();
}

void TCompareResults::ChooseShownTest(const QStringList& tests)
{
    // The test shown stays while it has ticked runs; otherwise the test of the run ticked last, or the
    // first test.
    if (tests.contains(shownTest_))
        return;
    // While a refresh has yet to list runs ticked before it, the test shown waits for its runs.
    if (list_->AwaitsTickedRuns() && !shownTest_.isEmpty())
        return;
    // When the list names no last ticked test, value(0) gives the first test, or an empty string
    // if there is none; RebuildChart then makes empty figures.
    shownTest_ = list_->LastTickedTest().value_or(tests.value(0));
}

void TCompareResults::FillChartControls(const QStringList& tests)
{
    // Stays set until the last picker is filled. A return added before it is cleared would leave
    // the pickers deaf to the user.
    fillingControls_ = true;
    TestCombo->clear();
    for (const QString& test : tests) {
        int count = 0;
        // The comparison adds 1 for a run of this test and 0 for another.
        for (const TCompareRun& run : tickedFigures_.runs)
            count += run.record->run.test == test;
        TestCombo->addItem(count == 1 ? QStringLiteral("%1 (1 run)").arg(ListedName(test))
                                      : QStringLiteral("%1 (%2 runs)").arg(ListedName(test)).arg(count),
                           test);
        TestCombo->setItemData(TestCombo->count() - 1, test, Qt::ToolTipRole);
    }
    // A shown test still waiting for its runs after a refresh is not among the entries: findData
    // gives -1 and the picker stands blank, while shownTest_ keeps its value.
    TestCombo->setCurrentIndex(TestCombo->findData(shownTest_));
    TestCombo->setEnabled(tests.size() > 1);

    RelativeToCombo->clear();
    RelativeToCombo->addItem(QStringLiteral("None"), QString());
    for (size_t r = 0; r < figures_.runs.size(); ++r)
        RelativeToCombo->addItem(figures_.runs[r].label, shownFiles_.value(qsizetype(r)));
    // "None" takes entry 0, so run r stands at r + 1: a base of 1 selects entry 2, and -1 selects
    // "None".
    RelativeToCombo->setCurrentIndex(base_ + 1);
    // A single run has no other to stand against, but while it is the base the picker stays
    // enabled so that the user can go back to "None".
    RelativeToCombo->setEnabled(figures_.runs.size() > 1 || base_ >= 0);
    relativeLabel_->setVisible(!clientsShown_);
    RelativeToCombo->setVisible(!clientsShown_);
    chartLabel_->setVisible(clientsShown_);
    ChartCombo->setVisible(clientsShown_);
    ChartCombo->setCurrentIndex(ChartCombo->findData(int(clientsChart_)));
    // The percentiles are always on a log scale.
    LogScaleCB->setEnabled(!clientsShown_ || clientsChart_ != TClientsChart::LatencyPercentiles);
    fillingControls_ = false;
}

void TCompareResults::SetChart(QChart* chart)
{
    // The view does not delete a chart it is given a replacement for, so the old one is fetched
    // before the swap and deleted after it, when the view no longer uses it.
    QChart* old = ResultsChart->chart();
    ResultsChart->setChart(chart);
    delete old;
}

void TCompareResults::BuildChart()
{
    // SetChart will delete the clients chart if one is shown, so it is let go of first.
    clientsCharts_.Clear();
    ResultsChart->setMinimumHeight(kLeastChartHeight);
    ShowChartTexts();
    QChart* chart = chart_.Build(figures_, base_ >= 0 ? &ratios_ : nullptr, LogScaleCB->isChecked());
    // The bars are new with every chart, so they are connected each time. The signal's index is
    // the category, and the place of the set among the bar sets is the run.
    connect(chart_.Bars(), &QBarSeries::hovered, this, [this](bool status, int index, QBarSet* set) {
        if (!status) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), BarToolTip(chart_.Bars()->barSets().indexOf(set), index), ResultsChart);
    });
    // A move of the plot shifts the bars and the axis, so the width, the spread lines and the
    // strip all follow it. A plot starting at 52.3 gives a strip of 53 + 1 = 54, which covers the
    // axis up to just past the plot's left edge.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        chart_.FitWidth(ResultsChart);
        chart_.PlaceErrorBars();
        AxisStrip->SetStripWidth(int(std::ceil(plot.left())) + 1);
        AxisStrip->Refresh();
    });

    SetChart(chart);
    // Fits and places once directly, now that the view holds the chart, instead of counting on a
    // later move of the plot.
    chart_.FitWidth(ResultsChart);
    chart_.PlaceErrorBars();
    AxisStrip->Refresh();
}

void TCompareResults::BuildClientsChart()
{
    // The bar chart is about to be deleted by SetChart, and resizeEvent would otherwise go on
    // placing lines on its items.
    chart_.Clear();
    ChartTitle->setText(ClientsChartTitle(shownTest_, clientsFigures_, clientsChart_));
    const QString note = ClientsChartNote(clientsFigures_, clientsChart_);
    ChartNote->setText(note);
    ChartNote->setToolTip(clientsChart_ == TClientsChart::Sweep ? ClientsSweepHint() : QString());
    ChartNote->setVisible(!note.isEmpty());
    std::vector<TChartLegend::TEntry> entries = ClientsLegendEntries(clientsFigures_, clientsChart_);
    // Whether there are entries is asked before they are moved into the legend, which leaves the
    // vector unspecified.
    ChartLegend->setVisible(!entries.empty());
    ChartLegend->SetEntries(std::move(entries));
    SetChart(clientsCharts_.Build(clientsFigures_, clientsChart_, LogScaleCB->isChecked(), ResultsChart));
    // The chart fills the room the window gives it: nothing scrolls sideways.
    ResultsChart->setMinimumWidth(0);
    ResultsChart->setMinimumHeight(kLeastClientsChartHeight);
    // With nothing scrolling sideways the axis needs no frozen copy, so the strip gets no width.
    AxisStrip->SetStripWidth(0);
    AxisStrip->Refresh();
}

void TCompareResults::ShowChartTexts()
{
    ChartNote->hide();
    const bool relative = base_ >= 0;
    // Without runs the title tells the user what to do: wait while runs are being read, or else
    // tick some.
    ChartTitle->setText(
        !figures_.runs.empty()
            ? relative ? QStringLiteral("%1: average time per step as a ratio to the chosen run's").arg(shownTest_)
                       : QStringLiteral("%1: average time per step").arg(shownTest_)
        : Reading() ? QStringLiteral("Reading the runs...")
                    : QStringLiteral("Tick the runs to compare"));
    std::vector<TChartLegend::TEntry> entries;
    for (size_t r = 0; r < figures_.runs.size(); ++r) {
        const TCompareRun& run = figures_.runs[r];
        // The base run's ratio to itself is 1.00, which marks it in the legend. With base_ at -1
        // no run matches and the labels stay plain. The brush goes by the run's index, as for its
        // bars.
        entries.push_back({int(r) == base_ ? QStringLiteral("%1 (1.00)").arg(run.label) : run.label,
                           CompareRunBrush(int(r)), CompareRunDetails(run)});
    }
    ChartLegend->SetEntries(std::move(entries));
    ChartLegend->setVisible(!figures_.runs.empty());
}

QString TCompareResults::BarToolTip(int run, int category) const
{
    return CompareBarToolTip(figures_, ratios_, base_, run, category);
}

void TMainForm::ac_TestsCompareResultsExecute()
{
    // The window is made on first use and then used again, so its choices last from one opening to
    // the next. The main form is its parent and destroys it along with itself.
    if (!CompareResultsWindow)
        CompareResultsWindow = new TCompareResults(Dialogs(), this);
    CompareResultsWindow->ShowRuns(LogFolder);
}
