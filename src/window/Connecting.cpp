// Connecting off the window's thread: a server that accepts a connection but never answers, or a private
// server that takes its time to start, must not hold up the window. The connect runs on a thread of its
// own while the window keeps painting and offers Cancel in the status bar; everything else of the window
// waits, as it does while a job runs.
#include "window/MainForm.h"

#include "db/ConnectCancel.h"
#include "rtl/Exceptions.h"

#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <exception>
#include <thread>
#include <vector>

namespace {

// What the user could act on waits, the status bar staying with its Cancel: the controls that were enabled.
std::vector<QWidget*> holdWindow(QMainWindow& window)
{
    std::vector<QWidget*> waiting;
    for (QWidget* w : std::initializer_list<QWidget*>{window.menuBar(), window.centralWidget()})
        if (w && w->isEnabled())
            waiting.push_back(w);
    for (QToolBar* bar : window.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->isEnabled())
            waiting.push_back(bar);
    for (QWidget* w : waiting)
        w->setEnabled(false);
    return waiting;
}

} // namespace

void TMainForm::ShowConnectCancel()
{
    if (!ConnectCancelButton) {
        ConnectCancelButton = new QPushButton(QStringLiteral("Cancel"), statusBar());
        ConnectCancelButton->setObjectName(QStringLiteral("ConnectCancelButton"));
        ConnectCancelButton->setFocusPolicy(Qt::StrongFocus);
        statusBar()->addPermanentWidget(ConnectCancelButton);
        QObject::connect(ConnectCancelButton, &QPushButton::clicked, this, [this] { CancelConnect(); });
    }
    ConnectCancelButton->show();
    ConnectCancelButton->setEnabled(true);
    ConnectCancelButton->setFocus();
}

void TMainForm::ConnectOffWindowThread(const QString& target, const std::function<void()>& work)
{
    if (Connecting) {
        // A connect from within a connect (it cannot happen through the window, which waits): at once.
        work();
        return;
    }
    const bool wasBusy = Busy;
    const QString shownStatus = StatusPanels[0]->text();
    QWidget* focused = focusWidget();
    const std::vector<QWidget*> waiting = holdWindow(*this);
    Busy = true;
    Connecting = true;
    connectCancel_ = false;
    StatusPanels[0]->setText(QStringLiteral(" Connecting to %1...").arg(target));
    ShowConnectCancel();

    QEventLoop loop;
    std::exception_ptr error;
    std::thread worker([&] {
        {
            const db::ConnectCancelScope watch(&connectCancel_);
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        }
        // The loop object outlives this call: the window's thread waits for this thread after the loop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    emit ConnectStarted();
    loop.exec();
    worker.join();

    const bool cancelled = connectCancel_.load();
    ConnectCancelButton->hide();
    for (QWidget* w : waiting)
        w->setEnabled(true);
    Connecting = false;
    Busy = wasBusy;
    StatusPanels[0]->setText(shownStatus);
    if (focused && focused->isVisible() && focused->isEnabled())
        focused->setFocus();
    // A connect that was done before it saw the cancel stands.
    if (error && cancelled)
        throw EAbort();
    if (error)
        std::rethrow_exception(error);
}

void TMainForm::CancelConnect()
{
    if (!Connecting)
        return;
    connectCancel_ = true;
    ConnectCancelButton->setEnabled(false);
}
