#pragma once
// The Concurrent Clients Test's questions before it starts: the number of clients (one count, or a comma
// list that runs each count in turn), the counted duration, the warm-up before it and the workload. The
// window makes the dialog once and keeps it, so that it offers the last answers the next time.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TClientsRequest;

class TClientsDlg : public QDialog {
    Q_OBJECT
public:
    // The fields show the request's values.
    explicit TClientsDlg(const TClientsRequest& request, QWidget* parent = nullptr);

    QLineEdit* ClientsEdit;
    QLineEdit* DurationEdit;
    QLineEdit* WarmupEdit;
    QComboBox* WorkloadCombo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Shows the request's values in the fields.
    void Fill(const TClientsRequest& request);
    // Reads the fields into request, checked as the run command checks its options, and shows the values as
    // read. False, with request and the fields untouched, when a field holds a value that is not allowed:
    // problem names the field, what it holds and what it allows.
    bool Read(TClientsRequest& request, QString& problem);
    // Sets the workload offered by its name ("read-write"); false for a name that is not offered.
    bool SelectWorkload(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
};
