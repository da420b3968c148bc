#pragma once
// A TCP listener on loopback that takes connections (the system completes them) and never says a word: a
// client's connect to it waits until the client gives up or is cancelled.
#include <QtGlobal>
#include <vector>

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // 0 when no listener could be made.
    quint16 port() const { return port_; }
    // True once a client has connected (its connection is kept open, unanswered).
    bool reached();

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::vector<int> taken_;
};
