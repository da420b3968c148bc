#pragma once
// The data grids: a table model over the dataset of a data source, showing the dataset's buffered records
// and writing cell edits through the dataset's live-edit path, and the binding that keeps a table view's
// current row and the dataset's current record in step.
#include "db/DataSource.h"
#include "rtl/Exceptions.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <memory>

class QTableView;
class TDataSet;

// Where the grids and the navigator send the errors of the dataset's operations (a refused post, a failed
// delete). The window shows them in its standard error box. Without a handler they go to the log.
using TGridErrorHandler = std::function<void(const Exception&)>;

// Runs a dataset operation from a control: an error goes to the handler (the silent abort to nobody).
// True when the operation ran through.
bool RunGridOperation(const TGridErrorHandler& onError, const std::function<void()>& operation);

// One listener of a data source. A source has a single change callback; each link chains to the callback
// it finds there, so that the grids, the navigator and the window can all listen to the same source. A link
// that is detached or destroyed is skipped from then on; a source that goes away is noticed.
class TDataLink {
  public:
    explicit TDataLink(std::function<void(TDataEvent)> handler);
    ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void Attach(TDataSource* source); // detaches from the source before
    void Detach();
    TDataSource* Source() const { return source_; }
    TDataSet* DataSet() const;

  private:
    struct Hook;
    std::function<void(TDataEvent)> handler_;
    std::shared_ptr<Hook> hook_;
    TDataSource* source_ = nullptr;
};

class TDataGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit TDataGridModel(QObject* parent = nullptr);
    ~TDataGridModel() override;

    // The source whose dataset the grid shows; the grid follows the source to another dataset.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return link_.Source(); }
    TDataSet* DataSet() const { return link_.DataSet(); }

    // Cells can be edited (the window's "Edit in grid"), when the dataset is live as well.
    void SetEditing(bool editing);
    bool Editing() const { return editing_; }

    TGridErrorHandler OnError;

    // The row of the dataset's current record (the new record's row while inserting); -1 when there is none.
    int CurrentRow() const;
    // Makes a row current: a pending edit or insert is posted first. False when that is refused (the
    // error went to OnError and the record stays as it was for correction).
    bool MoveTo(int row);
    // Puts the row's record into edit, as typing into one of its cells does (the grid stays as it is).
    bool EditRecord(int row);
    // Posts a pending edit or insert; false when refused.
    bool Post();
    // Drops a pending edit or insert.
    void Cancel();
    // A new record before the current one, in insert state (the navigator's insert).
    bool InsertRow();
    // Deletes the current record (an unposted new record is dropped).
    bool DeleteRow();
    // Cells of the record being inserted were given values through the grid.
    bool InsertModified() const { return insertModified_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // After every change of the dataset that may have moved its current record.
    void currentRecordChanged();

  private:
    void dataSetEvent(TDataEvent event);
    void resetAll();
    int insertRowIndex() const; // the new record's row while inserting, else -1
    QVariant value(int row, int col) const;
    QVariant toFieldValue(int col, const QVariant& entered) const;
    bool isEditingRecord() const;

    TDataLink link_;
    bool editing_ = false;
    bool quietEdit_ = false;
    bool insertModified_ = false;
    int indicatorRow_ = -1;
};

// Binds a table view to a grid model: the view shows the model, its current row follows the dataset's
// current record and moving the view's current row moves the record (posting a pending edit first; a
// refused post keeps the view on the record being edited). Enter posts, Escape cancels a pending edit,
// Ctrl+Delete deletes the current record while editing is on, and leaving the grid drops a new record
// that was given no values. Owned by the view.
class TGridBinding : public QObject {
    Q_OBJECT

  public:
    TGridBinding(QTableView* view, TDataGridModel* model);

    // Editing on: cells can be edited and single cells are selected; off: whole rows are selected.
    void SetEditing(bool editing);
    // Asked before Ctrl+Delete deletes a record; unset, no question is asked.
    std::function<bool()> ConfirmDelete;

    TDataGridModel* Model() const { return model_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void viewRowChanged(const QModelIndex& current);
    void followDataSet();
    void focusChanged(QWidget* old, QWidget* now);

    QPointer<QTableView> view_;
    QPointer<TDataGridModel> model_;
    bool syncing_ = false;
    int column_ = 0;
};

// Closes a cell editor open in the grid (on the source) that has the focus, its value written into the record
// first when commit is set. The navigator does this before it acts: its buttons leave the focus in the grid.
void CommitGridEditor(TDataSource* source, bool commit);

// The grid of a page: the model on the source, bound to the view. The view owns both.
TGridBinding* BindGrid(QTableView* view, TDataSource* source, const TGridErrorHandler& onError);
