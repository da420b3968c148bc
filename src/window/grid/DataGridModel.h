#pragma once
// The table model of the data grids: it shows the buffered records of the dataset of a data source and
// writes cell edits through the dataset's live-edit path.
#include "db/DataSource.h"
#include "window/grid/GridOperation.h"

#include <QAbstractTableModel>

class TDataSet;

class TDataGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDataGridModel(QObject* parent = nullptr);
    ~TDataGridModel() override;

    // The source whose dataset the grid shows; the grid follows the source to another dataset.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return listener_.Source(); }
    TDataSet* DataSet() const { return listener_.DataSet(); }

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

    TDataListener listener_;
    bool editing_ = false;
    bool quietEdit_ = false;
    bool insertModified_ = false;
    int indicatorRow_ = -1;
    bool shownEmpty_ = true; // no rows and no columns since the last reset
};
