#include "window/InpDlg.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TInputDlg::TInputDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("InputDlg"));
    setWindowTitle(QStringLiteral("InputDialog"));
    setFixedSize(292, 173);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(9, 8, 273, 121);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(17, 24, 257, 51);
    Label1->setTextFormat(Qt::PlainText); // a question is text; its line breaks start new lines
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(71, 90, 150, Edit1->sizeHint().height());

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(61, 140, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(149, 140, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects as well

    setTabOrder(Edit1, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

void TInputDlg::FitQuestion()
{
    // The question shows whole in the label's fixed frame: in the dialog's font where it fits, else in the
    // largest smaller one that holds every line, wrapped lines included.
    QFont font = this->font();
    Label1->setFont(font);
    while (Label1->heightForWidth(Label1->width()) > Label1->height() && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        Label1->setFont(font);
    }
}

void TInputDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FitQuestion();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TInputDlg::FormShow()
{
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}
