// The data grids and the record navigator on each real engine: the grid shows the open result, follows the
// current record both ways, writes edits to the database through the live result, reports a refused change
// and keeps the record for correction; the navigator's layouts and the state of its buttons.
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/DatabaseError.h"
#include "rtl/Format.h"
#include "support/EngineEnvironment.h"
#include "support/TempFolder.h"
#include "support/WindowFixture.h"
#include "window/grid/DataGridModel.h"
#include "window/grid/GridBinding.h"
#include "window/grid/GridNavigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <memory>
#include <set>

namespace {

// Delivers the events already waiting in the queue, such as those that showing the window or
// closing a cell editor leaves behind, so that the checks after it see their effects.
void Pump() { QCoreApplication::processEvents(); }

// The events go straight to the target, whichever widget has the focus, and sendEvent returns only
// after they are handled, so a test can check the outcome on its next line.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

// Every inserted row gets this one value, so the expected cell text is the same for all of them.
// The day exists only because 2024 is a leap year.
const QDateTime Stamp(QDate(2024, 2, 29), QTime(13, 45, 6, 789));

// Each test gets a fresh folder, database and window. MainDataSet holds the result the grid shows;
// LookupDataSet runs everything beside it, so checks of the stored data do not disturb the grid's
// current record or its edit state.
class DataGridTest : public ::testing::TestWithParam<EngineContext> {
protected:
    // Row i holds "row i" in SField1 and "b" plus i in SField2, with i from 0 to 4. Grid rows and
    // RecNo count from 0 as well, so one number serves for all of them.
    static constexpr int Rows = 5;

    // The order matters: the table is made and filled first, then the result is opened and given
    // to the source, and only then are the grid and the navigator attached. They therefore start
    // on an open result.
    void SetUp() override
    {
        EnsureApplication();
        engine = GetParam().open(folder.sub(QStringLiteral("db")));
        exec(GetParam().createATable());
        TDataSet& q = *engine->MainDataSet();
        // The text is set once and run five times with new values. Parameters are reached by
        // position, so Params[0] is :a, Params[1] is :b and Params[2] is :c.
        q.SetSQLText(QStringLiteral("INSERT INTO ATable (SField1, SField2, TLastUpdate) VALUES (:a, :b, :c)"));
        for (int i = 0; i < Rows; ++i) {
            q.Params[0].SetAsString(QStringLiteral("row %1").arg(i));
            q.Params[1].SetAsString(QStringLiteral("b%1").arg(i));
            q.Params[2].SetAsDateTime(Stamp);
            q.ExecSQL();
        }
        // Without the ordering by key the engine could return the rows in another order, and the
        // tests could not rely on grid row i being "row i".
        open(QStringLiteral("Select * from ATable order by ID"));
        source.SetDataSet(&ds());

        // The Browse Data page in small: the navigator above the grid, in one window.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        navigator = new TGridNavigator(window.get());
        view = new QTableView(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(navigator);
        layout->addWidget(view);
        layout->addWidget(other);
        // The grid and the navigator report into the same list, so a count of errors covers both,
        // and a refusal told twice would show up as two entries.
        auto onError = [this](const Exception& e) { errors << e.Message; };
        binding = BindGrid(view, &source, onError);
        model = binding->Model();
        navigator->OnError = onError;
        navigator->SetDataSource(&source);
        window->resize(700, 400);
        window->show();
        // A widget gets the keyboard focus only while its window is active. The cell editors and
        // the test that leaves the grid depend on real focus changes.
        QApplication::setActiveWindow(window.get());
        view->setFocus();
        Pump();
    }

    // The widgets go first, while the source and the datasets they listen to still exist; then the
    // results are closed, and the engine goes last. The check on engine covers a SetUp that
    // stopped before opening it.
    void TearDown() override
    {
        window.reset();
        if (engine) {
            engine->MainDataSet()->Close();
            engine->LookupDataSet()->Close();
        }
        engine.reset();
    }

    TDataSet& ds() { return *engine->MainDataSet(); }

    // Runs a statement apart from the grid's result (as another user would).
    void exec(const QString& sql)
    {
        // Uses the lookup query, so the grid's open result does not notice the change until it is
        // read again.
        TDataSet& q = *engine->LookupDataSet();
        q.SetSQLText(sql);
        q.ExecSQL();
    }

    void open(const QString& sql)
    {
        // The old result is closed before its statement is replaced. The grid stays bound
        // throughout and sees both the close and the open.
        ds().Close();
        ds().SetSQLText(sql);
        ds().Open();
    }

    // Records of the table that meet the condition, read apart from the grid's result.
    int count(const QString& where)
    {
        // Reads the database, not the grid's buffer, so an edit that is not yet posted is not
        // counted. The query is closed again because exec and the next count reuse it.
        TDataSet& lookup = *engine->LookupDataSet();
        lookup.SetSQLText(QStringLiteral("SELECT * FROM ATable WHERE ") + where);
        lookup.Open();
        const int n = lookup.RecordCount();
        lookup.Close();
        return n;
    }

    // The index belongs to the result open at the moment: after "select ID, SField1" the answer
    // for SField1 is 1. Ask again after opening another statement.
    int col(const char* name) { return ds().FieldByName(QLatin1String(name))->Index; }
    QString cell(int row, const char* name) { return model->data(model->index(row, col(name))).toString(); }
    // Takes the key from the dataset rather than the model. Tests read it before they change or
    // delete a row, to find the same record in the table afterwards.
    QString idAt(int row) { return ds().CellValue(row, col("ID")).toString(); }

    void startEditing()
    {
        // The grid and the navigator have separate switches. The first lets cells be changed, the
        // second brings up the buttons for insert, delete, edit, post, cancel and refresh.
        binding->SetEditing(true);
        navigator->SetEditLayout(true);
    }

    // Opens the cell editor of a cell, as a double click does, and types the text into it.
    QLineEdit* typeInto(int row, const char* name, const QString& text)
    {
        // The text is left in the open editor and is not yet in the model. The caller decides what
        // commits it: Enter, the navigator's post, or a move to another row.
        const QModelIndex index = model->index(row, col(name));
        view->setCurrentIndex(index);
        view->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
        // ADD_FAILURE records the failure but does not stop the test, so callers must check for
        // null before using the editor.
        if (!editor) {
            ADD_FAILURE() << "no line editor on " << name;
            return nullptr;
        }
        editor->setFocus();
        editor->setText(text);
        return editor;
    }

    // Collects the complete set, so comparing it with an expected set catches a button wrongly
    // enabled as well as one wrongly disabled.
    std::set<TNavigateBtn> enabledButtons() const
    {
        std::set<TNavigateBtn> on;
        for (int i = 0; i < TGridNavigator::ButtonCount; ++i)
            if (navigator->Button(TNavigateBtn(i))->isEnabled())
                on.insert(TNavigateBtn(i));
        return on;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the engine
    // whose database lies in it.
    TempFolder folder;
    std::unique_ptr<TEngineBackEnd> engine;
    TDataSource source;
    std::unique_ptr<QWidget> window;
    // The navigator, the view and the line edit are children of the window, which deletes them;
    // these pointers are not valid after window.reset() in TearDown.
    TGridNavigator* navigator = nullptr;
    QTableView* view = nullptr;
    QLineEdit* other = nullptr;
    TGridBinding* binding = nullptr;
    TDataGridModel* model = nullptr;
    QStringList errors;
};

TEST_P(DataGridTest, ShowsTheBufferedRowsAndFollowsOpenAndClose)
{
    ASSERT_EQ(model->rowCount(), Rows);
    // An ASSERT, since the loop below uses each column number to ask the dataset for its field.
    ASSERT_EQ(model->columnCount(), 10);
    for (int c = 0; c < model->columnCount(); ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), ds().Fields(c)->FieldName);
    // Compared in upper case, so the check holds whichever case an engine reports for column
    // names.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toUpper(), QStringLiteral("ID"));
    for (int r = 0; r < Rows; ++r) {
        EXPECT_EQ(cell(r, "SField1"), QStringLiteral("row %1").arg(r));
        EXPECT_EQ(cell(r, "SField3"), QString()) << "NULL shows as an empty cell";
        EXPECT_EQ(cell(r, "TLastUpdate"), DateTimeToStr(Stamp)) << "a date-time shows as the program writes it";
    }
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable) << "the grid starts browsing";

    ds().Close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
    // The condition drops "row 0", which leaves 4 of the 5 rows and makes "row 1" the first. The
    // grid must take over the new column count too.
    open(QStringLiteral("select ID, SField1 from ATable where SField2 <> 'b0' order by ID"));
    EXPECT_EQ(model->rowCount(), Rows - 1);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(cell(0, "SField1"), QStringLiteral("row 1"));

    // The grid follows its source to another dataset, or to none.
    source.SetDataSet(nullptr);
    EXPECT_EQ(model->rowCount(), 0);
    // The dataset stayed open while it was detached, so the model has to fill itself on being
    // attached, without an open to tell it.
    source.SetDataSet(&ds());
    EXPECT_EQ(model->rowCount(), Rows - 1);
}

TEST_P(DataGridTest, TheGridAndTheNavigatorListenToOneSourceAndNoticeItGoingAway)
{
    // Held by pointer so that the test can destroy the source while the model and the navigator
    // are still attached to it.
    auto shared = std::make_unique<TDataSource>();
    int windowHeard = 0;
    // Set before the two listeners attach, so it would fall silent if attaching replaced the
    // callback instead of adding to it.
    shared->OnDataChange = [&](TDataEvent) { ++windowHeard; };
    TDataGridModel second;
    second.SetDataSource(shared.get());
    TGridNavigator secondNavigator;
    secondNavigator.SetDataSource(shared.get());
    shared->SetDataSet(&ds());
    EXPECT_GT(windowHeard, 0) << "the callback that was there before still runs";
    EXPECT_EQ(second.rowCount(), Rows);
    EXPECT_TRUE(secondNavigator.Button(TNavigateBtn::Last)->isEnabled());

    shared.reset();
    EXPECT_EQ(second.DataSource(), nullptr);
    EXPECT_EQ(second.rowCount(), 0);
    EXPECT_EQ(secondNavigator.DataSource(), nullptr);
    // Called with no source left: the update has to cope with that and turn the buttons off.
    secondNavigator.UpdateButtons();
    EXPECT_FALSE(secondNavigator.Button(TNavigateBtn::Last)->isEnabled());
}

TEST_P(DataGridTest, TheViewsRowAndTheCurrentRecordMoveTogether)
{
    EXPECT_EQ(view->currentIndex().row(), 0);
    // First the dataset moves and the view has to follow; further down the view moves and the
    // dataset has to follow.
    ds().Last();
    EXPECT_EQ(view->currentIndex().row(), Rows - 1);
    EXPECT_EQ(model->headerData(Rows - 1, Qt::Vertical).toString().isEmpty(), false) << "the record indicator";
    EXPECT_TRUE(model->headerData(0, Qt::Vertical).toString().isEmpty());
    // Picks column 1 on purpose: the move made by the navigator below must change the row and
    // leave this column alone.
    view->setCurrentIndex(model->index(2, 1));
    EXPECT_EQ(ds().RecNo(), 2);
    navigator->BtnClick(TNavigateBtn::Prior);
    EXPECT_EQ(ds().RecNo(), 1);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_EQ(view->currentIndex().column(), 1) << "the column stays";
}

TEST_P(DataGridTest, AnEditThroughTheGridIsWrittenToTheDatabase)
{
    startEditing();
    ASSERT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);

    // By leaving the row after setting a cell.
    const QString id1 = idAt(1);
    ASSERT_TRUE(model->setData(model->index(1, col("SField1")), QStringLiteral("left the row")));
    // Setting a cell is enough to put the record into edit; no separate call to Edit is needed.
    EXPECT_EQ(ds().State(), dsEdit);
    EXPECT_EQ(cell(1, "SField1"), QStringLiteral("left the row"));
    EXPECT_EQ(count(QStringLiteral("SField1 = 'left the row'")), 0) << "not before the post";
    // Moving to another row posts the edit first, which is why the state is back to browse and the
    // record number is already 2.
    view->setCurrentIndex(model->index(2, col("SField1")));
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_EQ(ds().RecNo(), 2);
    EXPECT_EQ(count(QStringLiteral("ID = %1 AND SField1 = 'left the row'").arg(id1)), 1);

    // By Enter in the cell editor.
    const QString id3 = idAt(3);
    QLineEdit* editor = typeInto(3, "SField2", QStringLiteral("entered"));
    ASSERT_NE(editor, nullptr);
    // Sent to the editor, not the view, as the keyboard would while a cell is being typed into.
    // The one key must both commit the text and post the record.
    PressKey(editor, Qt::Key_Return);
    Pump();
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_EQ(count(QStringLiteral("ID = %1 AND SField2 = 'entered'").arg(id3)), 1);

    // By the navigator's post, with the value still in the cell editor.
    const QString id4 = idAt(4);
    ASSERT_NE(typeInto(4, "SField3", QStringLiteral("posted")), nullptr);
    // The click leaves "posted" to be fetched from the open editor. A post that looked only at the
    // dataset would miss the value.
    navigator->Button(TNavigateBtn::Post)->click();
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_EQ(count(QStringLiteral("ID = %1 AND SField3 = 'posted'").arg(id4)), 1);

    // By moving on with the navigator: the edit goes to its own record, not to the one moved to.
    struct MoveCase {
        TNavigateBtn button;
        // The row to edit before the click, chosen so that each button really moves: Next goes
        // from 1 to 2, Prior from 3 to 2, Last from 2 to 4 and First from 2 to 0.
        int row;
    };
    for (const MoveCase c : {MoveCase{TNavigateBtn::Next, 1}, MoveCase{TNavigateBtn::Prior, 3},
                             MoveCase{TNavigateBtn::Last, 2}, MoveCase{TNavigateBtn::First, 2}}) {
        const QString id = idAt(c.row);
        // The button's number makes each value unique, so a value left by an earlier pass cannot
        // satisfy a later check.
        const QString value = QStringLiteral("moved on %1").arg(int(c.button));
        view->setCurrentIndex(model->index(c.row, col("SField4")));
        ASSERT_TRUE(model->setData(model->index(c.row, col("SField4")), value));
        navigator->Button(c.button)->click();
        EXPECT_EQ(ds().State(), dsBrowse) << value.toStdString();
        // Exactly one record in the whole table may hold the value; the next check, with the key
        // added, shows that it is the edited one.
        EXPECT_EQ(count(QStringLiteral("SField4 = '%1'").arg(value)), 1) << value.toStdString();
        EXPECT_EQ(count(QStringLiteral("ID = %1 AND SField4 = '%2'").arg(id, value)), 1) << value.toStdString();
    }

    // A cell left as it was does not put the record into edit.
    EXPECT_TRUE(model->setData(model->index(0, col("SField1")), QStringLiteral("row 0")));
    // No earlier step touched SField1 of row 0, so "row 0" equals the stored text. setData still
    // answers true, as the cell holds what was asked for.
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(DataGridTest, ARefusedEditIsReportedAndTheRowStaysInEditForCorrection)
{
    startEditing();
    const QString id = idAt(2);
    view->setCurrentIndex(model->index(2, 1));
    // The row carries two changes, a good one already in the model and a bad key still in the
    // editor. A refusal must lose neither.
    ASSERT_TRUE(model->setData(model->index(2, col("SField1")), QStringLiteral("corrected")));
    ASSERT_NE(typeInto(2, "ID", QStringLiteral("not a number")), nullptr);

    // Leaving the row from the cell editor: the engine refuses (told once), the view stays on the record,
    // the cells show what was entered.
    view->setCurrentIndex(model->index(4, 1));
    // An ASSERT, because errors[0] is read next. Committing the editor and posting the row happen
    // in one move and may report only once between them.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(ds().State(), dsEdit);
    EXPECT_EQ(ds().RecNo(), 2);
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(cell(2, "ID"), QStringLiteral("not a number"));
    EXPECT_EQ(cell(2, "SField1"), QStringLiteral("corrected"));

    // Enter asks again, and is refused again.
    PressKey(view, Qt::Key_Return);
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(ds().State(), dsEdit);

    // Corrected, the record goes in.
    ASSERT_TRUE(model->setData(model->index(2, col("ID")), id));
    PressKey(view, Qt::Key_Return);
    // The count is still 2 from the earlier refusals, so the corrected post added no error.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_EQ(count(QStringLiteral("ID = %1 AND SField1 = 'corrected'").arg(id)), 1);
}

TEST_P(DataGridTest, ARefusedNewRecordStaysForCorrectionAndCanBeCancelled)
{
    startEditing();
    navigator->Button(TNavigateBtn::Insert)->click();
    ASSERT_EQ(ds().State(), dsInsert);
    ASSERT_EQ(model->rowCount(), Rows + 1);
    // Asked from the model rather than assumed, since the new record takes its place relative to
    // the current one.
    const int row = model->CurrentRow();
    EXPECT_EQ(view->currentIndex().row(), row);
    // The model accepts text that cannot be a key; the refusal comes only with the post.
    ASSERT_TRUE(model->setData(model->index(row, col("ID")), QStringLiteral("x")));
    ASSERT_TRUE(model->setData(model->index(row, col("SField1")), QStringLiteral("never")));
    navigator->Button(TNavigateBtn::Post)->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(ds().State(), dsInsert);
    EXPECT_EQ(model->rowCount(), Rows + 1);
    EXPECT_EQ(cell(row, "ID"), QStringLiteral("x"));

    // Escape on the grid cancels the insert, so the extra row disappears and the count goes from 6
    // back to 5.
    PressKey(view, Qt::Key_Escape);
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_EQ(model->rowCount(), Rows);
    EXPECT_EQ(count(QStringLiteral("SField1 = 'never'")), 0);
}

TEST_P(DataGridTest, AResultThatIsNotLiveRefusesEdits)
{
    // This result leaves out ID, and the ASSERT below confirms that it cannot be modified before
    // the test relies on it.
    open(QStringLiteral("select SField1, SField2 from ATable order by SField1"));
    ASSERT_FALSE(ds().CanModify());
    // Editing is switched on deliberately, so that the refusals below come from the result and not
    // from the grid being in browse mode.
    startEditing();
    const QModelIndex index = model->index(1, 0);
    EXPECT_FALSE(model->flags(index) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(index, QStringLiteral("changed")));
    EXPECT_EQ(ds().State(), dsBrowse);
    EXPECT_EQ(cell(1, "SField1"), QStringLiteral("row 1"));
    view->edit(index);
    EXPECT_EQ(view->indexWidget(index), nullptr) << "no cell editor opens";
    for (TNavigateBtn b :
         {TNavigateBtn::Insert, TNavigateBtn::Delete, TNavigateBtn::Edit, TNavigateBtn::Post, TNavigateBtn::Cancel})
        EXPECT_FALSE(navigator->Button(b)->isEnabled()) << int(b);
    // Ctrl+Delete removes a record in a live result; here it must leave the rows alone and report
    // no error.
    PressKey(view, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(model->rowCount(), Rows);
    EXPECT_EQ(count(QStringLiteral("SField1 = 'changed'")), 0);
    EXPECT_TRUE(errors.isEmpty());
}

// A typed value is checked against its column's kind on every engine: a wrong one is refused with words
// that name it, before anything is written, and the row stays in edit with what was typed.
TEST_P(DataGridTest, AValueOfTheWrongKindIsRefusedAndTheRowStaysInEdit)
{
    exec(QStringLiteral(
        "CREATE TABLE Typed (ID INTEGER NOT NULL PRIMARY KEY, N NUMERIC(10,2), I INTEGER, D TIMESTAMP)"));
    exec(QStringLiteral("INSERT INTO Typed (ID, N, I, D) VALUES (1, 1.5, 2, '2024-02-29 13:45:06')"));
    open(QStringLiteral("select * from Typed"));
    ASSERT_TRUE(ds().CanModify());
    startEditing();
    struct TypedCase {
        int col;
        const char* typed;
        const char* refusal;
    };
    // Some of the values are only nearly right: 2.5 is a number but not an integer, and 2024-02-30
    // is well formed but names a day that does not exist.
    const TypedCase cases[] = {
        {1, "abc", "is not a valid number for field"},
        {1, "1.5.5", "is not a valid number for field"},
        {2, "abc", "is not a valid integer value for field"},
        {2, "2.5", "is not a valid integer value for field"},
        {3, "not a date", "is not a valid date and time for field"},
        {3, "2024-02-30", "is not a valid date and time for field"},
    };
    for (const TypedCase& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        errors.clear();
        // Setting the cell succeeds even with a wrong value; the check against the column's kind
        // is made by Post, which answers false.
        ASSERT_TRUE(model->setData(model->index(0, c.col), typed)) << c.typed;
        EXPECT_FALSE(model->Post()) << c.typed;
        ASSERT_EQ(errors.size(), 1) << c.typed;
        // Only the start of the message is compared, for instance "'abc' is not a valid number for
        // field"; the words after it are left open.
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("'%1' %2").arg(typed, QLatin1String(c.refusal))))
            << errors[0].toStdString();
        EXPECT_EQ(ds().State(), dsEdit) << c.typed;
        EXPECT_EQ(model->data(model->index(0, c.col)).toString(), typed) << "what was typed stays for correction";
        // Puts the stored values back, so the next case has just its own wrong value in the row.
        model->Cancel();
    }
    // Values of the right kind go in.
    errors.clear();
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("12.25")));
    // The blanks around the number are accepted, and the query below finds the value as 7.
    ASSERT_TRUE(model->setData(model->index(0, 2), QStringLiteral(" 7 ")));
    ASSERT_TRUE(model->setData(model->index(0, 3), QStringLiteral("2025-01-02 03:04:05")));
    EXPECT_TRUE(model->Post()) << errors.join(u'\n').toStdString();
    ds().Close();
    TDataSet& lookup = *engine->LookupDataSet();
    // One query asks for all three new values, so a single record found proves them together. The
    // date goes in as a parameter, which avoids depending on how an engine reads date text.
    lookup.SetSQLText(QStringLiteral("SELECT * FROM Typed WHERE N = 12.25 AND I = 7 AND D = :d"));
    lookup.Params[0].SetAsDateTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    lookup.Open();
    EXPECT_EQ(lookup.RecordCount(), 1);
    lookup.Close();
}

// A column that shows an expression rather than a table column is shown only; the others can be edited.
TEST_P(DataGridTest, AnExpressionsColumnCannotBeEdited)
{
    open(QStringLiteral("select ID, SField1 || 'z' as Joined, SField2 from ATable order by ID"));
    // The result as a whole is live; only the joined column is closed to edits, so the refusal has
    // to be decided column by column.
    ASSERT_TRUE(ds().CanModify());
    startEditing();
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("never")));
    EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(0, 2), QStringLiteral("beside")));
    EXPECT_TRUE(model->Post());
    // Also checks that SField1 still reads "row 0", without the added "z", after its neighbour was
    // written.
    EXPECT_EQ(count(QStringLiteral("SField2 = 'beside' AND SField1 = 'row 0'")), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(DataGridTest, InsertAndDeleteThroughTheNavigator)
{
    startEditing();
    view->setCurrentIndex(model->index(2, 1));
    navigator->Button(TNavigateBtn::Insert)->click();
    ASSERT_EQ(model->CurrentRow(), 2) << "the new record comes before the current one";
    ASSERT_TRUE(model->setData(model->index(2, col("SField1")), QStringLiteral("inserted")));
    navigator->Button(TNavigateBtn::Post)->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(model->rowCount(), Rows + 1);
    EXPECT_EQ(cell(2, "SField1"), QStringLiteral("inserted"));
    EXPECT_FALSE(cell(2, "ID").isEmpty()) << "the key the table gave";
    EXPECT_EQ(count(QStringLiteral("SField1 = 'inserted'")), 1);

    struct DeleteCase {
        bool confirmed;
        int rowsAfter;
    };
    // The refused delete must come first: it leaves the inserted record in place, at 6 rows, for
    // the confirmed one to remove, which gives 5.
    for (const DeleteCase c : {DeleteCase{false, Rows + 1}, DeleteCase{true, Rows}}) {
        int asked = 0;
        navigator->ConfirmDelete = [&] {
            ++asked;
            return c.confirmed;
        };
        view->setCurrentIndex(model->index(2, 1));
        navigator->Button(TNavigateBtn::Delete)->click();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(model->rowCount(), c.rowsAfter);
        EXPECT_EQ(count(QStringLiteral("SField1 = 'inserted'")), c.confirmed ? 0 : 1);
    }

    // Ctrl+Delete in the grid asks the grid's question.
    int asked = 0;
    // The grid has its own confirmation callback, separate from the navigator's, so it must be set
    // here for the key to be tested.
    binding->ConfirmDelete = [&] {
        ++asked;
        return true;
    };
    const QString id = idAt(0);
    view->setCurrentIndex(model->index(0, 1));
    PressKey(view, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(count(QStringLiteral("ID = %1").arg(id)), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(DataGridTest, LeavingTheGridDropsANewRecordThatWasGivenNoValues)
{
    startEditing();
    struct LeaveCase {
        const char* value; // typed into the new record before leaving; none: nothing typed
        TDataSetState stateAfter;
    };
    for (const LeaveCase c : {LeaveCase{nullptr, dsBrowse}, LeaveCase{"kept", dsInsert}}) {
        // The previous case left the focus in the line edit; without taking it back, the grid
        // would have no focus to lose.
        view->setFocus();
        navigator->Button(TNavigateBtn::Insert)->click();
        ASSERT_EQ(ds().State(), dsInsert);
        if (c.value)
            model->setData(model->index(model->CurrentRow(), col("SField1")), QString::fromLatin1(c.value));
        other->setFocus();
        EXPECT_EQ(ds().State(), c.stateAfter) << (c.value ? c.value : "nothing typed");
        // Ends the insert that the "kept" case leaves open, so the test does not finish with a
        // pending record.
        ds().Cancel();
    }
}

// reach brings a freshly opened dataset into the situation, and enabled lists every button that
// must then be on; all others must be off.
struct ButtonCase {
    const char* situation;
    std::function<void(TDataSet&, TGridNavigator&)> reach;
    std::set<TNavigateBtn> enabled;
};

TEST_P(DataGridTest, TheNavigatorsButtonsFollowTheDataSetsState)
{
    using B = TNavigateBtn;
    // The move buttons depend on the position, and the rest on the state. Post and Cancel are on
    // only while editing or inserting, where Edit and Refresh are off; a result that is not live
    // keeps just the moves and Refresh.
    const ButtonCase cases[] = {
        {"just opened, on the first record",
         [](TDataSet&, TGridNavigator&) {},
         {B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Refresh}},
        {"moved to the last record",
         [](TDataSet&, TGridNavigator& n) { n.BtnClick(B::Last); },
         {B::First, B::Prior, B::Insert, B::Delete, B::Edit, B::Refresh}},
        {"moved past the last record",
         [](TDataSet& d, TGridNavigator&) { d.SetRecNo(Rows - 1), d.Next(); },
         {B::First, B::Prior, B::Insert, B::Delete, B::Edit, B::Refresh}},
        {"moved back to the first record",
         [](TDataSet& d, TGridNavigator& n) { d.SetRecNo(1), n.BtnClick(B::First); },
         {B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Refresh}},
        {"in the middle",
         [](TDataSet& d, TGridNavigator&) { d.SetRecNo(2); },
         {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Refresh}},
        {"editing",
         [](TDataSet& d, TGridNavigator&) { d.SetRecNo(2), d.Edit(); },
         {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Post, B::Cancel}},
        {"inserting",
         [](TDataSet& d, TGridNavigator&) { d.SetRecNo(2), d.Insert(); },
         {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Post, B::Cancel}},
        {"empty (edit starts a new record there)",
         [](TDataSet& d, TGridNavigator&) {
             d.Close();
             d.SetSQLText(QStringLiteral("Select * from ATable where ID < 0"));
             d.Open();
         },
         {B::Insert, B::Edit, B::Refresh}},
        {"not live",
         [](TDataSet& d, TGridNavigator&) {
             d.Close();
             d.SetSQLText(QStringLiteral("select SField1 from ATable"));
             d.Open();
         },
         {B::Next, B::Last, B::Refresh}},
        {"closed", [](TDataSet& d, TGridNavigator&) { d.Close(); }, {}},
    };
    startEditing();
    for (const ButtonCase& c : cases) {
        // Each case starts again from the full result on its first record, because some cases
        // leave another statement open or the dataset closed.
        open(QStringLiteral("Select * from ATable order by ID"));
        c.reach(ds(), *navigator);
        EXPECT_EQ(enabledButtons(), c.enabled) << c.situation;
        // The last case ends with a closed dataset, which has nothing to cancel; the others drop a
        // pending edit or insert here.
        if (ds().Active())
            ds().Cancel();
    }
}

TEST_P(DataGridTest, RefreshReadsTheResultAgainWithoutTheOpenAndCloseHandlers)
{
    int handlers = 0;
    ds().AfterOpen = [&](TDataSet*) { ++handlers; };
    ds().AfterClose = [&](TDataSet*) { ++handlers; };
    view->setCurrentIndex(model->index(3, 1));
    startEditing();
    exec(QStringLiteral("UPDATE ATable SET SField1 = 'changed elsewhere'"));
    // Takes away the first row, so both the contents and the number of rows differ from what the
    // grid holds.
    exec(QStringLiteral("DELETE FROM ATable WHERE SField2 = 'b0'"));
    navigator->Button(TNavigateBtn::Refresh)->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(handlers, 0);
    EXPECT_TRUE(ds().Active());
    EXPECT_EQ(model->rowCount(), Rows - 1);
    // The position is kept by number, not by record: row 3 held "b3" before, and with "b0" gone it
    // is now the last of four rows and holds "b4".
    EXPECT_EQ(ds().RecNo(), 3);
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_EQ(cell(0, "SField1"), QStringLiteral("changed elsewhere"));
    // The handlers refer to a local counter, and TearDown closes this dataset after the test has
    // returned, so they must be removed first.
    ds().AfterOpen = nullptr;
    ds().AfterClose = nullptr;
}

INSTANTIATE_FOR_ALL_ENGINES(DataGridTest);

TEST(GridNavigatorTest, BrowseLayoutShowsFourButtonsAndEditLayoutTen)
{
    // This test does not use the fixture, so it has to make sure of the application object itself
    // before creating a widget.
    EnsureApplication();
    QWidget bar;
    auto* navigator = new TGridNavigator(&bar);
    EXPECT_EQ(navigator->objectName(), QStringLiteral("GridNavigator"));
    struct LayoutCase {
        bool edit;
        int width;
        int visible;
    };
    // The widths come to 24 for each visible button: 4 make 96 and 10 make 240. The third case
    // checks that the layout also shrinks back.
    for (const LayoutCase c : {LayoutCase{false, 96, 4}, LayoutCase{true, 240, 10}, LayoutCase{false, 96, 4}}) {
        navigator->SetEditLayout(c.edit);
        EXPECT_EQ(navigator->EditLayout(), c.edit);
        EXPECT_EQ(navigator->width(), c.width);
        // Equal minimum and maximum widths fix the size, so a surrounding layout cannot stretch or
        // squeeze the navigator.
        EXPECT_EQ(navigator->minimumWidth(), c.width);
        EXPECT_EQ(navigator->maximumWidth(), c.width);
        int visible = 0;
        // The bar is not shown in this test, so isVisible would be false for every button;
        // isVisibleTo tells whether a button would appear once the navigator does.
        for (int i = 0; i < TGridNavigator::ButtonCount; ++i)
            visible += navigator->Button(TNavigateBtn(i))->isVisibleTo(navigator) ? 1 : 0;
        EXPECT_EQ(visible, c.visible) << (c.edit ? "edit" : "browse");
        for (TNavigateBtn b : {TNavigateBtn::First, TNavigateBtn::Prior, TNavigateBtn::Next, TNavigateBtn::Last})
            EXPECT_TRUE(navigator->Button(b)->isVisibleTo(navigator));
    }
    // No data source was set, so all ten buttons must be off whatever the layout.
    for (int i = 0; i < TGridNavigator::ButtonCount; ++i) {
        QToolButton* b = navigator->Button(TNavigateBtn(i));
        EXPECT_TRUE(b->autoRaise()) << "flat";
        EXPECT_FALSE(b->icon().isNull()) << "a picture";
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_FALSE(b->isEnabled()) << "nothing to act on";
    }
}

} // namespace
