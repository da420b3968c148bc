/*
 * Keeps a tree of lines in step with a sorted vector of runs: line i below runs_.size() shows
 * runs_[i], and the lines after that are placeholders for files whose records have not arrived.
 * Refresh lists the files, then a reader thread sends each record by a queued signal to Add, which
 * replaces the placeholder with a line at the sorted position. A generation number, raised
 * whenever a reading starts or stops, tells late deliveries from current ones. Ticks outlive a
 * refresh through tickedFiles_ and tickOrder_, both keyed by file name.
 */
#include "window/compare/CompareRunList.h"

#include "window/compare/CompareTexts.h"
#include "window/compare/StoredRunReader.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <algorithm>

TCompareRunList::TCompareRunList(QWidget* window, QSplitter* split)
    : QObject(window), window_(window), split_(split), view_(new QTreeWidget(split))
{
    view_->setObjectName(QStringLiteral("RunList"));
    view_->setHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Engine"), QStringLiteral("Test"), QStringLiteral("Total time")});
    view_->setRootIsDecorated(false);
    view_->setAllColumnsShowFocus(true);
    view_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->header()->setStretchLastSection(false); // the list is as wide as its columns
    // itemChanged also fires when code sets a line's text, colour or flags, so filling_ mutes it
    // while lines are built. A tick changed through SetTicked does pass here and counts like a
    // click.
    connect(view_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != ColDate)
            return;
        // Numbers start at 1 and grow, so the later tick has the greater one. Unticking leaves the
        // old number, which does no harm because LastTickedTest also looks at the box.
        if (item->checkState(ColDate) == Qt::Checked)
            tickOrder_[item->data(ColDate, Qt::UserRole).toString()] = ++ticks_;
        emit Changed();
    });
    // setSizes, which Fit uses, does not emit splitterMoved, so only a dragged handle ends the
    // automatic width.
    connect(split_, &QSplitter::splitterMoved, this, [this] { sizedByUser_ = true; });
}

void TCompareRunList::Refresh(const QString& folder)
{
    // Done first, so that records of the old reading still queued for this thread are dropped
    // instead of landing among the new lines.
    StopReading();
    // The runs ticked now, and those ticked before a refresh that has not listed them yet, stay ticked.
    QSet<QString> ticked;
    for (int i = 0; i < view_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view_->topLevelItem(i);
        const QString file = item->data(ColDate, Qt::UserRole).toString();
        if (i < int(runs_.size()) ? item->checkState(ColDate) == Qt::Checked : tickedFiles_.contains(file))
            ticked.insert(file);
    }
    tickedFiles_ = ticked;

    const QStringList files = StoredRunFiles(folder);
    ListFiles(files);
    Fit();
    // No thread is started for an empty folder, so the end of the reading is announced here.
    if (files.isEmpty()) {
        emit Changed();
        emit RunsRead();
        return;
    }
    StartReading(files);
    emit Changed();
}

void TCompareRunList::ListFiles(const QStringList& files)
{
    filling_ = true;
    view_->clear();
    runs_.clear();
    for (const QString& file : files) {
        auto* item = new QTreeWidgetItem(view_);
        item->setData(ColDate, Qt::UserRole, file);
        item->setText(ColDate, QStringLiteral("Reading..."));
        item->setText(ColTest, ListedName(QFileInfo(file).fileName()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(ColDate, QDir::toNativeSeparators(file));
        Grey(item);
    }
    filling_ = false;
}

void TCompareRunList::StartReading(const QStringList& files)
{
    // The reading belongs to the window, which waits for it when it goes.
    auto* reader = new TStoredRunReader(files, window_);
    // The handlers compare this copy with the member: a second Refresh moves the member on, and
    // what the first reader still has queued no longer matches.
    const quint64 generation = ++readingGeneration_;
    connect(
        reader, &TStoredRunReader::RunRead, this,
        [this, generation](const std::shared_ptr<TStoredRun>& run) {
            // The reader has given up its own pointer by now, so the record is moved out instead
            // of copied.
            if (generation == readingGeneration_)
                Add(std::move(*run));
        },
        Qt::QueuedConnection);
    // Both signals are sent from the reading thread and queued to this object, so this one arrives
    // after the last RunRead, when the list is complete.
    connect(
        reader, &QThread::finished, this,
        [this, generation] {
            // A cancelled reader finishes too, and must not clear the state of the one that
            // replaced it.
            if (generation != readingGeneration_)
                return;
            reading_ = false;
            reader_ = nullptr;
            Fit();
            emit Changed(); // the chart's title no longer says it waits for the runs
            emit RunsRead();
        },
        Qt::QueuedConnection);
    // Not bound to the generation, so a cancelled reader is also freed once its thread has ended.
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader_ = reader;
    reading_ = true;
    reader->start(QThread::LowPriority);
}

// Does not wait for the thread. The cancelled reader remains a child of the window until it is
// deleted, which is how EndReadings can still find it.
void TCompareRunList::StopReading()
{
    ++readingGeneration_;
    if (reader_)
        reader_->Cancel();
    reader_ = nullptr;
    reading_ = false;
}

void TCompareRunList::EndReadings()
{
    StopReading();
    const QList<TStoredRunReader*> readers = window_->findChildren<TStoredRunReader*>(Qt::FindDirectChildrenOnly);
    // All are told to stop before the first is deleted: each destructor waits for its thread, and
    // this way the waits overlap instead of adding up.
    for (TStoredRunReader* reader : readers)
        reader->Cancel();
    qDeleteAll(readers);
}

void TCompareRunList::Add(TStoredRun run)
{
    const bool ticked = run.readable && tickedFiles_.contains(run.fileName);
    // The name goes even when the run proved unreadable, otherwise AwaitsTickedRuns would go on
    // waiting for a file that has already arrived.
    tickedFiles_.remove(run.fileName);
    filling_ = true;
    // Searches the placeholders only, from the end because a deletion shifts the lines after it.
    // This has to precede the insertion, while runs_.size() still marks where the placeholders
    // begin.
    for (int i = view_->topLevelItemCount() - 1; i >= int(runs_.size()); --i)
        if (view_->topLevelItem(i)->data(ColDate, Qt::UserRole).toString() == run.fileName)
            delete view_->takeTopLevelItem(i);
    // With runs of 9, 7 and 3 May listed newest first, one of 5 May gets index 2, in the tree and
    // in the vector alike.
    const auto place = std::upper_bound(runs_.begin(), runs_.end(), run, StoredRunBefore);
    const int index = int(place - runs_.begin());
    auto* item = new QTreeWidgetItem;
    FillItem(item, run, ticked);
    view_->insertTopLevelItem(index, item);
    // Comes last: the move empties the run that FillItem had to read, and the insertion
    // invalidates place.
    runs_.insert(place, std::move(run));
    filling_ = false;
    if (!reading_)
        Fit(); // a reading fits the list once, when it is done
    emit RunAdded(ticked);
}

void TCompareRunList::FillItem(QTreeWidgetItem* item, const TStoredRun& run, bool ticked) const
{
    item->setData(ColDate, Qt::UserRole, run.fileName);
    if (!run.readable) {
        // Listed so that the user sees it is there, never charted.
        item->setText(ColDate, QFileInfo(run.fileName).fileName());
        item->setText(ColTest, ListedName(QStringLiteral("Unreadable: %1").arg(run.error)));
        // The line gets no check state, so TickedRuns reads it as unticked and SetTicked passes it
        // over.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(ColTest, run.error);
        Grey(item);
        return;
    }
    const TRunRecord& r = run.record;
    item->setText(ColDate, r.run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    item->setText(ColEngine, QStringLiteral("%1 %2").arg(r.engine.engine, r.engine.version));
    item->setToolTip(ColEngine, r.engine.host.isEmpty()
                                    ? r.engine.connection
                                    : QStringLiteral("%1 %2").arg(r.engine.connection, r.engine.host));
    const QString test = r.run.completed ? r.run.test : QStringLiteral("%1 (interrupted)").arg(r.run.test);
    item->setText(ColTest, ListedName(test));
    // The texts differ only when ListedName has cut the name; a name shown whole needs no tool
    // tip.
    if (item->text(ColTest) != test)
        item->setToolTip(ColTest, test);
    item->setText(ColTotal, CompareTotalText(r.TotalMs()));
    item->setTextAlignment(ColTotal, Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A box is drawn only once a check state has been set, so an unticked run gets one explicitly.
    item->setCheckState(ColDate, ticked ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(ColDate, QDir::toNativeSeparators(run.fileName));
}

void TCompareRunList::Grey(QTreeWidgetItem* item) const
{
    for (int c = ColDate; c <= ColTotal; ++c)
        item->setForeground(c, window_->palette().brush(QPalette::Disabled, QPalette::Text));
}

// Needs a valid index into runs_, since line and record must go together. It emits nothing: the
// caller redraws the chart, as DeleteRun does.
void TCompareRunList::Remove(int storedRun)
{
    delete view_->takeTopLevelItem(storedRun);
    runs_.erase(runs_.begin() + storedRun);
}

void TCompareRunList::SetTicked(int storedRun, bool ticked)
{
    QTreeWidgetItem* item = view_->topLevelItem(storedRun);
    if (item && (item->flags() & Qt::ItemIsUserCheckable))
        item->setCheckState(ColDate, ticked ? Qt::Checked : Qt::Unchecked);
}

int TCompareRunList::CurrentRun() const
{
    // The lines after the runs are files still being read.
    QTreeWidgetItem* item = view_->currentItem();
    const int index = item ? view_->indexOfTopLevelItem(item) : -1;
    return index < int(runs_.size()) ? index : -1;
}

QString TCompareRunList::DateText(int storedRun) const { return view_->topLevelItem(storedRun)->text(ColDate); }

// The pointers reach into runs_ and hold only until Add, Remove or Refresh changes it.
std::vector<std::pair<const TRunRecord*, QString>> TCompareRunList::TickedRuns() const
{
    std::vector<std::pair<const TRunRecord*, QString>> ticked;
    for (int i = 0; i < view_->topLevelItemCount() && i < int(runs_.size()); ++i)
        if (view_->topLevelItem(i)->checkState(ColDate) == Qt::Checked)
            ticked.emplace_back(&runs_[size_t(i)].record, runs_[size_t(i)].fileName);
    return ticked;
}

std::optional<QString> TCompareRunList::LastTickedTest() const
{
    std::optional<QString> test;
    // A file never ticked by hand or by SetTicked has order 0 and cannot win. A run ticked again
    // by Add keeps its number from before the refresh. With ticked runs numbered 4 and 7 the
    // second is chosen; once it is unticked, the first.
    quint64 latest = 0;
    for (int i = 0; i < view_->topLevelItemCount() && i < int(runs_.size()); ++i) {
        const TStoredRun& run = runs_[size_t(i)];
        const quint64 order = tickOrder_.value(run.fileName);
        if (view_->topLevelItem(i)->checkState(ColDate) == Qt::Checked && order > latest) {
            latest = order;
            test = run.record.run.test;
        }
    }
    return test;
}

void TCompareRunList::Fit()
{
    if (sizedByUser_)
        return;
    // Every column as wide as its contents, with the list's frame and its scroll bar around them.
    int need = 2 * view_->frameWidth() + 2;
    // The cast reaches sizeHintForColumn, which is public in QAbstractItemView but protected in
    // QTreeView.
    for (int c = 0; c < ColumnCount; ++c)
        need += std::max(static_cast<const QAbstractItemView*>(view_)->sizeHintForColumn(c),
                         view_->header()->sectionSizeHint(c));
    if (view_->topLevelItemCount() > 0
        && view_->sizeHintForRow(0) * view_->topLevelItemCount() > view_->viewport()->height())
        need += view_->verticalScrollBar()->sizeHint().width();
    // The chart keeps at least the room of its controls and of a legend entry.
    const int total = split_->width() - split_->handleWidth();
    const int chartLeast = std::max(split_->widget(1)->minimumSizeHint().width(), 420);
    // With a total of 1000, a chart minimum of 420 and a need of 700, the list gets 580. With a
    // total of 500 only 80 would be left, so the floor of 120 wins over the chart's minimum.
    const int list = std::max(120, std::min(need, total - chartLeast));
    if (total > 0 && split_->sizes().value(0) != list)
        split_->setSizes({list, total - list});
}
