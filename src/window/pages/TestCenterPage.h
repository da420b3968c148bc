#pragma once
// The Test Center page: the description picker and the clear button on its bar, the test pane into which
// the tests write, and one button per test of the test table, each doing what its command does.
#include "window/pages/Page.h"

#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QPlainTextEdit;
class TToolBarGuard;

class TTestCenterPage : public TPage {
    Q_OBJECT

public:
    // testCommands: the command of each test of the test table, in the table's order.
    TTestCenterPage(const std::vector<QAction*>& testCommands, TToolBarGuard& guard, THandlerRunner run);

    // Where the test descriptions are read from.
    void SetDocsFolder(const QString& folder) { docsFolder_ = folder; }
    // The picker's pick: the pane gets the focus and shows the picked test's description, replacing what it
    // held. A file that cannot be read raises a file error and leaves the pane as it was.
    void TestInfoComboChange();
    // The pane and the picker emptied (the clear button, and every test command before it starts).
    void ClearTestInfo();
    // The test's lines: emptied, added to.
    void ClearLines();
    void AppendLines(const QString& text);

    void FocusWorkControl() override;
    QWidget* FocusEntered(QWidget* now, bool busy) override;
    int HelpTopic() const override { return 6; }

protected:
    QPlainTextEdit* Pane() const override;

private:
    void CreateButtons(const std::vector<QAction*>& testCommands);

    QComboBox* TestInfoCombo;
    QFrame* ButtonsPanel;
    QPlainTextEdit* TestMemo;
    QString docsFolder_;
};
