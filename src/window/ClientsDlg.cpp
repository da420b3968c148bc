/*
 * Carries a clients request into four input fields and back. The constructor makes the fields and
 * loads the workload picker before it calls Fill, because Fill can select only a workload the
 * picker already holds. OK just accepts the dialog; the values are checked in Read, which parses
 * them into a copy, hands the copy over when every field has passed, and then calls Fill to show
 * what was understood.
 */
#include "window/ClientsDlg.h"

#include "jobs/ClientsRequest.h"
#include "jobs/Job.h"
#include "results/ClientsRecord.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// What each workload's transaction does, as the picker offers it.
QString workloadCaption(const QString& name)
{
    if (name == QLatin1String("read"))
        return QStringLiteral("read: one row of Table1 by a random key");
    if (name == QLatin1String("read-write"))
        return QStringLiteral("read-write: a read, an update and an insert");
    if (name == QLatin1String("queries"))
        return QStringLiteral("queries: one of the 25 test queries");
    // A workload without a caption is still offered, under its bare name.
    return name;
}

QLabel* hint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps the label from reading any part of the hint as markup.
    label->setTextFormat(Qt::PlainText);
    label->setEnabled(false); // the palette's quieter text
    return label;
}

} // namespace

TClientsDlg::TClientsDlg(const TClientsRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ClientsDlg"));
    setWindowTitle(QStringLiteral("Concurrent Clients Test"));

    ClientsEdit = new QLineEdit(this);
    ClientsEdit->setObjectName(QStringLiteral("ClientsEdit"));
    DurationEdit = new QLineEdit(this);
    DurationEdit->setObjectName(QStringLiteral("DurationEdit"));
    WarmupEdit = new QLineEdit(this);
    WarmupEdit->setObjectName(QStringLiteral("WarmupEdit"));
    WorkloadCombo = new QComboBox(this);
    WorkloadCombo->setObjectName(QStringLiteral("WorkloadCombo"));
    // The caption is for the eye only: the name travels as the item's data, and both
    // SelectWorkload and Read go by that, so captions can be reworded freely.
    for (const QString& name : ClientsWorkloads())
        WorkloadCombo->addItem(workloadCaption(name), name);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(QStringLiteral("Number of &clients:"), ClientsEdit);
    form->addRow(
        QString(),
        hint(QStringLiteral("1 to %1; a list such as 1,2,4,8,16 runs each count in turn").arg(kMostClients), this));
    form->addRow(QStringLiteral("&Duration (seconds):"), DurationEdit);
    form->addRow(QStringLiteral("&Warm-up (seconds):"), WarmupEdit);
    form->addRow(QString(), hint(QStringLiteral("before the duration, not counted"), this));
    form->addRow(QStringLiteral("Wor&kload:"), WorkloadCombo);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QDialogButtonBox::Ok);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject); // Escape rejects as well

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // The dialog is held at its layout's size hint, so the user cannot stretch it and it follows
    // the fonts and texts in use.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(ClientsEdit, DurationEdit);
    setTabOrder(DurationEdit, WarmupEdit);
    setTabOrder(WarmupEdit, WorkloadCombo);
    // This has to come after the picker is loaded, or the request's workload would not be found.
    Fill(request);
}

void TClientsDlg::Fill(const TClientsRequest& request)
{
    ClientsEdit->setText(ClientCountsText(request.Counts));
    DurationEdit->setText(QString::number(request.DurationSeconds));
    WarmupEdit->setText(QString::number(request.WarmupSeconds));
    // The result is ignored: a workload that is not offered leaves the picker on the item it had.
    SelectWorkload(request.Workload);
}

bool TClientsDlg::SelectWorkload(const QString& name)
{
    const int index = WorkloadCombo->findData(name);
    if (index < 0)
        return false;
    WorkloadCombo->setCurrentIndex(index);
    return true;
}

bool TClientsDlg::Read(TClientsRequest& request, QString& problem)
{
    // Parsing goes into a copy, so with good counts but a bad duration the caller's request keeps
    // its old counts too.
    TClientsRequest read = request;
    const QString workload = WorkloadCombo->currentData().toString();
    // It sets the message and returns false, so a failed check can leave Read in one statement.
    // All three texts are put in by one call, which keeps a typed "%3" as it is instead of
    // replacing it with the allowed values.
    auto refuse = [&problem](const QString& field, const QString& text, const QString& allowed) {
        problem = QStringLiteral("%1: '%2' is not allowed.\r\nIt takes %3.").arg(field, text.trimmed(), allowed);
        return false;
    };
    // The checks follow the order of the form and stop at the first bad field, so problem tells of
    // one field at a time.
    if (!ReadClientCounts(ClientsEdit->text(), read.Counts))
        return refuse(QStringLiteral("Number of clients"), ClientsEdit->text(),
                      ClientCountsAllowed() + QStringLiteral(", one or a comma list such as 1,2,4,8,16"));
    if (!ReadClientsDuration(DurationEdit->text(), read.DurationSeconds))
        return refuse(QStringLiteral("Duration"), DurationEdit->text(),
                      ClientsDurationAllowed() + QStringLiteral(" (seconds)"));
    if (!ReadClientsWarmup(WarmupEdit->text(), read.WarmupSeconds))
        return refuse(QStringLiteral("Warm-up"), WarmupEdit->text(),
                      ClientsWarmupAllowed() + QStringLiteral(" (seconds)"));
    // With no item selected the name is empty and is put to the same check as the others.
    if (!ReadClientsWorkload(workload, read.Workload))
        return refuse(QStringLiteral("Workload"), workload, ClientsWorkloadsAllowed());
    request = read;
    // The fields now show the parsed values, which may be written differently from what was typed.
    Fill(request);
    return true;
}

void TClientsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window, and must not disturb the user's place. When the program shows the dialog, the focus
    // returns to the first field with its text selected, ready to be typed over.
    if (!event->spontaneous()) {
        ClientsEdit->setFocus(Qt::OtherFocusReason);
        ClientsEdit->selectAll();
    }
}
