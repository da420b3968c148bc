#include "ui/CompareResults.h"

#include "core/MainForm.h"
#include "results/Csv.h"
#include "results/RunRecordJson.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "ui/Dialogs.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QGraphicsPathItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLogValueAxis>
#include <QPainter>
#include <QPushButton>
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
// The least height a bar has on the log scale, where nothing can be 0 ms.
constexpr double kLogFloorMs = 0.1;
// The greatest figure the chart draws, some thirty years: a record may hold figures no run can take (up to
// the largest double, or no number at all), and an axis, a bar or a spread line beyond this height is drawn
// at it, so that no figure on the chart is ever infinite or undefined.
constexpr double kChartCeilingMs = 1e12;
enum Column { ColDate, ColEngine, ColTest, ColTotal };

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
    resize(1000, 600);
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
    bar->addSpacing(16);
    LogScaleCB = new QCheckBox(QStringLiteral("&Log scale"), this);
    LogScaleCB->setObjectName(QStringLiteral("LogScaleCB"));
    connect(LogScaleCB, &QCheckBox::toggled, this, &TCompareResults::RebuildChart);
    bar->addWidget(LogScaleCB);
    bar->addStretch();
    button(ExportPngBtn, "ExportPngBtn", QStringLiteral("Export &PNG..."), &TCompareResults::ExportPng);
    button(ExportSvgBtn, "ExportSvgBtn", QStringLiteral("Export &SVG..."), &TCompareResults::ExportSvg);
    button(ExportCsvBtn, "ExportCsvBtn", QStringLiteral("Export &CSV..."), &TCompareResults::ExportCsv);
    top->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    RunList = new QTreeWidget(split);
    RunList->setObjectName(QStringLiteral("RunList"));
    RunList->setHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Engine"), QStringLiteral("Test"), QStringLiteral("Total time")});
    RunList->setRootIsDecorated(false);
    RunList->setAllColumnsShowFocus(true);
    RunList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(RunList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (!filling_ && column == ColDate)
            RebuildChart();
    });
    ResultsChart = new QChartView(split);
    ResultsChart->setObjectName(QStringLiteral("ResultsChart"));
    ResultsChart->setRenderHint(QPainter::Antialiasing);
    split->addWidget(RunList);
    split->addWidget(ResultsChart);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({430, 570});
    top->addWidget(split, 1);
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
        item->setText(ColTest, QFileInfo(file).fileName());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(ColDate, QDir::toNativeSeparators(file));
        for (int c = ColDate; c <= ColTotal; ++c)
            item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    filling_ = false;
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
            if (figures_.runs.empty())
                RebuildChart(); // its title no longer says it waits for the runs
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
    // The figures point at the runs, which have moved.
    if (ticked || !figures_.runs.empty())
        RebuildChart();
}

void TCompareResults::FillItem(QTreeWidgetItem* item, const TStoredRun& run, bool ticked)
{
    item->setData(ColDate, Qt::UserRole, run.fileName);
    if (run.readable) {
        const TRunRecord& r = run.record;
        item->setText(ColDate, r.run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        item->setText(ColEngine, QStringLiteral("%1 %2").arg(r.engine.engine, r.engine.version));
        item->setText(ColTest, r.run.completed ? r.run.test : QStringLiteral("%1 (interrupted)").arg(r.run.test));
        item->setText(ColTotal, totalText(r.TotalMs()));
        item->setTextAlignment(ColTotal, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ColDate, ticked ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(ColDate, QDir::toNativeSeparators(run.fileName));
    } else {
        // Listed so that the user sees it is there, never charted.
        item->setText(ColDate, QFileInfo(run.fileName).fileName());
        item->setText(ColTest, QStringLiteral("Unreadable: %1").arg(run.error));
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

void TCompareResults::RebuildChart()
{
    std::vector<const TRunRecord*> ticked;
    for (int i = 0; i < RunList->topLevelItemCount() && i < int(runs_.size()); ++i)
        if (RunList->topLevelItem(i)->checkState(ColDate) == Qt::Checked)
            ticked.push_back(&runs_[size_t(i)].record);
    // The bars of a group stand in the order the runs were made.
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const TRunRecord* a, const TRunRecord* b) { return a->run.start < b->run.start; });
    figures_ = CompareFigures(ticked);
    const bool logScale = LogScaleCB->isChecked();

    auto* chart = new QChart;
    chart->setTitle(!ticked.empty() ? QStringLiteral("Average time per step")
                    : reading_      ? QStringLiteral("Reading the runs...")
                                    : QStringLiteral("Tick the runs to compare"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    QFont small = chart->legend()->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    chart->legend()->setFont(small);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* bars = new QBarSeries(chart);
    const double floorMs = logScale ? kLogFloorMs : 0.0;
    double top = 0, least = 0;
    for (const TCompareRun& run : figures_.runs) {
        auto* set = new QBarSet(run.label);
        for (const std::optional<TStepStats>& s : run.steps) {
            const double v = s ? chartMs(s->averageMs, 0) : 0;
            *set << std::max(v, floorMs);
            if (s) {
                top = std::max(top, chartMs(v + (s->count > 1 ? chartMs(s->stddevMs, 0) : 0), 0));
                if (v > 0 && (least == 0 || v < least))
                    least = v;
            }
        }
        bars->append(set);
    }
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis(chart);
    x->append(figures_.categories);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    if (logScale) {
        auto* y = new QLogValueAxis(chart);
        y->setBase(10);
        y->setLabelFormat(QStringLiteral("%g"));
        const double low = std::pow(10.0, std::floor(std::log10(least > 0 ? std::max(least, kLogFloorMs) : 1.0)));
        y->setRange(std::min(low, 1.0), std::pow(10.0, std::ceil(std::log10(std::max(top, 10.0)))));
        y->setTitleText(QStringLiteral("ms (log scale)"));
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(y);
        axisLow_ = y->min();
        axisHigh_ = y->max();
    } else {
        auto* y = new QValueAxis(chart);
        y->setRange(0, top > 0 ? top * 1.05 : 1);
        y->applyNiceNumbers();
        y->setLabelFormat(QStringLiteral("%g"));
        y->setTitleText(QStringLiteral("ms"));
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

    // The spread over each bar whose step has several spans: one standard deviation each side of the bar.
    errorBars_.clear();
    errorBarOf_.clear();
    for (int r = 0; r < int(figures_.runs.size()); ++r)
        for (int c = 0; c < figures_.categories.size(); ++c) {
            const std::optional<TStepStats>& s = figures_.runs[size_t(r)].steps[size_t(c)];
            if (!s || s->count < 2)
                continue;
            auto* item = new QGraphicsPathItem(chart);
            item->setPen(QPen(Qt::black, 1.2));
            item->setZValue(10);
            errorBars_.push_back(item);
            errorBarOf_.emplace_back(r, c);
        }
    connect(chart, &QChart::plotAreaChanged, this, &TCompareResults::PlaceErrorBars);

    QChart* old = ResultsChart->chart();
    chart_ = chart;
    bars_ = bars;
    ResultsChart->setChart(chart);
    delete old;
    PlaceErrorBars();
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
        const double cap = std::max(2.0, std::abs(side.x() - top.x()) / 3);
        QPainterPath path;
        path.moveTo(bottom);
        path.lineTo(top);
        path.moveTo(top.x() - cap, top.y());
        path.lineTo(top.x() + cap, top.y());
        path.moveTo(bottom.x() - cap, bottom.y());
        path.lineTo(bottom.x() + cap, bottom.y());
        errorBars_[i]->setPath(path);
    }
}

void TCompareResults::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceErrorBars();
}

QString TCompareResults::BarToolTip(int run, int category) const
{
    if (run < 0 || run >= int(figures_.runs.size()) || category < 0 || category >= figures_.categories.size())
        return QString();
    const TCompareRun& r = figures_.runs[size_t(run)];
    const std::optional<TStepStats>& s = r.steps[size_t(category)];
    if (!s)
        return QStringLiteral("%1\n%2: not in this run").arg(r.label, figures_.categories[category]);
    return QStringLiteral("%1\n%2: %3 ms average\n%4 spans: median %5, p95 %6, p99 %7, min %8, max %9, "
                          "std. dev. %10 ms")
        .arg(r.label, figures_.categories[category], msText(s->averageMs))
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

void TCompareResults::ExportPng()
{
    const QString name = AskFileName(QStringLiteral("Export Chart as PNG"), QStringLiteral(".png"),
                                     QStringLiteral("PNG images (*.png)"));
    if (name.isEmpty())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!ResultsChart->grab().save(&buffer, "PNG"))
        png.clear();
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
    svg.setSize(ResultsChart->size());
    svg.setViewBox(QRect(QPoint(0, 0), ResultsChart->size()));
    svg.setTitle(kCaption);
    QPainter painter;
    if (painter.begin(&svg)) {
        ResultsChart->render(&painter);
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
    WriteExport(name, CompareFiguresCsv(figures_).toUtf8(), QStringLiteral("The figures"));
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
    RebuildChart();
}

void TMainForm::ac_TestsCompareResultsExecute()
{
    if (!CompareResultsWindow)
        CompareResultsWindow = new TCompareResults(Dialogs(), this);
    CompareResultsWindow->ShowRuns(LogFolder);
}

#include "CompareResults.moc"
