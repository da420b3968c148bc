#include "db/DataSet.h"

#include "db/ColumnValue.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Values.h"

#include <algorithm>

namespace {

// Collects the values a statement returns for one row (the key of an inserted record).
class ValueSink final : public db::RowSink {
public:
    std::vector<QVariant> values;
    void beginRow() override { values.clear(); }
    void putNull() override { values.emplace_back(); }
    void putInt(int64_t v) override { values.emplace_back(qlonglong(v)); }
    void putFloat(double v) override { values.emplace_back(v); }
    void putText(const char* s, size_t n) override { values.emplace_back(QString::fromUtf8(s, qsizetype(n))); }
    void putBlob(const char* s, size_t n) override { values.emplace_back(QByteArray(s, qsizetype(n))); }
    void putDateTime(int64_t jd, int ms) override
    {
        values.emplace_back(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms)));
    }
    void endRow() override {}
};

// Stops at the first character that is not white space (a statement runs once per record in some tests).
bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet()
{
    for (TDataSource* s : sources_)
        s->dataSet_ = nullptr;
    insertStatements_.clear();
    lastInsert_ = nullptr;
    statement_.reset();
    spare_.reset();
    if (boundTo_)
        boundTo_->detach(this);
}

void TDataSet::SetSQLText(const QString& text) { SetJoinedSQLText(TStrings::JoinedText(text)); }

void TDataSet::SetJoinedSQLText(const QString& joined)
{
    Close();
    UnPrepare();
    // A statement is set once per line of a script: its lines are split again only when asked for. An
    // empty text is the empty text joining no lines gives.
    parsed_ = db::parseSql(joined.isEmpty() ? TStrings::JoinedText(joined) : joined, Dialect());
    sql_.Clear();
    sqlSplit_ = false;
    Params.Reset(parsed_.names);
}

const TStrings& TDataSet::SQL() const
{
    if (!sqlSplit_) {
        sql_.SetText(parsed_.text);
        sqlSplit_ = true;
    }
    return sql_;
}

// ---- statements ----

void TDataSet::ensureStatement()
{
    BeforeStatement();
    TCustomDatabase& database = Database();
    db::Connection& conn = database.Connection();
    if (statement_ && boundTo_ == &database)
        return;
    statement_.reset();
    if (boundTo_ != &database) {
        spare_.reset();
        if (boundTo_)
            boundTo_->detach(this);
        boundTo_ = &database;
        database.attach(this);
    }
    if (spare_ && spare_->retext(parsed_)) {
        statement_ = std::move(spare_);
    } else {
        spare_.reset();
        statement_ = conn.prepare(parsed_);
    }
    liveResolved_ = false;
}

void TDataSet::releaseStatement(bool keepSpare)
{
    if (affectedPending_ && statement_) {
        try {
            (void)RowsAffected();
        } catch (const EDatabaseError&) { // the statement went with its connection
            rowsAffected_ = 0;
        }
    }
    affectedPending_ = false;
    fieldsFor_ = nullptr;
    insertStatements_.clear();
    lastInsert_ = nullptr;
    if (!keepSpare)
        spare_.reset();
    if (keepSpare && statement_ && statement_->recycle())
        spare_ = std::move(statement_);
    statement_.reset();
    prepared_ = false;
    liveResolved_ = false;
}

void TDataSet::bindParams(db::Statement& st)
{
    for (int i = 0; i < Params.Count(); ++i)
        st.bind(i, Params.Items(i).value());
}

void TDataSet::Prepare()
{
    if (prepared_ && statement_)
        return;
    ensureStatement();
    prepared_ = true;
}

void TDataSet::UnPrepare()
{
    Close();
    releaseStatement(true);
    rows_.clear();
}

// Runs the statement once without reading a result and returns its rows affected; an unprepared
// statement is given back afterwards, also when it fails. A count never asked for is 0, which spares an
// engine that counts on request a round of its own.
int64_t TDataSet::runOnce(RunCount count)
{
    ensureStatement();
    db::Statement& st = *statement_;
    int64_t affected = 0;
    affectedPending_ = false;
    try {
        bindParams(st);
        st.execute();
        if (count == RunCount::Never)
            affected = 0;
        else if (count == RunCount::WhenRead && prepared_)
            affectedPending_ = true;
        else
            affected = st.rowsAffected();
        st.reset();
    } catch (...) {
        st.reset();
        if (!prepared_)
            releaseStatement(true);
        throw;
    }
    if (!prepared_)
        releaseStatement(true);
    return affected;
}

void TDataSet::ExecSQL(bool countRows)
{
    if (isBlank(parsed_.text)) { // nothing to run
        affectedPending_ = false;
        rowsAffected_ = 0;
        return;
    }
    rowsAffected_ = runOnce(countRows ? RunCount::WhenRead : RunCount::Never);
}

int TDataSet::RowsAffected() const
{
    if (affectedPending_) {
        affectedPending_ = false;
        rowsAffected_ = statement_ ? statement_->rowsAffected() : 0;
    }
    return int(rowsAffected_);
}

void TDataSet::OpenWithoutRows()
{
    Close();
    runOnce();
}

int TDataSet::CountRecords()
{
    Close();
    ensureStatement();
    db::Statement& st = *statement_;
    db::RowCounter counter;
    try {
        bindParams(st);
        st.execute();
        while (st.fetch(counter)) {
        }
        st.reset();
    } catch (...) {
        st.reset();
        if (!prepared_)
            releaseStatement();
        throw;
    }
    if (!prepared_)
        releaseStatement();
    return int(counter.rows);
}

// ---- open and close ----

void TDataSet::Open()
{
    if (Active())
        return;
    ensureStatement();
    db::Statement& st = *statement_;
    try {
        bindParams(st);
        st.execute();
        if (fieldsFor_ != &st) {
            columns_ = st.columns();
            buildFields();
            fieldsFor_ = &st;
            live_ = false; // what can be written is known anew for these columns
            writeNames_.clear();
        }
        rows_.clear(true); // a result read again fills about the memory the last one took
        rows_.setColumnCount(int(columns_.size()));
        while (st.fetch(rows_)) {
        }
        rows_.fit();
        affectedPending_ = false;
        rowsAffected_ = st.rowsAffected();
        st.reset();
        if (RequestLive && !liveResolved_)
            resolveLive(Database().Connection());
    } catch (...) {
        st.reset();
        rows_.clear();
        if (!prepared_)
            releaseStatement();
        throw;
    }
    state_ = dsBrowse;
    setCursor(0);
    notify(int(TDataEvent::ActiveChanged));
    if (AfterOpen)
        AfterOpen(this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    state_ = dsInactive;
    // A prepared statement keeps the memory of its result for its next open.
    rows_.clear(prepared_);
    editValues_.clear();
    // Keys drawn and not used are given up: the table may be gone before the next open.
    forgetSpareKeys();
    cursor_ = 0;
    eof_ = bof_ = true;
    if (!prepared_)
        releaseStatement();
    notify(int(TDataEvent::ActiveChanged));
    if (AfterClose)
        AfterClose(this);
}

void TDataSet::buildFields()
{
    fields_.clear();
    checkedColumns_.clear();
    for (int i = 0; i < int(columns_.size()); ++i) {
        fields_.push_back(std::make_unique<TField>(this, i, columns_[size_t(i)]));
        // Text, binary and unknown columns take any value as it is.
        const db::FieldType type = columns_[size_t(i)].type;
        if (type != db::FieldType::Text && type != db::FieldType::Blob && type != db::FieldType::Unknown)
            checkedColumns_.push_back(i);
    }
}

TField* TDataSet::FindField(const QString& name)
{
    for (auto& f : fields_)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name)
{
    if (TField* f = FindField(name))
        return f;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name, name));
}

// ---- navigation ----

void TDataSet::setCursor(int row)
{
    const int n = rows_.rowCount();
    cursor_ = std::max(0, std::min(row, n - 1));
    eof_ = n == 0;
    bof_ = true;
}

void TDataSet::SetRecNo(int index)
{
    if (state_ == dsEdit || state_ == dsInsert)
        Post();
    setCursor(index);
    eof_ = rows_.rowCount() == 0;
    bof_ = cursor_ == 0;
    notify(int(TDataEvent::Scrolled));
}

void TDataSet::First() { SetRecNo(0); }
void TDataSet::Last()
{
    if (state_ == dsEdit || state_ == dsInsert)
        Post();
    setCursor(rows_.rowCount() - 1);
    bof_ = cursor_ == 0;
    eof_ = true;
    notify(int(TDataEvent::Scrolled));
}

void TDataSet::Next()
{
    if (state_ == dsEdit || state_ == dsInsert) // a pending change belongs to the record it was made on
        Post();
    if (cursor_ + 1 < rows_.rowCount()) {
        ++cursor_;
        bof_ = false;
    } else {
        eof_ = true;
    }
    if (disableCount_ == 0 && !sources_.empty())
        notify(int(TDataEvent::Scrolled));
}

void TDataSet::Prior()
{
    if (state_ == dsEdit || state_ == dsInsert)
        Post();
    if (cursor_ > 0) {
        --cursor_;
        eof_ = false;
    } else {
        bof_ = true;
    }
    notify(int(TDataEvent::Scrolled));
}

QVariant TDataSet::CellValue(int row, int col) const { return rows_.value(row, col); }

QVariant TDataSet::otherFieldValue(int col) const
{
    if (state_ == dsEdit || state_ == dsInsert)
        return editValues_.at(size_t(col)).toVariant();
    if (state_ == dsInactive || rows_.rowCount() == 0)
        return QVariant();
    return rows_.value(cursor_, col);
}

void TDataSet::raiseNotEditing() const
{
    throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name));
}

void TDataSet::raiseReadOnly(int col) const
{
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(fields_.at(size_t(col))->FieldName));
}

// ---- live results ----

void TDataSet::resolveLive(db::Connection& conn)
{
    liveResolved_ = true;
    live_ = false;
    keyColumns_.clear();
    writeNames_.assign(columns_.size(), QString());
    const db::LiveTarget target = db::analyzeSelect(parsed_.text);
    if (!target.possible || columns_.empty())
        return;
    QString table = target.table;
    if (table.startsWith(u'"'))
        table = table.mid(1, table.size() - 2);
    // Every column is written to the table column the engine says it shows, whatever the result calls it.
    statement_->describeBases();
    const std::vector<db::Column>& described = statement_->columns();
    for (size_t i = 0; i < columns_.size() && i < described.size(); ++i) {
        columns_[i].baseTable = described[i].baseTable;
        columns_[i].baseColumn = described[i].baseColumn;
    }
    const QString storedTable = table.section(u'.', -1); // the engines name the table without its schema
    for (const db::Column& c : columns_)
        if (!c.baseTable.isEmpty() && c.baseTable.compare(storedTable, Qt::CaseInsensitive) != 0)
            return;
    // The first column showing a table column, found by its name as stored, or else in any letter case.
    const auto showing = [this](const QString& name) {
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (int i = 0; i < int(columns_.size()); ++i)
                if (columns_[size_t(i)].baseColumn.compare(name, cs) == 0)
                    return i;
        return -1;
    };
    const QStringList key = conn.primaryKey(table);
    if (key.isEmpty())
        return;
    for (const QString& k : key) {
        const int found = showing(k);
        if (found < 0)
            return;
        keyColumns_.push_back(found);
    }
    // A column the engine names no table column for is shown only; so is a table column shown twice, after
    // its first place.
    for (int i = 0; i < int(columns_.size()); ++i) {
        const QString& base = columns_[size_t(i)].baseColumn;
        if (!base.isEmpty() && showing(base) == i)
            writeNames_[size_t(i)] = conn.quoteIdentifier(base);
    }
    liveTable_ = target.table;
    liveBaseTable_ = table;
    liveKeyColumn_ = key.size() == 1 ? key[0] : QString();
    keyIsRowId_ = conn.keyIsRowId(table, key);
    live_ = true;
}

bool TDataSet::drawKey(db::Connection& conn, int64_t& key)
{
    if (!keyGeneratorKnown_) {
        keyGenerator_ = conn.keyGenerator(liveBaseTable_, liveKeyColumn_);
        keyGeneratorKnown_ = true;
    }
    if (keyGenerator_.isEmpty())
        return false;
    if (spareKeyAt_ == spareKeys_.size()) {
        // Blocks grow while records keep coming, so that a single append uses up a single key.
        spareKeys_ = conn.takeKeys(keyGenerator_, keyBlock_);
        spareKeyAt_ = 0;
        keyBlock_ = std::min(keyBlock_ * 2, 1024);
        if (spareKeys_.empty())
            return false;
    }
    key = spareKeys_[spareKeyAt_];
    return true;
}

void TDataSet::forgetSpareKeys()
{
    keyGeneratorKnown_ = false;
    keyGenerator_.clear();
    spareKeys_.clear();
    spareKeyAt_ = 0;
    keyBlock_ = 1;
}

void TDataSet::checkLive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name));
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name));
}

void TDataSet::Insert()
{
    checkLive();
    if (state_ == dsEdit || state_ == dsInsert)
        Post();
    // The values of the record before are emptied in place: a run of appends then makes no values anew,
    // and copies no text that the records share.
    editValues_.resize(columns_.size());
    for (db::Value& v : editValues_)
        v.resetKeepingContent();
    editAssigned_.assign(columns_.size(), 0);
    state_ = dsInsert;
    notify(int(TDataEvent::StateChanged));
}

void TDataSet::Append()
{
    checkLive();
    if (state_ == dsEdit || state_ == dsInsert)
        Post();
    cursor_ = rows_.rowCount(); // the new record goes after the last, and the listeners see it there
    Insert();
}

void TDataSet::Edit()
{
    checkLive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (rows_.rowCount() == 0) {
        Insert();
        return;
    }
    editValues_ = rows_.rowValues(cursor_);
    editAssigned_.assign(columns_.size(), 0);
    state_ = dsEdit;
    notify(int(TDataEvent::StateChanged));
}

void TDataSet::Cancel()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    state_ = dsBrowse;
    editValues_.clear();
    if (cursor_ >= rows_.rowCount())
        setCursor(rows_.rowCount() - 1);
    notify(int(TDataEvent::StateChanged));
}

std::vector<QVariant> TDataSet::keyValues(int row) const
{
    std::vector<QVariant> out;
    for (int k : keyColumns_)
        out.push_back(rows_.value(row, k));
    return out;
}

QString TDataSet::keyFilter(int firstParam) const
{
    QString where;
    for (size_t i = 0; i < keyColumns_.size(); ++i) {
        if (i)
            where += QLatin1String(" AND ");
        where += writeNames_[size_t(keyColumns_[i])] + QStringLiteral(" = :k%1").arg(firstParam + int(i));
    }
    return where;
}

void TDataSet::checkEditValues()
{
    for (const int c : checkedColumns_) {
        const size_t i = size_t(c);
        if (editAssigned_[i] == 1 && !editValues_[i].isNull()) // a null goes into any column
            db::checkColumnValue(fields_[i]->FieldName, columns_[i].type, editValues_[i]);
    }
}

void TDataSet::Post()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // A value the column cannot hold is refused here, the record kept as it is for correction.
    checkEditValues();
    // An open dataset is bound to the database its statements were prepared on.
    db::Connection& conn = (boundTo_ ? *boundTo_ : Database()).Connection();
    if (state_ == dsInsert) {
        // A column left empty is not written, so that the table fills it (a generated key, a default). The
        // loops run over every column of every record added: their bounds are read once.
        const size_t columns = columns_.size();
        const db::Value* record = editValues_.data();
        unsigned char* assigned = editAssigned_.data();
        for (size_t i = 0; i < columns; ++i)
            if (record[i].isNull())
                assigned[i] = 0;
        // A key the table would draw from its generator is drawn here beforehand, so that the insert
        // need not ask for it back. It is marked 2 among the assigned columns: a key the user gave is
        // still asked back, as the table stored it.
        const int drawnFor = keyColumns_.size() == 1 && !editAssigned_[size_t(keyColumns_[0])] ? keyColumns_[0] : -1;
        int64_t drawn = 0;
        const bool keyDrawn = drawnFor >= 0 && !keyIsRowId_ && drawKey(conn, drawn);
        if (keyDrawn) {
            editAssigned_[size_t(drawnFor)] = 2;
            editValues_[size_t(drawnFor)].setInt(drawn);
        }
        // One statement per set of assigned columns, prepared once for this result; records appended in a
        // run usually set the same columns as the one before.
        if (!lastInsert_ || lastInsertKey_ != editAssigned_) {
            lastInsert_ = &insertStatements_[editAssigned_];
            lastInsertKey_ = editAssigned_;
        }
        std::unique_ptr<db::Statement>& st = *lastInsert_;
        if (!st) {
            QString cols, values, keys;
            int n = 0;
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (!editAssigned_[i])
                    continue;
                cols += (n ? QStringLiteral(", ") : QString()) + writeNames_[i];
                values += (n ? QStringLiteral(", ") : QString()) + QStringLiteral(":v%1").arg(n);
                ++n;
            }
            for (size_t i = 0; i < keyColumns_.size(); ++i)
                keys += (i ? QStringLiteral(", ") : QString()) + writeNames_[size_t(keyColumns_[i])];
            const QString returning = keyIsRowId_ || keyDrawn ? QString() : QStringLiteral(" RETURNING ") + keys;
            const QString sql =
                n ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4").arg(liveTable_, cols, values, returning)
                  : QStringLiteral("INSERT INTO %1 DEFAULT VALUES%2").arg(liveTable_, returning);
            st = conn.prepare(db::parseSql(sql, Dialect()));
        }
        db::Statement& insert = *st;
        int p = 0;
        for (size_t i = 0; i < columns; ++i)
            if (assigned[i])
                insert.bind(p++, record[i]);
        try {
            insert.execute();
            if (keyIsRowId_) {
                editValues_[size_t(keyColumns_[0])].setInt(conn.lastInsertId());
            } else if (!keyDrawn) {
                ValueSink returned;
                if (insert.fetch(returned))
                    for (size_t i = 0; i < keyColumns_.size() && i < returned.values.size(); ++i)
                        editValues_[size_t(keyColumns_[i])].setVariant(returned.values[i]);
            }
            insert.reset();
        } catch (...) {
            insert.reset();
            if (keyDrawn) { // the drawn key stays for the next try
                editAssigned_[size_t(drawnFor)] = 0;
                editValues_[size_t(drawnFor)].setNull();
            }
            throw; // the record stays in insert state for correction
        }
        if (keyDrawn)
            ++spareKeyAt_;
        const int at = std::min(cursor_, rows_.rowCount());
        rows_.insertRow(at, editValues_);
        cursor_ = at;
    } else {
        QString sets;
        std::vector<db::Value> values;
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (!editAssigned_[i])
                continue;
            sets += (values.empty() ? QString() : QStringLiteral(", ")) + writeNames_[i]
                    + QStringLiteral(" = :v%1").arg(values.size());
            values.push_back(editValues_[i]);
        }
        if (!values.empty()) {
            const int first = int(values.size());
            for (const QVariant& k : keyValues(cursor_))
                values.emplace_back(k);
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(liveTable_, sets, keyFilter(first));
            std::unique_ptr<db::Statement> st = conn.prepare(db::parseSql(sql, Dialect()));
            for (int i = 0; i < int(values.size()); ++i)
                st->bind(i, values[size_t(i)]);
            st->execute();
            const int64_t changed = st->rowsAffected();
            st->reset();
            if (changed == 0)
                throw EDatabaseError(
                    QStringLiteral("The record was not found: it was changed or deleted by another user."));
            rows_.replaceRow(cursor_, editValues_);
        }
    }
    state_ = dsBrowse; // the edit values stay for the next record's (Insert empties them)
    eof_ = false;
    notify(int(TDataEvent::DataSetChanged));
}

void TDataSet::Delete()
{
    checkLive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_.rowCount() == 0)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name));
    state_ = dsBrowse;
    const std::vector<QVariant> key = keyValues(cursor_);
    std::unique_ptr<db::Statement> st = Database().Connection().prepare(
        db::parseSql(QStringLiteral("DELETE FROM %1 WHERE %2").arg(liveTable_, keyFilter(0)), Dialect()));
    for (int i = 0; i < int(key.size()); ++i)
        st->bind(i, key[size_t(i)]);
    st->execute();
    st->reset();
    rows_.removeRow(cursor_);
    setCursor(cursor_);
    bof_ = cursor_ == 0;
    notify(int(TDataEvent::DataSetChanged));
}

// ---- bound controls ----

void TDataSet::EnableControls()
{
    if (disableCount_ > 0 && --disableCount_ == 0)
        notify(int(TDataEvent::DataSetChanged));
}

void TDataSet::notify(int event)
{
    if (disableCount_ > 0)
        return;
    const std::vector<TDataSource*> sources = sources_; // a listener may drop its source while told
    for (TDataSource* s : sources)
        if (std::find(sources_.begin(), sources_.end(), s) != sources_.end())
            s->notify(TDataEvent(event));
}
