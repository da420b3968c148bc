#include "rtl/Termination.h"

#include <csignal>
#include <initializer_list>

namespace {

extern "C" void endOnSignal(int signal)
{
    // Delivered as soon as the handlers that run now return, with the default action: the program ends.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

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
