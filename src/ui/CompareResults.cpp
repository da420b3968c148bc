#include "ui/CompareResults.h"

#include "core/MainForm.h"
#include "results/Csv.h"
#include "results/RunRecordJson.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "ui/ChartLegend.h"
#include "ui/Dialogs.h"
#include "ui/FrozenStrip.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGraphicsLayout>
#include <QGraphicsPathItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLogValueAxis>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSvgGenerator>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

const QString kCaption = QStringLiteral("Compare Results");
// The least height a bar has on the log scale, where nothing can be 0 ms, and the least ratio it shows.
constexpr double kLogFloorMs = 0.1;
constexpr double kLogFloorRatio = 0.001;
// The greatest figure the chart draws, some thirty years: a record may hold figures no run can take (up to
// the largest double, or no number at all), and an axis, a bar or a spread line beyond this height is drawn
// at it, so that no figure on the chart is ever infinite or undefined. A ratio is held to it too.
constexpr double kChartCeilingMs = 1e12;
// The narrowest and the widest bar, in pixels, and the share of a step's room its bars take together: with
// many steps or runs the chart grows wider than the window and scrolls, rather than thinning its bars.
constexpr double kLeastBarPx = 12;
constexpr double kWidestBarPx = 56;
constexpr double kBarShare = 0.8;
// The longest name the list shows in its Test column; a longer one is cut with an ellipsis and given whole
// as the cell's tool tip.
constexpr qsizetype kLongestListedName = 48;
enum Column { ColDate, ColEngine, ColTest, ColTotal, ColumnCount };

// The bars' colours, one per run, told apart from each other and from the black of the spread lines; past
// the twelfth run the colours come again, hatched.
const QColor kRunColours[] = {{0x1f, 0x77, 0xb4}, {0xff, 0x7f, 0x0e}, {0x2c, 0xa0, 0x2c}, {0xd6, 0x27, 0x28},
                              {0x94, 0x67, 0xbd}, {0x8c, 0x56, 0x4b}, {0xe3, 0x77, 0xc2}, {0x7f, 0x7f, 0x7f},
                              {0xbc, 0xbd, 0x22}, {0x17, 0xbe, 0xcf}, {0xae, 0xc7, 0xe8}, {0xff, 0xbb, 0x78}};
constexpr int kColourCount = int(sizeof(kRunColours) / sizeof(kRunColours[0]));

QBrush runBrush(int run)
{
    const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::FDiagPattern, Qt::DiagCrossPattern};
    return QBrush(kRunColours[run % kColourCount], styles[(run / kColourCount) % 4]);
}

// Milliseconds with up to three decimals, as exact as the record holds them; a figure beyond any run's
// length with six digits and its exponent.
QString msText(double ms)
{
    if (!(std::abs(ms) < kChartCeilingMs))
        return QString::number(ms, 'g', 6);
    QString t = QString::number(ms, 'f', 3);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

// A ratio as `tarnwick compare` prints it.
QString ratioText(double ratio) { return std::isinf(ratio) ? QStringLiteral("inf") : QString::number(ratio, 'f', 2); }

QString totalText(double ms)
{
    return QStringLiteral("%1 sec").arg(FormatFloat(QStringLiteral("#,#0.000"), ms / 1000.0));
}

// The figure as the chart draws it: between the lowest and the ceiling, the lowest for what is not a number.
double chartMs(double ms, double lowest)
{
    if (!(ms >= lowest))
        return lowest;
    return std::min(ms, kChartCeilingMs);
}

// A name for the list's Test column: cut with an ellipsis when longer than the column shows.
QString listedName(const QString& name)
{
    return name.size() > kLongestListedName ? name.left(kLongestListedName - 1) + QChar(0x2026) : name;
}

// What the legend's tool tip tells of a run beyond its label.
QString runDetails(const TCompareRun& run)
{
    const TEngineSettings& e = run.record->engine;
    QStringList lines{run.label, QStringLiteral("%1 %2, %3").arg(e.engine, e.version, e.connection)};
    if (!e.host.isEmpty())
        lines << QStringLiteral("Host: %1").arg(e.host);
    if (!e.database.isEmpty())
        lines << QStringLiteral("Database: %1").arg(QDir::toNativeSeparators(e.database));
    lines << QStringLiteral("Run %1").arg(run.record->run.id);
    return lines.join(u'\n');
}

} // namespace

// Reads the record files one at a time on a thread of its own and hands over each run as it is read.
class TStoredRunReader : public QThread {
    Q_OBJECT

public:
    TStoredRunReader(QStringList files, QObject* parent) : QThread(parent), files_(std::move(files)) {}
    // Never leaves the thread running: waits for the file being read.
    ~TStoredRunReader() override
    {
        Cancel();
        wait();
    }
    // Stops before the next file; nothing is handed over after it. Any thread may call it.
    void Cancel() { cancelled_.store(true); }

signals:
    // Sent on the reading thread, a file at a time in the order given.
    void RunRead(std::shared_ptr<TStoredRun> run);

protected:
    void run() override
    {
        for (const QString& file : files_) {
            if (cancelled_.load())
                return;
            auto run = std::make_shared<TStoredRun>(ReadStoredRun(file));
            if (cancelled_.load())
                return;
            emit RunRead(std::move(run));
        }
    }

private:
    const QStringList files_;
    std::atomic<bool> cancelled_{false};
};

TCompareResults::TCompareResults(TDialogs& dialogs, QWidget* parent) : QWidget(parent, Qt::Window), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("CompareResults"));
    setWindowTitle(kCaption);
    CreateLayout();
    resize(1200, 720);
}

TCompareResults::~TCompareResults()
{
    // A reading still going on, or one cancelled by a refresh that has not ended yet, finishes its file
    // before the window goes: no run is handed over to the window after this.
    StopReading();
    const QList<TStoredRunReader*> readers = findChildren<TStoredRunReader*>(Qt::FindDirectChildrenOnly);
    for (TStoredRunReader* reader : readers)
        reader->Cancel();
    qDeleteAll(readers);
}

void TCompareResults::CreateLayout()
{
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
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

    split_ = new QSplitter(Qt::Horizontal, this);
    RunList = new QTreeWidget(split_);
    RunList->setObjectName(QStringLiteral("RunList"));
    RunList->setHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Engine"), QStringLiteral("Test"), QStringLiteral("Total time")});
    RunList->setRootIsDecorated(false);
    RunList->setAllColumnsShowFocus(true);
    RunList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    RunList->header()->setStretchLastSection(false); // the list is as wide as its columns
    connect(RunList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != ColDate)
            return;
        if (item->checkState(ColDate) == Qt::Checked)
            tickOrder_[item->data(ColDate, Qt::UserRole).toString()] = ++ticks_;
        RebuildChart();
    });

    // The chart's side: what it shows above it, the chart in a scroll area, the legend below.
    auto* pane = new QWidget(split_);
    auto* side = new QVBoxLayout(pane);
    side->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QGridLayout;
    const auto combo = [&](QComboBox*& target, const char* name, const QString& caption, int row) {
        target = new QComboBox(pane);
        target->setObjectName(QLatin1String(name));
        target->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* label = new QLabel(caption, pane);
        label->setBuddy(target);
        controls->addWidget(label, row, 0);
        controls->addWidget(target, row, 1);
    };
    combo(TestCombo, "TestCombo", QStringLiteral("&Test:"), 0);
    combo(RelativeToCombo, "RelativeToCombo", QStringLiteral("Relati&ve to:"), 1);
    LogScaleCB = new QCheckBox(QStringLiteral("&Log scale"), pane);
    LogScaleCB->setObjectName(QStringLiteral("LogScaleCB"));
    controls->addWidget(LogScaleCB, 0, 2);
    controls->setColumnStretch(3, 1);
    side->addLayout(controls);
    connect(LogScaleCB, &QCheckBox::toggled, this, &TCompareResults::RebuildChart);
    connect(TestCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (fillingControls_ || index < 0)
            return;
        shownTest_ = TestCombo->itemData(index).toString();
        RebuildChart();
    });
    connect(RelativeToCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (fillingControls_ || index < 0)
            return;
        baseFile_[shownTest_] = RelativeToCombo->itemData(index).toString();
        RebuildChart();
    });

    // The title stands above the scroll area, in sight however far the chart is scrolled.
    ChartTitle = new QLabel(pane);
    ChartTitle->setObjectName(QStringLiteral("ChartTitle"));
    ChartTitle->setAlignment(Qt::AlignCenter);
    ChartTitle->setWordWrap(true);
    QFont bold = ChartTitle->font();
    bold.setBold(true);
    ChartTitle->setFont(bold);
    side->addWidget(ChartTitle);
    ChartScroll = new QScrollArea(pane);
    ChartScroll->setObjectName(QStringLiteral("ChartScroll"));
    ChartScroll->setWidgetResizable(true);
    ChartScroll->setFrameShape(QFrame::NoFrame);
    ChartScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ResultsChart = new QChartView;
    ResultsChart->setObjectName(QStringLiteral("ResultsChart"));
    ResultsChart->setRenderHint(QPainter::Antialiasing);
    ResultsChart->setFrameShape(QFrame::NoFrame);
    ResultsChart->setMinimumHeight(260);
    ChartScroll->setWidget(ResultsChart);
    AxisStrip = new TFrozenStrip(ChartScroll);
    AxisStrip->setObjectName(QStringLiteral("AxisStrip"));
    side->addWidget(ChartScroll, 1);
    ChartLegend = new TChartLegend(pane);
    ChartLegend->setObjectName(QStringLiteral("ChartLegend"));
    side->addWidget(ChartLegend);

    split_->addWidget(RunList);
    split_->addWidget(pane);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setChildrenCollapsible(false);
    connect(split_, &QSplitter::splitterMoved, this, [this] { listSizedByUser_ = true; });
    top->addWidget(split_, 1);
    RebuildChart();
}

void TCompareResults::ShowRuns(const QString& folder)
{
    folder_ = folder;
    RefreshRuns();
    show();
    raise();
    activateWindow();
}

void TCompareResults::RefreshRuns()
{
    StopReading();
    // The runs ticked now, and those ticked before a refresh that has not listed them yet, stay ticked.
    QSet<QString> ticked;
    for (int i = 0; i < RunList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = RunList->topLevelItem(i);
        const QString file = item->data(ColDate, Qt::UserRole).toString();
        if (i < int(runs_.size()) ? item->checkState(ColDate) == Qt::Checked : tickedFiles_.contains(file))
            ticked.insert(file);
    }
    tickedFiles_ = ticked;

    const QStringList files = StoredRunFiles(folder_);
    filling_ = true;
    RunList->clear();
    runs_.clear();
    for (const QString& file : files) {
        auto* item = new QTreeWidgetItem(RunList);
        item->setData(ColDate, Qt::UserRole, file);
        item->setText(ColDate, QStringLiteral("Reading..."));
        item->setText(ColTest, listedName(QFileInfo(file).fileName()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(ColDate, QDir::toNativeSeparators(file));
        for (int c = ColDate; c <= ColTotal; ++c)
            item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    filling_ = false;
    FitRunList();
    if (files.isEmpty()) {
        RebuildChart();
        emit RunsRead();
        return;
    }

    auto* reader = new TStoredRunReader(files, this);
    const quint64 generation = ++readingGeneration_;
    connect(
        reader, &TStoredRunReader::RunRead, this,
        [this, generation](const std::shared_ptr<TStoredRun>& run) {
            if (generation == readingGeneration_)
                AddStoredRun(std::move(*run));
        },
        Qt::QueuedConnection);
    connect(
        reader, &QThread::finished, this,
        [this, generation] {
            if (generation != readingGeneration_)
                return;
            reading_ = false;
            reader_ = nullptr;
            FitRunList();
            RebuildChart(); // its title no longer says it waits for the runs; the test shown may change
            emit RunsRead();
        },
        Qt::QueuedConnection);
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader_ = reader;
    reading_ = true;
    reader->start(QThread::LowPriority);
    RebuildChart();
}

void TCompareResults::StopReading()
{
    // The runs the reading still hands over are dropped, and it ends after the file it is reading.
    ++readingGeneration_;
    if (reader_)
        reader_->Cancel();
    reader_ = nullptr;
    reading_ = false;
}

void TCompareResults::closeEvent(QCloseEvent* event)
{
    StopReading();
    QWidget::closeEvent(event);
}

void TCompareResults::AddStoredRun(TStoredRun run)
{
    const bool ticked = run.readable && tickedFiles_.contains(run.fileName);
    tickedFiles_.remove(run.fileName);
    filling_ = true;
    for (int i = RunList->topLevelItemCount() - 1; i >= int(runs_.size()); --i)
        if (RunList->topLevelItem(i)->data(ColDate, Qt::UserRole).toString() == run.fileName)
            delete RunList->takeTopLevelItem(i);
    const auto place = std::upper_bound(runs_.begin(), runs_.end(), run, StoredRunBefore);
    const int index = int(place - runs_.begin());
    auto* item = new QTreeWidgetItem;
    FillItem(item, run, ticked);
    RunList->insertTopLevelItem(index, item);
    runs_.insert(place, std::move(run));
    filling_ = false;
    if (!reading_)
        FitRunList(); // a reading fits the list once, when it is done
    // The figures point at the runs, which have moved.
    if (ticked || !tickedFigures_.runs.empty())
        RebuildChart();
}

void TCompareResults::FillItem(QTreeWidgetItem* item, const TStoredRun& run, bool ticked)
{
    item->setData(ColDate, Qt::UserRole, run.fileName);
    if (run.readable) {
        const TRunRecord& r = run.record;
        item->setText(ColDate, r.run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        item->setText(ColEngine, QStringLiteral("%1 %2").arg(r.engine.engine, r.engine.version));
        item->setToolTip(ColEngine, r.engine.host.isEmpty()
                                        ? r.engine.connection
                                        : QStringLiteral("%1 %2").arg(r.engine.connection, r.engine.host));
        const QString test = r.run.completed ? r.run.test : QStringLiteral("%1 (interrupted)").arg(r.run.test);
        item->setText(ColTest, listedName(test));
        if (item->text(ColTest) != test)
            item->setToolTip(ColTest, test);
        item->setText(ColTotal, totalText(r.TotalMs()));
        item->setTextAlignment(ColTotal, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ColDate, ticked ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(ColDate, QDir::toNativeSeparators(run.fileName));
    } else {
        // Listed so that the user sees it is there, never charted.
        item->setText(ColDate, QFileInfo(run.fileName).fileName());
        item->setText(ColTest, listedName(QStringLiteral("Unreadable: %1").arg(run.error)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(ColTest, run.error);
        for (int c = ColDate; c <= ColTotal; ++c)
            item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
    }
}

void TCompareResults::SetTicked(int storedRun, bool ticked)
{
    QTreeWidgetItem* item = RunList->topLevelItem(storedRun);
    if (item && (item->flags() & Qt::ItemIsUserCheckable))
        item->setCheckState(ColDate, ticked ? Qt::Checked : Qt::Unchecked);
}

void TCompareResults::FitRunList()
{
    if (listSizedByUser_ || !split_)
        return;
    // Every column as wide as its contents, with the list's frame and its scroll bar around them.
    int need = 2 * RunList->frameWidth() + 2;
    for (int c = 0; c < ColumnCount; ++c)
        need += std::max(static_cast<const QAbstractItemView*>(RunList)->sizeHintForColumn(c),
                         RunList->header()->sectionSizeHint(c));
    if (RunList->topLevelItemCount() > 0
        && RunList->sizeHintForRow(0) * RunList->topLevelItemCount() > RunList->viewport()->height())
        need += RunList->verticalScrollBar()->sizeHint().width();
    // The chart keeps at least the room of its controls and of a legend entry.
    const int total = split_->width() - split_->handleWidth();
    const int chartLeast = std::max(split_->widget(1)->minimumSizeHint().width(), 420);
    const int list = std::max(120, std::min(need, total - chartLeast));
    if (total > 0 && split_->sizes().value(0) != list)
        split_->setSizes({list, total - list});
}

void TCompareResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitRunList();
}

void TCompareResults::RebuildChart()
{
    std::vector<std::pair<const TRunRecord*, QString>> ticked;
    for (int i = 0; i < RunList->topLevelItemCount() && i < int(runs_.size()); ++i)
        if (RunList->topLevelItem(i)->checkState(ColDate) == Qt::Checked)
            ticked.emplace_back(&runs_[size_t(i)].record, runs_[size_t(i)].fileName);
    // The bars of a group stand in the order the runs were made.
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const auto& a, const auto& b) { return a.first->run.start < b.first->run.start; });
    std::vector<const TRunRecord*> records;
    for (const auto& t : ticked)
        records.push_back(t.first);
    tickedFigures_ = CompareFigures(records);
    const QStringList tests = CompareTests(tickedFigures_);
    ChooseShownTest(tests);
    figures_ = shownTest_.isEmpty() ? TCompareFigures() : CompareFiguresOfTest(tickedFigures_, shownTest_);
    shownFiles_.clear();
    for (const TCompareRun& run : figures_.runs)
        for (const auto& t : ticked)
            if (t.first == run.record)
                shownFiles_ << t.second;
    base_ = baseFile_.value(shownTest_).isEmpty() ? -1 : int(shownFiles_.indexOf(baseFile_.value(shownTest_)));
    ratios_ = base_ >= 0 ? RelativeFigures(figures_, size_t(base_)) : decltype(ratios_)();
    FillChartControls(tests);
    BuildChart();
}

void TCompareResults::ChooseShownTest(const QStringList& tests)
{
    // The test shown stays while it has ticked runs; otherwise the test of the run ticked last, or the
    // first test.
    if (tests.contains(shownTest_))
        return;
    // While a refresh has yet to list runs ticked before it, the test shown waits for its runs.
    if (reading_ && !tickedFiles_.isEmpty() && !shownTest_.isEmpty())
        return;
    shownTest_ = tests.value(0);
    quint64 latest = 0;
    for (int i = 0; i < RunList->topLevelItemCount() && i < int(runs_.size()); ++i) {
        const TStoredRun& run = runs_[size_t(i)];
        const quint64 order = tickOrder_.value(run.fileName);
        if (RunList->topLevelItem(i)->checkState(ColDate) == Qt::Checked && order > latest) {
            latest = order;
            shownTest_ = run.record.run.test;
        }
    }
}

void TCompareResults::FillChartControls(const QStringList& tests)
{
    fillingControls_ = true;
    TestCombo->clear();
    for (const QString& test : tests) {
        int count = 0;
        for (const TCompareRun& run : tickedFigures_.runs)
            count += run.record->run.test == test;
        TestCombo->addItem(count == 1 ? QStringLiteral("%1 (1 run)").arg(listedName(test))
                                      : QStringLiteral("%1 (%2 runs)").arg(listedName(test)).arg(count),
                           test);
        TestCombo->setItemData(TestCombo->count() - 1, test, Qt::ToolTipRole);
    }
    TestCombo->setCurrentIndex(TestCombo->findData(shownTest_));
    TestCombo->setEnabled(tests.size() > 1);

    RelativeToCombo->clear();
    RelativeToCombo->addItem(QStringLiteral("None"), QString());
    for (size_t r = 0; r < figures_.runs.size(); ++r)
        RelativeToCombo->addItem(figures_.runs[r].label, shownFiles_.value(qsizetype(r)));
    RelativeToCombo->setCurrentIndex(base_ + 1);
    RelativeToCombo->setEnabled(figures_.runs.size() > 1 || base_ >= 0);
    fillingControls_ = false;
}

void TCompareResults::BuildChart()
{
    const bool logScale = LogScaleCB->isChecked();
    const bool relative = base_ >= 0;
    auto* chart = new QChart;
    ChartTitle->setText(
        !figures_.runs.empty()
            ? relative ? QStringLiteral("%1: average time per step as a ratio to the chosen run's").arg(shownTest_)
                       : QStringLiteral("%1: average time per step").arg(shownTest_)
        : reading_ ? QStringLiteral("Reading the runs...")
                   : QStringLiteral("Tick the runs to compare"));
    // The title and the legend are widgets of their own, in sight while the chart scrolls and with the room
    // their texts need; the chart fills its view.
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(4, 8, 12, 4));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    auto* bars = new QBarSeries(chart);
    bars->setBarWidth(kBarShare);
    const double floor = !logScale ? 0.0 : relative ? kLogFloorRatio : kLogFloorMs;
    double top = 0, least = 0;
    std::vector<TChartLegend::TEntry> entries;
    for (size_t r = 0; r < figures_.runs.size(); ++r) {
        const TCompareRun& run = figures_.runs[r];
        auto* set = new QBarSet(run.label);
        const QBrush brush = runBrush(int(r));
        set->setBrush(brush);
        set->setPen(QPen(brush.color().darker(140), 1));
        for (size_t c = 0; c < run.steps.size(); ++c) {
            const std::optional<TStepStats>& s = run.steps[c];
            double v = 0, high = 0;
            if (relative) {
                if (ratios_[r][c])
                    v = high = chartMs(*ratios_[r][c], 0);
            } else if (s) {
                v = chartMs(s->averageMs, 0);
                high = chartMs(v + (s->count > 1 ? chartMs(s->stddevMs, 0) : 0), 0);
            }
            *set << std::max(v, floor);
            top = std::max(top, high);
            if (v > 0 && (least == 0 || v < least))
                least = v;
        }
        bars->append(set);
        entries.push_back(
            {int(r) == base_ ? QStringLiteral("%1 (1.00)").arg(run.label) : run.label, brush, runDetails(run)});
    }
    ChartLegend->SetEntries(std::move(entries));
    ChartLegend->setVisible(!figures_.runs.empty());
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis(chart);
    x->append(figures_.categories);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    const QString unit = relative ? QStringLiteral("ratio to the chosen run") : QStringLiteral("ms");
    if (logScale) {
        auto* y = new QLogValueAxis(chart);
        y->setBase(10);
        y->setLabelFormat(QStringLiteral("%g"));
        const double low = std::pow(10.0, std::floor(std::log10(least > 0 ? std::max(least, floor) : 1.0)));
        y->setRange(std::min(low, relative ? 0.1 : 1.0), std::pow(10.0, std::ceil(std::log10(std::max(top, 10.0)))));
        y->setTitleText(QStringLiteral("%1 (log scale)").arg(unit));
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(y);
        axisLow_ = y->min();
        axisHigh_ = y->max();
    } else {
        auto* y = new QValueAxis(chart);
        y->setRange(0, top > 0 ? top * 1.05 : 1);
        y->applyNiceNumbers();
        y->setLabelFormat(relative ? QStringLiteral("%.2f") : QStringLiteral("%g"));
        y->setTitleText(unit);
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(y);
        axisLow_ = y->min();
        axisHigh_ = y->max();
    }
    if (figures_.categories.size() > 8) {
        // Many groups (the 25 queries): upright labels in a smaller font, so every one shows whole.
        x->setLabelsAngle(-90);
        QFont small = x->labelsFont();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        x->setLabelsFont(small);
        x->setTruncateLabels(false);
    }
    connect(bars, &QBarSeries::hovered, this, [this](bool status, int index, QBarSet* set) {
        if (!status) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), BarToolTip(bars_->barSets().indexOf(set), index), ResultsChart);
    });

    // The spread over each bar whose step has several spans: one standard deviation each side of the bar. A
    // ratio has no spread of its own: while the bars are relative none is drawn, and a line stands at 1.00.
    errorBars_.clear();
    errorBarOf_.clear();
    oneLine_ = nullptr;
    for (int r = 0; r < int(figures_.runs.size()) && !relative; ++r)
        for (int c = 0; c < figures_.categories.size(); ++c) {
            const std::optional<TStepStats>& s = figures_.runs[size_t(r)].steps[size_t(c)];
            if (!s || s->count < 2)
                continue;
            auto* item = new QGraphicsPathItem(chart);
            // A thin dark line over the bar, which keeps its colour on both sides of it.
            QPen pen(QColor(20, 20, 20), 1);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::FlatCap);
            item->setPen(pen);
            item->setZValue(10);
            errorBars_.push_back(item);
            errorBarOf_.emplace_back(r, c);
        }
    if (relative) {
        oneLine_ = new QGraphicsPathItem(chart);
        oneLine_->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
        oneLine_->setZValue(10);
    }
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        FitChartWidth();
        PlaceErrorBars();
        AxisStrip->SetStripWidth(int(std::ceil(plot.left())) + 1);
        AxisStrip->Refresh();
    });

    QChart* old = ResultsChart->chart();
    chart_ = chart;
    bars_ = bars;
    ResultsChart->setChart(chart);
    delete old;
    FitChartWidth();
    PlaceErrorBars();
    AxisStrip->Refresh();
}

void TCompareResults::FitChartWidth()
{
    if (!chart_ || !bars_)
        return;
    const int groups = int(figures_.categories.size());
    const int n = int(figures_.runs.size());
    if (groups == 0 || n == 0) {
        ResultsChart->setMinimumWidth(0);
        return;
    }
    // The room of a step: its bars at their narrowest, or its label when that lies across.
    const auto* x = qobject_cast<QBarCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
    double label = 0;
    if (x) {
        const QFontMetrics fm(x->labelsFont());
        if (x->labelsAngle() != 0) {
            label = fm.height() * 1.4;
        } else {
            for (const QString& c : figures_.categories)
                label = std::max(label, double(fm.horizontalAdvance(c)) + 12);
        }
    }
    const double group = std::max(n * kLeastBarPx / kBarShare, label);
    // What the chart takes besides its plot (the vertical axis, its title, the margins) stays as it is
    // whatever the chart's width; before the first layout, a guess.
    const QRectF plot = chart_->plotArea();
    const double around = plot.width() > 0 ? chart_->size().width() - plot.width() : 110;
    const int need = int(std::ceil(around + groups * group));
    if (ResultsChart->minimumWidth() != need)
        ResultsChart->setMinimumWidth(need);
    // Few bars in a wide chart stay bars: no wider than kWidestBarPx each.
    if (plot.width() > 0) {
        const double share = std::min(kBarShare, kWidestBarPx * n / (plot.width() / groups));
        if (std::abs(bars_->barWidth() - share) > 1e-9)
            bars_->setBarWidth(share);
    }
}

void TCompareResults::PlaceErrorBars()
{
    if (!chart_ || !bars_)
        return;
    const double n = double(figures_.runs.size());
    const double width = bars_->barWidth();
    const bool logScale = LogScaleCB->isChecked();
    for (size_t i = 0; i < errorBars_.size(); ++i) {
        const auto [r, c] = errorBarOf_[i];
        const TStepStats& s = *figures_.runs[size_t(r)].steps[size_t(c)];
        const double x = c - width / 2 + (r + 0.5) * width / n;
        const double average = chartMs(s.averageMs, 0), spread = chartMs(s.stddevMs, 0);
        const double floorMs = logScale ? kLogFloorMs : 0.0;
        // Within the axis: a spread reaching past it is cut at its end.
        const double low = std::clamp(chartMs(average - spread, floorMs), axisLow_, axisHigh_);
        const double high = std::clamp(chartMs(average + spread, floorMs), axisLow_, axisHigh_);
        const QPointF bottom = chart_->mapToPosition(QPointF(x, low), bars_);
        const QPointF top = chart_->mapToPosition(QPointF(x, high), bars_);
        const QPointF side = chart_->mapToPosition(QPointF(x + width / n / 2, high), bars_);
        // The caps take half the bar's width: the bar shows on both sides of them.
        const double cap = std::max(1.5, std::abs(side.x() - top.x()) / 2);
        QPainterPath path;
        path.moveTo(bottom);
        path.lineTo(top);
        path.moveTo(top.x() - cap, top.y());
        path.lineTo(top.x() + cap, top.y());
        path.moveTo(bottom.x() - cap, bottom.y());
        path.lineTo(bottom.x() + cap, bottom.y());
        errorBars_[i]->setPath(path);
    }
    if (oneLine_ && axisLow_ <= 1 && 1 <= axisHigh_) {
        const QRectF plot = chart_->plotArea();
        const double y = chart_->mapToPosition(QPointF(0, 1), bars_).y();
        QPainterPath path;
        path.moveTo(plot.left(), y);
        path.lineTo(plot.right(), y);
        oneLine_->setPath(path);
    }
}

void TCompareResults::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitRunList();
    PlaceErrorBars();
}

QString TCompareResults::BarToolTip(int run, int category) const
{
    if (run < 0 || run >= int(figures_.runs.size()) || category < 0 || category >= figures_.categories.size())
        return QString();
    const TCompareRun& r = figures_.runs[size_t(run)];
    const QString& step = figures_.categories[category];
    const std::optional<TStepStats>& s = r.steps[size_t(category)];
    if (!s)
        return QStringLiteral("%1\n%2: not in this run").arg(r.label, step);
    if (base_ >= 0) {
        const TCompareRun& b = figures_.runs[size_t(base_)];
        const std::optional<TStepStats>& bs = b.steps[size_t(category)];
        if (!bs)
            return QStringLiteral("%1\n%2: %3 ms average, not in %4").arg(r.label, step, msText(s->averageMs), b.label);
        return QStringLiteral("%1\n%2: ratio %3 to %4\n%5 ms average against %6 ms")
            .arg(r.label, step, ratioText(*ratios_[size_t(run)][size_t(category)]), b.label, msText(s->averageMs),
                 msText(bs->averageMs));
    }
    return QStringLiteral("%1\n%2: %3 ms average\n%4 spans: median %5, p95 %6, p99 %7, min %8, max %9, "
                          "std. dev. %10 ms")
        .arg(r.label, step, msText(s->averageMs))
        .arg(s->count)
        .arg(msText(s->medianMs), msText(s->p95Ms), msText(s->p99Ms), msText(s->minMs), msText(s->maxMs),
             msText(s->stddevMs));
}

QString TCompareResults::AskFileName(const QString& title, const QString& ext, const QString& filter)
{
    TFileDialogRequest request;
    request.title = title;
    request.folder = folder_;
    request.fileName = QStringLiteral("Comparison%1").arg(ext);
    request.defaultExt = ext;
    request.filters = {filter};
    return dialogs_.SaveFile(this, request);
}

void TCompareResults::ShowFailure(const QString& text)
{
    dialogs_.MessageBox(this, TMsgType::Error, kCaption, text, mbOK, mbOK);
}

namespace {

constexpr int kTitleFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kTitleMargin = 8;

} // namespace

int TCompareResults::ExportTitleHeight(int width) const
{
    if (ChartTitle->text().isEmpty())
        return 0;
    const QRect room(0, 0, std::max(1, width - 2 * kTitleMargin), 1 << 20);
    return ChartTitle->fontMetrics().boundingRect(room, kTitleFlags, ChartTitle->text()).height() + 2 * kTitleMargin;
}

QSize TCompareResults::ExportSize() const
{
    const int width = ResultsChart->width();
    return QSize(width, ExportTitleHeight(width) + ResultsChart->height()
                            + (ChartLegend->isVisible() ? ChartLegend->heightForWidth(width) : 0));
}

void TCompareResults::RenderExport(QPainter& painter)
{
    const QSize size = ExportSize();
    const int title = ExportTitleHeight(size.width());
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.save();
    painter.setFont(ChartTitle->font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(kTitleMargin, kTitleMargin, size.width() - 2 * kTitleMargin, title), kTitleFlags,
                     ChartTitle->text());
    painter.restore();
    // The whole chart, also where the scroll area does not show it, and the legend laid out for its width.
    ResultsChart->QWidget::render(&painter, QPoint(0, title), QRegion(), QWidget::DrawChildren);
    if (ChartLegend->isVisible()) {
        painter.save();
        painter.translate(0, title + ResultsChart->height());
        ChartLegend->Paint(painter, size.width());
        painter.restore();
    }
}

void TCompareResults::ExportPng()
{
    const QString name = AskFileName(QStringLiteral("Export Chart as PNG"), QStringLiteral(".png"),
                                     QStringLiteral("PNG images (*.png)"));
    if (name.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    QImage image(ExportSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    QByteArray png;
    if (!image.isNull()) {
        QPainter painter(&image);
        RenderExport(painter);
        painter.end();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            png.clear();
    }
    WriteExport(name, png, QStringLiteral("The chart"));
}

void TCompareResults::ExportSvg()
{
    const QString name = AskFileName(QStringLiteral("Export Chart as SVG"), QStringLiteral(".svg"),
                                     QStringLiteral("SVG images (*.svg)"));
    if (name.isEmpty())
        return;
    QByteArray svgBytes;
    QBuffer buffer(&svgBytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // At the window's resolution, so that the texts take the room they take on the screen.
    svg.setResolution(logicalDpiX());
    svg.setSize(ExportSize());
    svg.setViewBox(QRect(QPoint(0, 0), ExportSize()));
    svg.setTitle(kCaption);
    QPainter painter;
    if (painter.begin(&svg)) {
        RenderExport(painter);
        painter.end();
    }
    WriteExport(name, svgBytes, QStringLiteral("The chart"));
}

void TCompareResults::ExportCsv()
{
    const QString name = AskFileName(QStringLiteral("Export Figures as CSV"), QStringLiteral(".csv"),
                                     QStringLiteral("CSV files (*.csv)"));
    if (name.isEmpty())
        return;
    WriteExport(name, CompareFiguresCsv(tickedFigures_).toUtf8(), QStringLiteral("The figures"));
}

void TCompareResults::WriteExport(const QString& fileName, const QByteArray& bytes, const QString& what)
{
    // Made whole in memory first: only a new file or a regular one is written, never a device or a pipe.
    QString error = bytes.isEmpty() ? QStringLiteral("nothing could be drawn") : QString();
    if (error.isEmpty() && WriteWholeFile(fileName, bytes, error))
        return;
    ShowFailure(QStringLiteral("%1 cannot be written to %2: %3.").arg(what, QDir::toNativeSeparators(fileName), error));
}

void TCompareResults::DeleteRun()
{
    // Only a run already read can be deleted: the lines after the runs are files still being read.
    QTreeWidgetItem* item = RunList->currentItem();
    const int index = item ? RunList->indexOfTopLevelItem(item) : -1;
    if (index < 0 || index >= int(runs_.size()))
        return;
    const TStoredRun& run = runs_[size_t(index)];
    // Only a run's own files are removed: a file that is not a run record is left for the user to look at.
    if (!run.readable) {
        dialogs_.MessageBox(
            this, TMsgType::Information, kCaption,
            QStringLiteral("%1 is not a run record and is left as it is.").arg(QDir::toNativeSeparators(run.fileName)),
            mbOK, mbOK);
        return;
    }
    const TRunRecord& r = run.record;
    const QString question =
        QStringLiteral("Delete the run of %1 on %2 of %3?\nIts files %4 and %5 are removed.")
            .arg(r.run.test, r.engine.engine, item->text(ColDate), QFileInfo(run.fileName).fileName(),
                 QFileInfo(RunCsvFileName(run.fileName)).fileName());
    if (dialogs_.MessageBox(this, TMsgType::Confirmation, kCaption, question, mbYes | mbNo, mbNo) != mbYes)
        return;
    QString error;
    if (!DeleteStoredRun(run, error)) {
        ShowFailure(QStringLiteral("The run cannot be deleted: %1").arg(error));
        RefreshRuns();
        return;
    }
    // The other runs are as they were read: the run leaves the list without the folder being read again.
    delete RunList->takeTopLevelItem(index);
    runs_.erase(runs_.begin() + index);
    FitRunList();
    RebuildChart();
}

void TMainForm::ac_TestsCompareResultsExecute()
{
    if (!CompareResultsWindow)
        CompareResultsWindow = new TCompareResults(Dialogs(), this);
    CompareResultsWindow->ShowRuns(LogFolder);
}

#include "CompareResults.moc"
