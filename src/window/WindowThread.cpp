// Running window work from the worker: either the worker waits while the window's thread does it (an
// error raised there comes back to the worker), or it only posts the work and goes on.
#include "window/MainForm.h"

#include <QThread>
#include <exception>
#include <utility>

void TMainForm::OnWindowThread(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void TMainForm::PostToWindowThread(std::function<void()> fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}
