#pragma once
// The About box: the program's title, its version from the version record, a credit line and the engines
// and libraries the program runs on. The main window creates it on first use and keeps it.
#include <QDialog>
#include <QFont>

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

    // The four lines of the acknowledgement, with the full versions of the libraries loaded and, when the
    // window is connected to a server, the server's version.
    static QString AcknowledgementText(const QString& serverVersion = QString());
    // Shows the server the window is connected to (empty: none) in the acknowledgement.
    void SetServerVersion(const QString& serverVersion);

public slots:
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    QFont commentsFont_;
};
