/*
 * Opens the window on a local server that stays silent, cancels the connect after a wait, and
 * prints how late the event loop ran meanwhile. The listener supplies the port, a temporary
 * folder's connection.conf carries it, and SelectDatabase starts the connect from that folder. The
 * sample list is shared with other workloads, so their samples are set aside and put back.
 */
#include "ConnectProbe.h"

#include "BenchWindow.h"
#include "EventLoopProbe.h"
#include "Stats.h"

#include "support/EngineContext.h"
#include "window/MainForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A loopback listener whose connections the system completes and nobody answers; 0 when none could be made.
int silentListener(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed address asks for port 0, so the system picks a free one and getsockname reads it
    // back. The backlog lets handshakes complete without an accept.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

void PrintConnectEventLoopLine(const EngineContext& engine)
{
    if (EngineSlot(engine) != 2)
        return;
    quint16 port = 0;
    const int listener = silentListener(port);
    if (listener < 0)
        return;
    QTemporaryDir remote;
    QFile conf(remote.filePath(QStringLiteral("connection.conf")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(QStringLiteral("host=127.0.0.1 port=%1 dbname=bench user=bench sslmode=disable connect_timeout=60\n")
                       .arg(port)
                       .toUtf8());
    conf.close();

    TMainForm::ExeFolderOverride = BenchAppFolder();
    BenchDialogs dialogs;
    auto form = std::make_unique<TMainForm>(&dialogs);
    TMainForm& f = *form;
    f.DataFolder = BenchDataFolder();
    f.findChild<QComboBox*>(QStringLiteral("DBEngineCombo"))->setCurrentIndex(2);
    f.Guarded([&f] { f.DBEngineComboChange(); });

    // The samples of this connect only: the job workloads' samples wait meanwhile.
    std::vector<double> jobs;
    jobs.swap(EventLoopSamples());
    bool cancelling = false;
    // Only the first start arms the timer; its 2000 ms end well before the 60-second
    // connect_timeout.
    QObject::connect(&f, &TMainForm::ConnectStarted, &f, [&] {
        if (!cancelling) {
            cancelling = true;
            QTimer::singleShot(2000, &f, [&f] { f.CancelConnect(); });
        }
    });
    {
        const EventLoopProbe probe;
        f.Guarded([&] { f.SelectDatabase(remote.path()); });
    }
    std::vector<double>& s = EventLoopSamples();
    if (!s.empty())
        std::printf("%s ui connect_p99_ms=%.1f max_ms=%.1f samples=%zu\n", engine.id.c_str(), Percentile(s, 99),
                    *std::max_element(s.begin(), s.end()), s.size());
    std::fflush(stdout);
    // The shared list gets its earlier samples back, and this connect's samples go away with the
    // local vector.
    s.swap(jobs);
    // The form goes while the listener is still open and the flag its signal handler refers to
    // still exists.
    form.reset();
    ::close(listener);
}
