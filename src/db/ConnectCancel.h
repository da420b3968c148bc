#pragma once
// A connect in progress can be given up from another thread. The thread that connects names the flag it
// watches for as long as the scope lives; a driver that can end its connect early asks ConnectCancelled()
// while it waits (for a server's answer, for a server to start). A driver whose connect cannot be ended
// early finishes it as usual.
#include <atomic>

namespace db {

class ConnectCancelScope {
public:
    explicit ConnectCancelScope(const std::atomic<bool>* flag);
    ~ConnectCancelScope();
    ConnectCancelScope(const ConnectCancelScope&) = delete;
    ConnectCancelScope& operator=(const ConnectCancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// The flag the calling thread's connect watches; nullptr when no one can cancel it.
const std::atomic<bool>* ConnectCancelFlag();
// True when the calling thread's connect was asked to give up.
bool ConnectCancelled();

} // namespace db
