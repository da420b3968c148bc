#pragma once
// The list of the Compare Results window: the runs stored in a folder (date, engine, test, total time), the
// readable ones newest first, then the unreadable files by name, each readable run with a tick. The records
// are read on a thread of their own: the list shows every file at once, as "Reading...", and puts each run
// in its place as it is read. It keeps the ticks of the runs through a refresh and remembers the order in
// which they were ticked.
#include "results/StoredRuns.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>
#include <utility>
#include <vector>

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TStoredRunReader;

class TCompareRunList : public QObject {
    Q_OBJECT

public:
    enum Column { ColDate, ColEngine, ColTest, ColTotal, ColumnCount };

    // Makes the list as the first part of the splitter. The readings of the folder belong to the window.
    TCompareRunList(QWidget* window, QSplitter* split);

    QTreeWidget* View() const { return view_; }
    // The runs read so far, in the list's order; the files still being read follow them in the list.
    const std::vector<TStoredRun>& Runs() const { return runs_; }
    bool Reading() const { return reading_; }
    // While a refresh has yet to list runs that were ticked before it.
    bool AwaitsTickedRuns() const { return reading_ && !tickedFiles_.isEmpty(); }

    // Lists the folder's files at once and starts reading them; cancels a reading still going on.
    void Refresh(const QString& folder);
    // Drops what the reading still hands over; it ends after the file it is reading.
    void StopReading();
    // Stops every reading of the window, a cancelled one that has not ended yet too, and waits for them.
    void EndReadings();
    // Puts a run read from the folder in its place (in place of its "Reading..." line), ticked when it was
    // ticked before the refresh.
    void Add(TStoredRun run);
    // Takes the run out of the list (its files are gone) without reading the folder again.
    void Remove(int storedRun);
    void SetTicked(int storedRun, bool ticked);
    // The run of the current line, -1 when that is no run read.
    int CurrentRun() const;
    // The run's date as its line shows it.
    QString DateText(int storedRun) const;

    // The ticked runs and their files, in the list's order.
    std::vector<std::pair<const TRunRecord*, QString>> TickedRuns() const;
    // The test of the ticked run that was ticked last, none when no run has been ticked since the window
    // opened.
    std::optional<QString> LastTickedTest() const;

    // Gives the list the width its columns take, unless the user has moved the splitter.
    void Fit();

signals:
    // The runs listed or their ticks have changed.
    void Changed();
    // A run read has been put in the list; `ticked` when it is ticked.
    void RunAdded(bool ticked);
    // Every file of the folder has been read and its run listed.
    void RunsRead();

private:
    void ListFiles(const QStringList& files);
    void StartReading(const QStringList& files);
    void FillItem(QTreeWidgetItem* item, const TStoredRun& run, bool ticked) const;
    void Grey(QTreeWidgetItem* item) const;

    QWidget* window_;
    QSplitter* split_;
    QTreeWidget* view_;
    std::vector<TStoredRun> runs_;
    QSet<QString> tickedFiles_;         // files ticked before a refresh whose runs are not listed yet
    QPointer<TStoredRunReader> reader_; // the reading of the folder, while it goes on
    quint64 readingGeneration_ = 0;     // which reading the runs that arrive belong to
    bool reading_ = false;
    bool sizedByUser_ = false;          // the splitter was moved: the list keeps the width given to it
    QHash<QString, quint64> tickOrder_; // when each file's run was last ticked, by a count of ticks
    quint64 ticks_ = 0;
    bool filling_ = false;
};
