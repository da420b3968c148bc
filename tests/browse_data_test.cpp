// Browsing and editing a result in the window: Open and Close Dataset, "Edit in grid" and the navigator.
#include "db/DataSet.h"
#include "support/WindowFixture.h"
#include "window/grid/DataGridModel.h"
#include "window/grid/GridNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>

namespace {

// Drives the window through its actions as a user would, with a table of known rows behind it. The
// tests then check that the dataset, the statement's state and the grids of the two pages agree
// with each other.
class BrowseData : public WindowFixture {
protected:
    // Leaves T with the rows (1, 'n1') to (3, 'n3'). The row counts of the tests rest on these
    // three.
    void prepareTable()
    {
        exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        // One arg() call fills both places marked %1, so i = 2 inserts (2, 'n2').
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (%1, 'n%1')").arg(i));
    }
};

TEST_F(BrowseData, CloseThenOpenRerunsWithoutPreparingAgain)
{
    TMainForm& f = Start();
    prepareTable();
    SqlPage(f).memo()->setPlainText(QStringLiteral("select * from T"));
    RunJob("ac_DataRunSQL");
    ASSERT_TRUE(f.MainDataSet()->Active());
    EXPECT_EQ(DataPage(f).grid()->model()->rowCount(), 3);
    EXPECT_EQ(SqlPage(f).grid()->model()->rowCount(), 3);
    Trigger("ac_DataCloseDataset");
    EXPECT_FALSE(f.MainDataSet()->Active());
    EXPECT_TRUE(SqlPage(f).grid()->isHidden());
    EXPECT_TRUE(Action(f, "ac_DataOpenDataset")->isEnabled());
    EXPECT_EQ(DataPage(f).grid()->model()->rowCount(), 0);
    // Added while the dataset is closed: the count of 4 after opening shows that the query ran
    // again, where rows kept from the first run would give 3.
    exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (4, 'n4')"));
    RunJob("ac_DataOpenDataset");
    EXPECT_TRUE(f.MainDataSet()->Active());
    EXPECT_TRUE(f.Statement().SQLPrepared);
    EXPECT_EQ(f.Statement().QueryStateText, QStringLiteral("DBISAMQuery Prepared"));
    EXPECT_EQ(f.Statement().InfoText2, QStringLiteral("Records: 4"));
    EXPECT_FALSE(SqlPage(f).grid()->isHidden());
    EXPECT_EQ(DataPage(f).grid()->model()->rowCount(), 4);
    EXPECT_TRUE(LogPage(f).memo()->toPlainText().count(QStringLiteral("[ Query ]")) == 1); // the reopen logs nothing
}

TEST_F(BrowseData, EditInGridOnlyForAnEditableResult)
{
    TMainForm& f = Start();
    prepareTable();
    SqlPage(f).memo()->setPlainText(QStringLiteral("select count(*) from T"));
    RunJob("ac_DataRunSQL");
    ASSERT_TRUE(f.MainDataSet()->Active());
    EXPECT_FALSE(f.DatasetEditable);
    // The answer has to be there before the box is ticked, as the message comes up within
    // setChecked() and the tick is already gone when it returns.
    dialogs.boxAnswers = {mbOK};
    DataPage(f).editable()->setChecked(true);
    EXPECT_FALSE(DataPage(f).editable()->isChecked());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("The dataset is not editable."));
    // Still the narrow navigator: the refused tick did not switch it to the edit layout, which is
    // 240 wide.
    EXPECT_EQ(DataPage(f).navigator()->width(), 96);

    SqlPage(f).memo()->setPlainText(QStringLiteral("select * from T"));
    RunJob("ac_DataRunSQL");
    EXPECT_TRUE(f.DatasetEditable);
    DataPage(f).editable()->setChecked(true);
    EXPECT_TRUE(DataPage(f).editable()->isChecked());
    EXPECT_TRUE(DataPage(f).navigator()->EditLayout());
    EXPECT_EQ(DataPage(f).navigator()->width(), 240);
    EXPECT_EQ(SqlPage(f).grid()->selectionBehavior(), QAbstractItemView::SelectRows);
    // An edit in the Browse Data grid is written to the table.
    QAbstractItemModel* model = DataPage(f).grid()->model();
    // Row 1, column 1, both counted from 0: the Name of the row with ID 2, which is read back
    // below.
    ASSERT_TRUE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(1, 1), QStringLiteral("changed")));
    ASSERT_TRUE(DataPage(f).model()->Post());
    // Read through a second dataset, so that the value comes from the table and not from the
    // grid's own model.
    f.LookupDataSet()->SetSQLText(QStringLiteral("select Name from T where ID = 2"));
    f.LookupDataSet()->Open();
    EXPECT_EQ(f.LookupDataSet()->Fields(0)->AsString(), QStringLiteral("changed"));
    f.LookupDataSet()->Close();
}

} // namespace
