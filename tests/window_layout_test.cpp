// The window at the sizes a user meets: every item of the main tool bar, every status text and the count
// question show whole at the smallest size, the grids' columns fit their titles and values, and the window
// comes back where the user left it. A text fits when its width in the control's font is at most the
// control's width.
#include "db/DataSet.h"
#include "support/WindowFixture.h"
#include "window/About.h"
#include "window/InpDlg.h"
#include "window/grid/GridNavigator.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

class WindowLayout : public WindowFixture {
protected:
    // Runs a statement in the SQL Center as the user does.
    void runSQL(const QString& sql)
    {
        SqlPage(*form).memo()->setPlainText(sql);
        RunJob("ac_DataRunSQL");
    }
    static bool fits(const QLabel* label)
    {
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    }
};

TEST_F(WindowLayout, AtTheSmallestSizeEveryToolBarItemAndStatusTextShowsWhole)
{
    TMainForm& f = Start();
    for (const QSize size : {QSize(650, 450), QSize(1000, 700)}) {
        SCOPED_TRACE(size.width());
        f.resize(size);
        Pump();
        ASSERT_EQ(f.size(), size);
        for (QAction* a : WindowFrame(f).mainBar()->actions()) {
            QWidget* w = WindowFrame(f).mainBar()->widgetForAction(a);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_LE(w->geometry().right(), WindowFrame(f).mainBar()->contentsRect().right())
                << w->objectName().toStdString();
        }
        EXPECT_TRUE(WindowFrame(f).item("TBItemDatabase")->isVisible());
        // The pages' bars too, the navigator in its edit layout.
        DataPage(f).navigator()->SetEditLayout(true);
        for (QToolBar* bar : {SqlPage(f).bar(), DataPage(f).bar(), TestPage(f).bar(), LogPage(f).bar()}) {
            WindowFrame(f).notebook()->setCurrentWidget(bar->parentWidget());
            Pump();
            for (QAction* a : bar->actions()) {
                QWidget* w = bar->widgetForAction(a);
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
                EXPECT_LE(w->geometry().right(), bar->contentsRect().right()) << w->objectName().toStdString();
            }
        }
        DataPage(f).navigator()->SetEditLayout(false);
        WindowFrame(f).notebook()->setCurrentWidget(SqlPage(f).sheet());
        EXPECT_GE(WindowFrame(f).databaseCombo()->width(), 150);
        EXPECT_LE(WindowFrame(f).databaseCombo()->width(), 280);

        // The longest texts of the panels: the query's state and the traversal tests' average time.
        f.Statement().InfoText1 = QStringLiteral("Avg. execution time: 1,234,567 ms");
        f.Statement().InfoWidth1 = 155;
        f.Statement().InfoText2 = QStringLiteral("Records: 1,000,000");
        f.Statement().InfoWidth2 = 125;
        f.RefreshStatusBar();
        Pump();
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(fits(WindowFrame(f).statusPanel(i))) << WindowFrame(f).statusPanel(i)->text().toStdString();
        EXPECT_EQ(WindowFrame(f).statusPanel(3)->text(), QStringLiteral("DBISAMQuery Unprepared     "));
        EXPECT_GE(WindowFrame(f).statusPanel(3)->width(), 155);
        EXPECT_GT(WindowFrame(f).statusPanel(0)->width(), 0);
    }
    EXPECT_EQ(WindowFrame(f).databaseCombo()->width(), 280) << "a wide window gives the list its full width";
}

TEST_F(WindowLayout, TheCountQuestionShowsWhole)
{
    EnsureApplication();
    TInputDlg dialog;
    dialog.setWindowTitle(QStringLiteral("Live Append Test"));
    for (const char* count : {"0", "100,000", "12,345,678"}) {
        dialog.Label1->setText(
            QStringLiteral("ATable currently has %1 records.\r\n\r\nHow many records do you want to append?")
                .arg(QLatin1String(count)));
        dialog.show();
        Pump();
        EXPECT_LE(dialog.Label1->heightForWidth(dialog.Label1->width()), dialog.Label1->height()) << count;
        EXPECT_EQ(dialog.Label1->geometry(), QRect(17, 24, 257, 51));
        dialog.hide();
    }
}

TEST_F(WindowLayout, EveryStartHasTheFormsSizeAndPage)
{
    TMainForm& first = Start();
    EXPECT_EQ(first.size(), QSize(650, 450));
    first.setGeometry(40, 60, 820, 610);
    WindowFrame(first).notebook()->setCurrentWidget(LogPage(first).sheet());
    Pump();
    EXPECT_TRUE(first.close());
    form.reset();
    TMainForm& second = Start();
    EXPECT_EQ(second.size(), QSize(650, 450)) << "nothing of the window is kept between runs";
    EXPECT_EQ(WindowFrame(second).notebook()->currentWidget(), SqlPage(second).sheet());
}

TEST_F(WindowLayout, GridColumnsFitTitlesAndValuesAndKeepTheWidthsTheUserSets)
{
    TMainForm& f = Start();
    f.resize(1000, 700);
    exec(QStringLiteral("CREATE TABLE Customer (ID INTEGER PRIMARY KEY, CUSTOMERSINCE VARCHAR(10), "
                        "COMPANY VARCHAR(60), NOTE VARCHAR(400))"));
    const QString longNote = QString(300, u'W');
    exec(QStringLiteral("INSERT INTO Customer VALUES (1, '2001-01-01', 'Kauai Dive Shoppe Incorporated', '%1')")
             .arg(longNote));
    exec(QStringLiteral("INSERT INTO Customer VALUES (2, '1999-12-31', 'Unisco', 'short')"));
    const QString statement = QStringLiteral("select * from Customer");
    runSQL(statement);
    ASSERT_TRUE(f.MainDataSet()->Active());

    for (QTableView* grid : {DataPage(f).grid(), SqlPage(f).grid()}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        const QHeaderView* header = grid->horizontalHeader();
        const QAbstractItemModel* model = grid->model();
        ASSERT_EQ(model->columnCount(), 4);
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            EXPECT_LE(header->fontMetrics().horizontalAdvance(title), header->sectionSize(c)) << title.toStdString();
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString value = model->data(model->index(r, c)).toString();
                if (value != longNote) {
                    EXPECT_LE(grid->fontMetrics().horizontalAdvance(value), header->sectionSize(c))
                        << value.toStdString();
                }
            }
        }
        // A value far wider than a column sensibly is does not widen it beyond the largest width.
        EXPECT_LE(header->sectionSize(3), 300);
        EXPECT_LT(header->sectionSize(0), header->sectionSize(2));
    }

    // The user widens a column; the same statement shown again keeps it, after an edit and a new run too.
    DataPage(f).grid()->horizontalHeader()->resizeSection(2, 377);
    Trigger("ac_DataCloseDataset");
    RunJob("ac_DataOpenDataset");
    EXPECT_EQ(DataPage(f).grid()->horizontalHeader()->sectionSize(2), 377);
    runSQL(statement);
    EXPECT_EQ(DataPage(f).grid()->horizontalHeader()->sectionSize(2), 377);
    // Another statement gets widths of its own.
    runSQL(QStringLiteral("select COMPANY from Customer"));
    EXPECT_NE(DataPage(f).grid()->horizontalHeader()->sectionSize(0), 377);
}

TEST_F(WindowLayout, AboutGivesTheFullVersionsAndTheConnectedServers)
{
    TMainForm& f = Start();
    const QRegularExpression fullFirebird(QStringLiteral("BDE/Paradox: Firebird \\d+\\.\\d+\\.\\d+\\.\\d+, embedded"));
    const QRegularExpression sqlite(QStringLiteral("DBISAM: SQLite \\d+\\.\\d+\\.\\d+"));
    struct Case {
        int engine;
        const char* server; // a pattern of the Advantage line
    } cases[] = {
        {0, "^Advantage: PostgreSQL, libpq \\d+\\.\\d+$"},
        {2, "^Advantage: PostgreSQL \\d+\\.\\d+ \\(local\\), libpq \\d+\\.\\d+$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        WindowFrame(f).engineCombo()->setCurrentIndex(c.engine);
        f.Guarded([&] { f.DBEngineComboChange(); });
        ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
        // The box is shown modally; it is closed as soon as it shows.
        QMetaObject::invokeMethod(
            &f, [&] { Control<TAboutBox>(f, "AboutBox")->accept(); }, Qt::QueuedConnection);
        Action(f, "ac_HelpAbout")->trigger();
        const QString text = Control<TAboutBox>(f, "AboutBox")->Comments->text();
        EXPECT_TRUE(text.contains(fullFirebird)) << text.toStdString();
        EXPECT_TRUE(text.contains(sqlite)) << text.toStdString();
        const QStringList lines = text.split(u'\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(lines[3].contains(QRegularExpression(QLatin1String(c.server)))) << lines[3].toStdString();
        const QFontMetrics metrics(Control<TAboutBox>(f, "AboutBox")->Comments->font());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), Control<TAboutBox>(f, "AboutBox")->Comments->width())
                << line.toStdString();
    }
}

} // namespace
