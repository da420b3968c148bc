// Browsing and editing a result in the window: Open and Close Dataset, "Edit in grid" and the navigator.
#include "db/DataSet.h"
#include "support/WindowFixture.h"
#include "ui/DataGridModel.h"
#include "ui/GridNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>

namespace {

class BrowseData : public WindowFixture {
protected:
    void prepareTable()
    {
        exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (%1, 'n%1')").arg(i));
    }
};

TEST_F(BrowseData, CloseThenOpenRerunsWithoutPreparingAgain)
{
    TMainForm& f = Start();
    prepareTable();
    f.SQLMemo->setPlainText(QStringLiteral("select * from T"));
    RunJob("ac_DataRunSQL");
    ASSERT_TRUE(f.MainDataSet()->Active());
    EXPECT_EQ(f.DataGrid->model()->rowCount(), 3);
    EXPECT_EQ(f.SQLGrid->model()->rowCount(), 3);
    Trigger("ac_DataCloseDataset");
    EXPECT_FALSE(f.MainDataSet()->Active());
    EXPECT_TRUE(f.SQLGrid->isHidden());
    EXPECT_TRUE(f.ac_DataOpenDataset->isEnabled());
    EXPECT_EQ(f.DataGrid->model()->rowCount(), 0);
    exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (4, 'n4')"));
    RunJob("ac_DataOpenDataset");
    EXPECT_TRUE(f.MainDataSet()->Active());
    EXPECT_TRUE(f.SQLPrepared);
    EXPECT_EQ(f.QueryStateText, QStringLiteral("DBISAMQuery Prepared"));
    EXPECT_EQ(f.InfoText2, QStringLiteral("Records: 4"));
    EXPECT_FALSE(f.SQLGrid->isHidden());
    EXPECT_EQ(f.DataGrid->model()->rowCount(), 4);
    EXPECT_TRUE(f.LogMemo->toPlainText().count(QStringLiteral("[ Query ]")) == 1); // the reopen logs nothing
}

TEST_F(BrowseData, EditInGridOnlyForAnEditableResult)
{
    TMainForm& f = Start();
    prepareTable();
    f.SQLMemo->setPlainText(QStringLiteral("select count(*) from T"));
    RunJob("ac_DataRunSQL");
    ASSERT_TRUE(f.MainDataSet()->Active());
    EXPECT_FALSE(f.DatasetEditable);
    dialogs.boxAnswers = {mbOK};
    f.EditableCB->setChecked(true);
    EXPECT_FALSE(f.EditableCB->isChecked());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("The dataset is not editable."));
    EXPECT_EQ(f.GridNavigator->width(), 96);

    f.SQLMemo->setPlainText(QStringLiteral("select * from T"));
    RunJob("ac_DataRunSQL");
    EXPECT_TRUE(f.DatasetEditable);
    f.EditableCB->setChecked(true);
    EXPECT_TRUE(f.EditableCB->isChecked());
    EXPECT_TRUE(f.GridNavigator->EditLayout());
    EXPECT_EQ(f.GridNavigator->width(), 240);
    EXPECT_EQ(f.SQLGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    // An edit in the Browse Data grid is written to the table.
    QAbstractItemModel* model = f.DataGrid->model();
    ASSERT_TRUE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(1, 1), QStringLiteral("changed")));
    ASSERT_TRUE(f.DataGridModel->Post());
    f.LookupDataSet()->SetSQLText(QStringLiteral("select Name from T where ID = 2"));
    f.LookupDataSet()->Open();
    EXPECT_EQ(f.LookupDataSet()->Fields(0)->AsString(), QStringLiteral("changed"));
    f.LookupDataSet()->Close();
}

} // namespace
