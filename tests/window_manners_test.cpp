// Small manners of the window on every engine: a DATE column shows a day without a time of day while a
// TIMESTAMP column keeps its time, in both grids; the navigator's picture buttons have names that assistive
// tools read.
#include "engines/EngineBackEnd.h"
#include "rtl/Format.h"
#include "support/EngineEnvironment.h"
#include "support/WindowFixture.h"
#include "window/grid/GridNavigator.h"

#include <QAccessible>
#include <QComboBox>
#include <QDate>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace {

// Runs the real window and reads back what its widgets report. The date test runs once per engine:
// it fills a table through SQL, runs a query from the SQL page's memo, then compares the models of
// both pages' grids with text built from the same dates. The navigator test needs no query: it
// starts the window, switches the navigator to its edit layout and asks each button for its name,
// first as a widget and then through Qt's accessibility interface.
class DateColumns : public WindowFixture, public ::testing::WithParamInterface<EngineContext> {};

TEST_P(DateColumns, ADateShowsItsDayAndATimestampItsTime)
{
    TMainForm& f = Start();
    PickEngine(GetParam());
    // Stops here if the switch did not take effect, since the rest would otherwise pass or fail
    // for the wrong engine.
    ASSERT_EQ(f.CurrentEngine()->Name, GetParam().backEndName);
    exec(QStringLiteral("CREATE TABLE Days (ID INTEGER NOT NULL PRIMARY KEY, HireDate DATE, EnteredAt TIMESTAMP)"));
    exec(QStringLiteral("INSERT INTO Days (ID, HireDate, EnteredAt) VALUES (1, '2023-01-02', '2023-01-02 13:45:06')"));
    exec(QStringLiteral("INSERT INTO Days (ID, HireDate, EnteredAt) VALUES (2, '2024-02-29', '2024-02-29 00:00:00')"));
    exec(QStringLiteral("INSERT INTO Days (ID) VALUES (3)"));
    // The ORDER BY ties model row r to rows[r] below, and the select list fixes HireDate as column
    // 1 and EnteredAt as column 2.
    SqlPage(f).memo()->setPlainText(QStringLiteral("SELECT ID, HireDate, EnteredAt FROM Days ORDER BY ID"));
    RunJob("ac_DataRunSQL");
    ASSERT_FALSE(f.JobFailed);

    // Expected days are formatted with the default locale, so the test holds whatever short date
    // form the machine uses.
    const QLocale locale;
    struct Row {
        QDate day;
        QTime time; // of the stamp
    } rows[] = {{QDate(2023, 1, 2), QTime(13, 45, 6)}, {QDate(2024, 2, 29), QTime(0, 0)}};
    for (QTableView* grid : {SqlPage(f).grid(), DataPage(f).grid()}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        const QAbstractItemModel* m = grid->model();
        ASSERT_EQ(m->rowCount(), 3);
        for (int r = 0; r < 2; ++r) {
            const QString day = locale.toString(rows[r].day, QLocale::ShortFormat);
            EXPECT_EQ(m->index(r, 1).data().toString(), day);
            EXPECT_EQ(m->index(r, 1).data(Qt::EditRole).toDate(), rows[r].day) << "edited as a date";
            // A midnight stamp is a time all the same.
            EXPECT_EQ(m->index(r, 2).data().toString(), DateTimeToStr(QDateTime(rows[r].day, rows[r].time)));
            // Row 1 is the telling case: its stamp is 2024-02-29 00:00:00, so a formatter that
            // drops a zero time would show just the day and fail here.
            EXPECT_NE(m->index(r, 2).data().toString(), day);
        }
        // Row 2 was inserted with an ID alone, so both its date columns are NULL and must show as
        // empty text.
        EXPECT_TRUE(m->index(2, 1).data().toString().isEmpty());
        EXPECT_TRUE(m->index(2, 2).data().toString().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DateColumns, ::testing::ValuesIn(AllEngines()), SlotName());

class WindowManners : public WindowFixture {};

TEST_F(WindowManners, NavigatorButtonsAreNamedForAssistiveTools)
{
    TMainForm& f = Start();
    const struct {
        TNavigateBtn button;
        const char* name;
    } cases[] = {
        {TNavigateBtn::First, "First record"},   {TNavigateBtn::Prior, "Prior record"},
        {TNavigateBtn::Next, "Next record"},     {TNavigateBtn::Last, "Last record"},
        {TNavigateBtn::Insert, "Insert record"}, {TNavigateBtn::Delete, "Delete record"},
        {TNavigateBtn::Edit, "Edit record"},     {TNavigateBtn::Post, "Post edit"},
        {TNavigateBtn::Cancel, "Cancel edit"},   {TNavigateBtn::Refresh, "Refresh data"},
    };
    DataPage(f).navigator()->SetEditLayout(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QToolButton* b = DataPage(f).navigator()->Button(c.button);
        EXPECT_EQ(b->accessibleName(), QLatin1String(c.name));
        // Assistive tools read this interface, not the widget property; Qt may return null for it,
        // hence the check before use.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QLatin1String(c.name));
        EXPECT_EQ(a->role(), QAccessible::Button);
    }
}

} // namespace
