#pragma once
// The About box: the program's title, its version from the version record, a credit line and the engines
// and libraries the program runs on. The main window creates it on first use and keeps it.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* AboutPanel;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Author;
    QLabel* Comments;
    QPushButton* OKButton;

    // The four lines of the acknowledgement, with the versions of the libraries loaded.
    static QString AcknowledgementText();

public slots:
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
