/*
 * Lets the user read a test's description and start tests whose output lands in the same pane. The
 * test table fills both the picker and the row of buttons, so a position in either is the position
 * in the table. A pick goes through Run to the file load, while a button click only triggers its
 * command's action. Loading, clearing and the appended test lines all write to TestMemo, so a
 * loaded description replaces what a test left there.
 */
#include "window/pages/TestCenterPage.h"

#include "jobs/TestTable.h"
#include "rtl/Files.h"
#include "window/pages/PageControls.h"
#include "window/pages/ToolBarGuard.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TTestCenterPage::TTestCenterPage(const std::vector<QAction*>& testCommands, TToolBarGuard& guard, THandlerRunner run)
    : TPage("TestSheet", std::move(run))
{
    QVBoxLayout* layout = PageLayout(this);
    QToolBar* bar = PageBar(this, "TestBar");
    bar->addWidget(Named(new QLabel(QStringLiteral("View Test Information:  "), bar), "InfoLabel"));
    TestInfoCombo = Named(new QComboBox(bar), "TestInfoCombo");
    TestInfoCombo->setFixedWidth(150);
    bar->addWidget(TestInfoCombo);
    bar->addSeparator();
    QAction* clear = ClearMemoAction(this);
    ToolButton(bar, clear, "tbtn_ClearTestMemo");
    bar->addSeparator();
    layout->addWidget(bar);
    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(2);
    TestMemo = TextPane(body, "TestMemo", true);
    ButtonsPanel = Named(new QFrame(body), "ButtonsPanel");
    ButtonsPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CreateButtons(testCommands);
    bodyLayout->addWidget(TestMemo, 1);
    bodyLayout->addWidget(ButtonsPanel);
    layout->addWidget(body, 1);

    // One item per test of the test table.
    for (const TTest& test : Tests())
        TestInfoCombo->addItem(QStringLiteral(" %1").arg(QLatin1String(test.Title)));
    // A combo box makes its first added item current, so the index goes back to -1 to start with
    // nothing picked, the state OpensOnFirstItem looks for.
    TestInfoCombo->setCurrentIndex(-1);
    guard.Watch(TestInfoCombo,
                TToolBarGuard::ToolBarControl | TToolBarGuard::TypedKeysGoBack | TToolBarGuard::OpensOnFirstItem);
    // activated, not a change of index: picking the shown item again reloads its file.
    connect(TestInfoCombo, qOverload<int>(&QComboBox::activated), this,
            [this] { Run([this] { TestInfoComboChange(); }); });
    SetClearCommand(clear);
    connect(clear, &QAction::triggered, this, [this] { Run([this] { ClearTestInfo(); }); });
}

void TTestCenterPage::CreateButtons(const std::vector<QAction*>& testCommands)
{
    // One button per test, captioned with its title, doing what its command does. The buttons are 140 wide,
    // or as wide as the longest caption needs in the desktop's font.
    std::vector<QPushButton*> made;
    int width = 140;
    for (const TTest& test : Tests()) {
        made.push_back(Named(new QPushButton(QLatin1String(test.Title), ButtonsPanel), test.Command.Button));
        width = std::max(width, made.back()->sizeHint().width());
    }
    // The tops run 1, 26, 51 and so on, so the buttons touch without a gap.
    int top = 1;
    for (size_t i = 0; i < made.size(); ++i) {
        QPushButton* b = made[i];
        b->setGeometry(2, top, width, 25);
        // Needs testCommands to hold at least one entry per test, as the index is not checked
        // against its size.
        QAction* a = testCommands[i];
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        top += 25;
    }
    // Two pixels stay free on each side: buttons 140 wide give a panel of 144.
    ButtonsPanel->setFixedWidth(width + 4);
}

void TTestCenterPage::TestInfoComboChange()
{
    TestMemo->setFocus();
    const int index = TestInfoCombo->currentIndex();
    if (index < 0 || index >= int(Tests().size()))
        return;
    // Folder and name are joined with nothing between them, so one of the two must carry the
    // separator.
    const QString fileName = QStringLiteral("%1%2").arg(docsFolder_, QLatin1String(Tests()[index].Description));
    TestMemo->setPlainText(
        QString::fromUtf8(ReadWholeFile(fileName)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TTestCenterPage::ClearTestInfo()
{
    TestMemo->clear();
    // Setting the index in code does not emit activated, so no description is loaded into the pane
    // just emptied.
    TestInfoCombo->setCurrentIndex(-1);
}

void TTestCenterPage::ClearLines() { TestMemo->clear(); }
void TTestCenterPage::AppendLines(const QString& text) { AppendPaneLines(TestMemo, text); }
QPlainTextEdit* TTestCenterPage::Pane() const { return TestMemo; }

void TTestCenterPage::FocusWorkControl() { ButtonsPanel->setFocus(); }

QWidget* TTestCenterPage::FocusEntered(QWidget* now, bool busy)
{
    // Focus on a single button is answered with the whole panel, which is also what
    // FocusWorkControl focuses.
    if (now == ButtonsPanel || ButtonsPanel->isAncestorOf(now))
        return ButtonsPanel;
    if (now != TestMemo)
        return nullptr;
    // The job writes into the pane: the focus stays on the buttons meanwhile.
    if (busy) {
        ButtonsPanel->setFocus();
        return nullptr;
    }
    return TestMemo;
}
