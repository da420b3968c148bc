#include "rtl/Termination.h"

#include <csignal>
#include <ctime>
#include <initializer_list>
#include <pthread.h>

namespace {

extern "C" void endOnSignal(int signal)
{
    // Delivered as soon as the handlers that run now return, with the default action: the program ends.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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
