#pragma once
// The input dialog: a modal question with one text field. One dialog is created at start-up and reused:
// the caller sets the caption, Label1's text (the question) and Edit1's text (the proposed answer), calls
// exec() and on QDialog::Accepted reads Edit1's text back. The dialog does not check the answer.
#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TInputDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInputDlg(QWidget* parent = nullptr);

    QFrame* Bevel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Sizes the question's font so that the whole question shows in Label1 (done when the dialog shows).
    void FitQuestion();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};
