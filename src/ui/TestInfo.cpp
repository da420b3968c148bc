// The test information viewer of the Test Center: the description picker, what a pick shows, and clearing
// the pane.
#include "ui/TestInfo.h"

#include "benchmarks/TestTable.h"
#include "core/MainForm.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"

#include <QComboBox>
#include <QPlainTextEdit>

void SetUpTestInfoCombo(TMainForm& form)
{
    QComboBox* combo = form.TestInfoCombo;
    if (combo->count() > 0)
        return;
    for (const TTest& test : Tests())
        combo->addItem(QStringLiteral(" %1").arg(QLatin1String(test.Title)));
    combo->setCurrentIndex(-1);
    // activated, not a change of index: picking the shown item again reloads its file.
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), &form,
                     [&form] { form.Guarded([&form] { TestInfoComboChange(form); }); });
}

void TestInfoComboChange(TMainForm& form)
{
    form.TestMemo->setFocus();
    const int index = form.TestInfoCombo->currentIndex();
    if (index < 0 || index >= int(Tests().size()))
        return;
    const QString fileName = QStringLiteral("%1%2").arg(form.DocsFolder, QLatin1String(Tests()[index].Description));
    form.TestMemo->setPlainText(
        QString::fromUtf8(ReadWholeFile(fileName)).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TMainForm::ClearTestInfo()
{
    // The window's start-up runs this before anything else touches the picker.
    SetUpTestInfoCombo(*this);
    TestMemo->clear();
    TestInfoCombo->setCurrentIndex(-1);
}
