// Running window work from the worker: the worker waits while the window's thread does it, and an error
// raised there comes back to the worker.
#include "core/MainForm.h"

#include <QThread>
#include <exception>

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
