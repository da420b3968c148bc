#pragma once
// Status panel 0 as a job leaves it, sampled before each call the worker hands to the window (the worker
// waits for each, and every status text is handed over that way), so each text the job shows is seen once.
#include <QObject>
#include <QString>
#include <QStringList>

class QEvent;
class QLabel;
class TMainForm;

class StatusRecorder : public QObject {
public:
    // Keeps the texts that begin with prefix (" Table", " ATable:").
    StatusRecorder(TMainForm& form, QString prefix);
    QStringList texts;

    bool eventFilter(QObject*, QEvent* event) override;
    void sample();

private:
    QLabel* panel_;
    QString prefix_;
    QString last_;
};
