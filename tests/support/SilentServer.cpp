/*
 * Listens on a loopback port and collects connections without reading or writing them. The
 * constructor sets port_ only when every step worked, reached() takes what is pending without
 * blocking, and the destructor closes the taken connections and the listener.
 */
#include "support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentServer::SilentServer()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The address was bound with port 0, so the system picks a free port and getsockname is needed
    // to learn it.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 8) == 0
        && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer()
{
    for (int c : taken_)
        ::close(c);
    if (fd_ >= 0)
        ::close(fd_);
}

bool SilentServer::reached()
{
    for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
        taken_.push_back(c);
    return !taken_.empty();
}
