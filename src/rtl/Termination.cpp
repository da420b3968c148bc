#include "rtl/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <pthread.h>
#include <unistd.h>

namespace {

extern "C" void endOnSignal(int signal)
{
    // Delivered as soon as the handlers that run now return, with the default action: the program ends.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The handler's end of the pipe that hands a termination signal to the application's thread.
int quitPipe[2] = {-1, -1};

extern "C" void quitOnSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = write(quitPipe[1], &byte, 1);
    // The next one ends the program without waiting for the loops.
    struct sigaction action = {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    errno = saved;
}

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

bool interruptTaken = false;

} // namespace

void KeepDefaultTermination()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action = {};
        action.sa_handler = endOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void QuitOnTermination()
{
    if (quitPipe[0] >= 0 || pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        while (read(quitPipe[0], &byte, 1) == 1) {
        }
        // exit, not quit: quit would first close the windows, and a window may ask its questions then.
        QCoreApplication::exit(0);
    });
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action = {};
        action.sa_handler = quitOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void HoldInterrupts()
{
    const sigset_t set = interruptSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool InterruptArrived()
{
    if (!interruptTaken) {
        const sigset_t set = interruptSet();
        const timespec now = {0, 0};
        interruptTaken = sigtimedwait(&set, nullptr, &now) == SIGINT;
    }
    return interruptTaken;
}
