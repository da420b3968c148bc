#pragma once
// The dataset every engine's query component is: SQL text with named parameters, prepare, open into a
// compact buffer, execute, forward and random navigation, fields by index, and live edits written back
// to the table by its key.
#include "db/Driver.h"
#include "db/Field.h"
#include "db/LiveResult.h"
#include "db/Params.h"
#include "db/RowBuffer.h"
#include "rtl/Component.h"
#include "rtl/Strings.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TCustomDatabase;
class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner = nullptr);
    ~TDataSet() override;

    // The statement text. Changing it closes and unprepares the dataset and rebuilds Params.
    QString SQLText() const { return parsed_.text; } // the lines joined once, when the text was set
    void SetSQLText(const QString& text);
    // The same for a text in the form SQLText keeps (every line ended by CR LF, as TStrings::Text and
    // TScriptLines give them): taken as it is, its line ends not looked for again.
    void SetJoinedSQLText(const QString& joined);
    const TStrings& SQL() const; // the text's lines, split when they are first asked for

    TParams Params;
    bool RequestLive = false;
    std::function<void(TDataSet*)> AfterOpen;
    std::function<void(TDataSet*)> AfterClose;

    void Prepare();
    void UnPrepare();
    bool Prepared() const { return prepared_; }

    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    // Without countRows the engine is not asked how many records the statement touched (RowsAffected
    // then gives 0): for a caller that counts its records itself, as some engines answer with a round of
    // their own.
    void ExecSQL(bool countRows = true);
    // Runs the query as Open would and ends it at once without reading its rows: raises what opening it
    // would raise (a table that does not exist), costs nothing for the size of the result.
    void OpenWithoutRows();
    // Runs the query as Open would and counts its records without keeping them: what Open and RecordCount
    // give, without the memory of the whole result. The dataset is left closed.
    int CountRecords();
    int RowsAffected() const;

    int RecordCount() const { return rows_.rowCount(); }
    int RecNo() const { return cursor_; } // 0-based index of the current record
    void SetRecNo(int index);
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }

    int FieldCount() const { return int(fields_.size()); }
    TField* Fields(int i) { return fields_.at(size_t(i)).get(); }
    TField* FindField(const QString& name);
    TField* FieldByName(const QString& name);
    const std::vector<db::Column>& Columns() const { return columns_; }

    // Live results.
    bool CanModify() const { return RequestLive && live_; }
    // The column can be written: the result is live and the engine names the table column it shows (an
    // expression cannot be written).
    bool FieldWritable(int col) const
    {
        return CanModify() && col >= 0 && size_t(col) < writeNames_.size() && !writeNames_[size_t(col)].isEmpty();
    }
    TDataSetState State() const { return state_; }
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // Bound controls are told nothing while controls are disabled.
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Read access for views: the value of any buffered record.
    QVariant CellValue(int row, int col) const;
    size_t BufferMemory() const { return rows_.memoryUsed(); }

    // The database this dataset works on; resolved by the engine's query component.
    virtual TCustomDatabase& Database() = 0;
    // Whose rules tell text in quotes, comments and bodies from the places of parameters.
    virtual db::SqlDialect Dialect() const { return db::SqlDialect::Standard; }

protected:
    // Runs before every statement reaches the engine (a component may connect again here).
    virtual void BeforeStatement() {}

private:
    friend class TField;
    friend class TCustomDatabase;
    friend class TDataSource;

    QVariant fieldValue(int col) const // read for every field of every record walked: the usual case inline
    {
        if (state_ == dsBrowse && !rows_.empty())
            return rows_.value(cursor_, col);
        return otherFieldValue(col);
    }
    QVariant otherFieldValue(int col) const;
    // The value of the record being edited that a field's setter writes; col is a field's index, so always
    // in range.
    db::Value& editValue(int col)
    {
        if (state_ != dsEdit && state_ != dsInsert)
            raiseNotEditing();
        if (writeNames_[size_t(col)].isEmpty())
            raiseReadOnly(col);
        editAssigned_[size_t(col)] = 1;
        return editValues_[size_t(col)];
    }
    [[noreturn]] void raiseNotEditing() const;
    [[noreturn]] void raiseReadOnly(int col) const;
    void checkEditValues();
    void ensureStatement();
    void bindParams(db::Statement& st);
    // When a single run asks the engine for its record count: at once, when RowsAffected reads it (a
    // prepared statement; an unprepared one counts at once), or never.
    enum class RunCount { Now, WhenRead, Never };
    int64_t runOnce(RunCount count = RunCount::Now);
    // Also called by the database before it drops its connection (and the spare with it). With keepSpare,
    // a statement the driver can recycle is kept as the spare for the next text.
    void releaseStatement(bool keepSpare = false);
    void buildFields();
    void resolveLive(db::Connection& conn);
    void checkLive() const;
    void notify(int event);
    void setCursor(int row);
    std::vector<QVariant> keyValues(int row) const;
    QString keyFilter(int firstParam) const;
    // The next key drawn ahead from the key column's generator, when the engine lets the dataset draw
    // them; it is used up once the insert succeeds.
    bool drawKey(db::Connection& conn, int64_t& key);
    void forgetSpareKeys();

    mutable TStrings sql_;
    mutable bool sqlSplit_ = true; // sql_ holds the lines of parsed_.text
    db::ParsedSql parsed_;
    std::unique_ptr<db::Statement> statement_;
    // The object of a statement given back after a single run, holding nothing on the engine, to take the
    // next text on the same database without being made again.
    std::unique_ptr<db::Statement> spare_;
    TCustomDatabase* boundTo_ = nullptr;
    bool prepared_ = false; // prepared by Prepare (not just for one open or execute)
    mutable int64_t rowsAffected_ = 0;
    // The count of an ExecSQL of a prepared statement is asked of the engine only when it is read: some
    // engines answer it with a round of their own, and a batch of inserts never reads it.
    mutable bool affectedPending_ = false;

    TDataSetState state_ = dsInactive;
    std::vector<db::Column> columns_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<int> checkedColumns_;          // the columns whose new values are checked against their type
    const db::Statement* fieldsFor_ = nullptr; // the statement the fields were built for
    db::RowBuffer rows_;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;

    // Live result: known once per prepared statement.
    bool liveResolved_ = false;
    bool live_ = false;
    QString liveTable_;
    std::vector<int> keyColumns_;
    bool keyIsRowId_ = false;
    QString liveBaseTable_; // the table's name without quotes
    QString liveKeyColumn_; // the key column, when the key has one column
    // Per column, its table column quoted for statements; empty for a column that cannot be written.
    std::vector<QString> writeNames_;
    // Keys drawn ahead for appended records; known per open.
    bool keyGeneratorKnown_ = false;
    QString keyGenerator_;
    std::vector<int64_t> spareKeys_;
    size_t spareKeyAt_ = 0;
    int keyBlock_ = 1;
    std::vector<db::Value> editValues_;
    std::vector<unsigned char> editAssigned_; // 1 where the edit set the column, 2 for a key drawn ahead
    std::map<std::vector<unsigned char>, std::unique_ptr<db::Statement>> insertStatements_;
    std::unique_ptr<db::Statement>* lastInsert_ = nullptr; // the one used last, and its assigned columns
    std::vector<unsigned char> lastInsertKey_;

    int disableCount_ = 0;
    std::vector<TDataSource*> sources_;
};

// Read for every field of every record walked: the usual case without a call of its own.
inline QVariant TField::AsVariant() const
{
    if (DataType != db::FieldType::DateTime)
        return dataSet_->fieldValue(Index);
    return dateTimeVariant();
}

// Set for every text field of every record a run adds.
inline void TField::SetAsString(const QString& v) { dataSet_->editValue(Index).setText(v); }
