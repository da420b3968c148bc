// The Advantage slot's remote connection: a folder whose connection file names a second, real PostgreSQL
// server on loopback that asks for a password (and a third one that speaks TLS); what such a server says
// is capped before the program keeps it.
#include "db/DatabaseError.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/PgSecrets.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/DbADS.h"
#include "engines/EngineOperations.h"
#include "support/PgServerHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <arpa/inet.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// PostgreSQL refuses to run as root, so a root test run has to hand the server's files to the
// postgres account. Under any other user nothing changes owner. The ASSERT macros end only this
// function: they record the failure, and the caller goes on.
void giveToServerAccount(const QString& path)
{
    if (geteuid() != 0)
        return;
    const passwd* pw = getpwnam("postgres");
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid), 0);
}

// A TCP socket listening on loopback that never answers: the kernel completes connections to it, and
// nothing is ever read or written.
class SilentListener {
public:
    // The zeroed address leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname then reads back which it chose. If bind, listen or getsockname fails, port_
    // keeps its 0, so a caller can tell a failed setup by testing for a port above 0.
    SilentListener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd_, 8) == 0
            && getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port nobody listens on (free again once the probe is gone).
int freePort() { return SilentListener().port(); }

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
bool makeCertificate(const QString& cert, const QString& key)
{
    QProcess p;
    // openssl reports its errors on stderr; merging the channels lets the failure text below carry
    // them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Because -nodes leaves the key without a passphrase, the server can start unattended. The
    // subjectAltName entry carries the IP address, which is what sslmode=verify-full compares with
    // host=127.0.0.1. Being self-signed, the certificate can also act as its own root in
    // sslrootcert.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished also returns false when openssl could not be started at all, so a machine
    // without it ends here as a test failure.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl: " << p.readAll().toStdString();
        return false;
    }
    return true;
}

// A second PostgreSQL server on 127.0.0.1 whose administrator logs in with a password; with TLS, it
// offers encryption with a self-signed certificate (certificate()).
class RemoteServer {
public:
    // Builds the cluster with initdb, adds a certificate if asked, then starts it with pg_ctl. A
    // constructor cannot return a result, so a failed step is recorded with ADD_FAILURE and
    // started stays false; tests assert on started before they use the server.
    explicit RemoteServer(const QString& secret, bool tls = false) : port(freePort()), password(secret)
    {
        // A temporary directory is open to its owner alone. The execute bits for group and others
        // let the postgres account pass through to the paths inside it without being able to list
        // it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                              | QFile::ExeOther);
        data = dir.filePath(QStringLiteral("data"));
        const QString sockets = dir.filePath(QStringLiteral("sockets"));
        const QString pwfile = dir.filePath(QStringLiteral("pw"));
        QDir().mkpath(data);
        QDir().mkpath(sockets);
        QFile pw(pwfile);
        pw.open(QIODevice::WriteOnly);
        pw.write(password.toUtf8());
        // Closing flushes the password to disk; initdb, a separate process, reads the file next.
        pw.close();
        for (const QString& p : {data, sockets, pwfile})
            giveToServerAccount(p);
        QByteArray out;
        // With --auth=scram-sha-256 each way into this server, the local socket included, demands
        // the password. The password tests depend on that: under trust authentication a wrong
        // password would connect.
        if (runAsServerAccount(QStringLiteral("initdb"),
                               {QStringLiteral("-D"), data, QStringLiteral("-U"), user,
                                QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth=scram-sha-256"),
                                QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                                QStringLiteral("--no-instructions")},
                               {}, &out)
            != 0)
            ADD_FAILURE() << "initdb: " << out.toStdString();
        // initdb has stored the password in the cluster by now, so the plain text copy is no
        // longer needed.
        QFile::remove(pwfile);
        // The socket directory lies inside the temporary folder, so the server needs no write
        // access to the system's default one and two servers cannot meet there.
        QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2").arg(port).arg(sockets);
        if (tls) {
            const QString key = dir.filePath(QStringLiteral("server.key"));
            // Leaving here keeps started false, so tests that need this server stop at their
            // assertion and the destructor has nothing to shut down.
            if (!makeCertificate(certificate(), key))
                return;
            // The certificate is read by both sides, by the server account and by the client
            // through sslrootcert, so others may read it. The key is handed over instead:
            // PostgreSQL rejects a key file that belongs to some other ordinary user or is open to
            // others.
            QFile::setPermissions(certificate(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
            giveToServerAccount(key);
            options += QStringLiteral(" -c ssl=on -c ssl_cert_file=%1 -c ssl_key_file=%2").arg(certificate(), key);
        }
        // The -w makes pg_ctl wait until the server accepts connections, so a test can connect as
        // soon as the constructor returns.
        started =
            runAsServerAccount(QStringLiteral("pg_ctl"),
                               {QStringLiteral("-D"), data, QStringLiteral("-l"), data + QStringLiteral("/server.log"),
                                QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")},
                               {}, &out)
            == 0;
        if (!started)
            ADD_FAILURE() << "pg_ctl start: " << out.toStdString();
    }
    ~RemoteServer()
    {
        // This runs before the members are destroyed, so the server is down before dir deletes its
        // data. Fast mode disconnects remaining clients instead of waiting for them to leave.
        if (started)
            runAsServerAccount(QStringLiteral("pg_ctl"),
                               {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("fast"),
                                QStringLiteral("-w"), QStringLiteral("stop")});
    }

    // Carries no password; libpq finds that through PGPASSFILE. One test swaps the database by
    // replacing the exact text "dbname=postgres", so that spelling has to stay in step.
    QString connectionString() const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2").arg(port).arg(user);
    }
    QString certificate() const { return dir.filePath(QStringLiteral("server.crt")); }

    QTemporaryDir dir;
    QString data;
    const QString user = QStringLiteral("remote_admin");
    const int port;
    const QString password;
    // True only after pg_ctl reported a successful start; it also decides whether the destructor
    // stops anything.
    bool started = false;
};

// Both servers are created once and shared by the tests of the suite, so whatever a test creates
// there outlives it unless it is dropped. Folders and their connection files belong to a single
// test.
class AdsRemote : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One random password serves both servers, so a single password file line is enough, and a
        // search for it in recorded text will not match by chance.
        const QString password = QUuid::createUuid().toString(QUuid::Id128);
        server_ = new RemoteServer(password);
        tlsServer_ = new RemoteServer(password, true);
        passFile_ = new QTemporaryDir;
        const QString pgpass = passFile_->filePath(QStringLiteral("pgpass"));
        QFile f(pgpass);
        f.open(QIODevice::WriteOnly);
        // The fields are host, port, database, user and password. The stars stand for port and
        // database, so the line fits both servers and also the extra database a later test
        // creates.
        f.write(QStringLiteral("127.0.0.1:*:*:%1:%2\n").arg(server_->user, password).toUtf8());
        f.close();
        // libpq ignores a password file that group or others can access, and the logins would then
        // fail for lack of a password.
        QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner);
        // Set in this process's environment, so it also reaches the child program that one test
        // starts.
        qputenv("PGPASSFILE", QFile::encodeName(pgpass));
    }
    static void TearDownTestSuite()
    {
        qunsetenv("PGPASSFILE");
        delete passFile_;
        delete tlsServer_;
        delete server_;
    }

    // A database folder holding a connection file with the text.
    QString remoteFolder(const QString& connection)
    {
        // The counter gives each call its own folder, Remote1, Remote2 and so on, so no case finds
        // the connection file of an earlier one.
        const QString folder = folders.filePath(QStringLiteral("Remote%1").arg(++made));
        QDir().mkpath(folder);
        // The file is closed and flushed when this object goes out of scope on return, which is
        // before any caller can connect.
        QFile f(db::pgConnectionFilePath(folder));
        f.open(QIODevice::WriteOnly);
        f.write(connection.toUtf8() + '\n');
        return folder;
    }

    // Connects a new back-end to the folder; returns the error's message, empty when it connected.
    QString connectTo(TAds& ads, const QString& folder)
    {
        // An open connection is dropped before the path changes, so the connect below starts from
        // the new folder.
        ads.Database->SetIsConnected(false);
        ads.Database->ConnectPath = folder;
        try {
            ads.Database->SetIsConnected(true);
            return QString();
        } catch (const EDatabaseError& e) {
            // An empty return value means success, so an error with an empty message would pass
            // for a connection; this check catches that.
            EXPECT_FALSE(e.Message.isEmpty());
            return e.Message;
        }
    }

    static RemoteServer* server_;
    static RemoteServer* tlsServer_;
    static QTemporaryDir* passFile_;
    // Declared per test and not static, so the folders vanish when the test's fixture object is
    // destroyed.
    QTemporaryDir folders;
    int made = 0;
};
RemoteServer* AdsRemote::server_ = nullptr;
RemoteServer* AdsRemote::tlsServer_ = nullptr;
QTemporaryDir* AdsRemote::passFile_ = nullptr;

TEST_F(AdsRemote, ConnectsThroughTheConnectionFileAndRunsWithoutBenchTransactions)
{
    ASSERT_TRUE(server_->started);
    // The leading comment line shows that a line starting with # is skipped and the string after
    // it still counts as the only one.
    const QString folder = remoteFolder(QStringLiteral("# the test server\n") + server_->connectionString());
    TAds ads;
    ASSERT_EQ(connectTo(ads, folder), QString());
    EXPECT_EQ(ads.Database->GetConnectionType(), QStringLiteral("Remote"));
    EXPECT_EQ(ads.EngineTitle(), QStringLiteral("Advantage ADS 5.7"));
    // With a connection file present no private server may be started: there is neither a server
    // object nor a data directory in the folder.
    EXPECT_EQ(ads.Database->LocalServer(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(db::PgLocalServer::dataDirectoryName())));
    // A run's record names the server and its database, never the account's secret.
    const TEngineSettings settings = ads.EngineSettings();
    EXPECT_EQ(settings.connection, RemoteServerConnection());
    EXPECT_EQ(settings.host, QStringLiteral("127.0.0.1:%1").arg(server_->port));
    EXPECT_EQ(settings.database, QStringLiteral("postgres"));
    EXPECT_FALSE(settings.Setting(QStringLiteral("wal_level")).isEmpty());
    for (const auto& s : settings.settings)
        EXPECT_FALSE(s.second.contains(server_->password));

    // The server is shared and tables stay behind, so a leftover from an earlier run of this test
    // is cleared first.
    exec(ads, QStringLiteral("DROP TABLE IF EXISTS Kept"));
    exec(ads, QStringLiteral("CREATE TABLE Kept (ID INTEGER PRIMARY KEY)"));
    TEngineOperations ops;
    ops.CurrentEngine = &ads;
    // On a remote server the bracket does nothing: the rows are in, and nothing is raised.
    EXPECT_NO_THROW(ops.StartBenchTransaction());
    // With no transaction open each statement commits by itself. That is why the rollback below
    // removes nothing and the count is still 2.
    exec(ads, QStringLiteral("INSERT INTO Kept VALUES (1), (2)"));
    EXPECT_FALSE(ads.Database->TransactionActive());
    EXPECT_NO_THROW(ops.RollbackBenchTransaction());
    EXPECT_EQ(ads.TableRecordCount(QStringLiteral("Kept")), 2);
    EXPECT_NO_THROW(ops.CommitBenchTransaction());

    // A disconnect and the next statement reconnect to the same server.
    ads.Database->SetIsConnected(false);
    // The connection type is empty while disconnected. The count that follows has to open the
    // connection on its own, and the type then reads Remote again.
    EXPECT_EQ(ads.Database->GetConnectionType(), QString());
    EXPECT_EQ(ads.TableRecordCount(QStringLiteral("Kept")), 2);
    EXPECT_EQ(ads.Database->GetConnectionType(), QStringLiteral("Remote"));
}

TEST_F(AdsRemote, AServerThatTakesTooFewClientsIsRefusedBeforeAnyConnects)
{
    ASSERT_TRUE(server_->started);
    // The test server keeps initdb's max_connections, far below 256.
    const QString folder = remoteFolder(server_->connectionString());
    TAds ads;
    ASSERT_EQ(connectTo(ads, folder), QString());
    const int room = ads.ClientRoom();
    // These two bounds make the test meaningful: at least one client fits, so a count of 1 could
    // run, while 256 cannot.
    ASSERT_GT(room, 0);
    ASSERT_LT(room, 256);
    exec(ads, QStringLiteral("DROP TABLE IF EXISTS Table1"));
    exec(ads, QStringLiteral("CREATE TABLE Table1 (OrderNo INTEGER PRIMARY KEY)"));
    exec(ads, QStringLiteral("INSERT INTO Table1 VALUES (1)"));
    // An open session would take up one of the server's connections while the child program runs.
    ads.Database->SetIsConnected(false);
    // The program beside this one, as a terminal would run it.
    QProcess run;
    // Resolving /proc/self/exe gives the directory of the running test binary, so the program is
    // found whatever the working directory is. The counts 1,256 pair one that fits with one that
    // does not: a check made count by count would run the first and only then fail.
    run.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/tarnwick"),
              {QStringLiteral("run"), QStringLiteral("--engine"), QStringLiteral("postgres"),
               QStringLiteral("--database"), folder, QStringLiteral("--test"), QStringLiteral("clients"),
               QStringLiteral("--clients"), QStringLiteral("1,256"), QStringLiteral("--duration"), QStringLiteral("1"),
               QStringLiteral("--warmup"), QStringLiteral("0")});
    // waitForFinished covers only the end of the process; whether the run was refused is judged
    // from the exit code and the output below.
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("the test needs 256"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Raise max_connections or run fewer clients"))) << err.toStdString();
    // Refused before the first count ran, not after it.
    EXPECT_FALSE(out.contains(QStringLiteral("Clients: 1,"))) << out.toStdString();
}

TEST_F(AdsRemote, KeepsPasswordsOutOfEveryText)
{
    ASSERT_TRUE(server_->started);
    // The value looks like Sesame1a2b3c4d: a fixed word plus eight random hex digits, so finding
    // it in a message means that it leaked.
    const QString secret = QStringLiteral("Sesame%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString base = server_->connectionString();
    struct Case {
        QString file;
        const char* expected; // part of the message
    };
    // The first four are well-formed strings that carry a secret, as a plain key, a quoted value
    // with a space, a URI user part and the key's passphrase; they must be refused with a pointer
    // to the password file. The last two cannot be parsed, and libpq's own parse errors may quote
    // the offending text, which here is the secret.
    const std::vector<Case> cases = {
        {base + QStringLiteral(" password=") + secret, "~/.pgpass"},
        {base + QStringLiteral(" password='") + secret + QStringLiteral(" x'"), "~/.pgpass"},
        {QStringLiteral("postgresql://remote_admin:%1@127.0.0.1:%2/postgres").arg(secret).arg(server_->port),
         "~/.pgpass"},
        {base + QStringLiteral(" sslpassword=") + secret, "~/.pgpass"},
        {base + QStringLiteral(" ") + secret, "valid connection string"}, // a password without its key
        {QStringLiteral("postgresql://remote_admin:%1@[::1/postgres").arg(secret), "valid connection string"},
    };
    for (const Case& c : cases) {
        TAds ads;
        const QString message = connectTo(ads, remoteFolder(c.file));
        EXPECT_TRUE(message.contains(QLatin1String(c.expected))) << message.toStdString();
        EXPECT_FALSE(message.contains(secret)) << message.toStdString();
        EXPECT_FALSE(ads.EngineTitle().contains(secret));
        EXPECT_FALSE(ads.Database->IsConnected());
    }

    // A wrong password from the environment: the server's refusal, and no trace of the password.
    qputenv("PGPASSWORD", secret.toUtf8());
    TAds ads;
    // libpq prefers PGPASSWORD to the password file, so the wrong password is what reaches the
    // server although PGPASSFILE still holds the right one.
    const QString message = connectTo(ads, remoteFolder(base));
    // Cleared straight after the attempt; left in place, it would override the password file in
    // the tests that follow in this process.
    qunsetenv("PGPASSWORD");
    EXPECT_TRUE(message.contains(QLatin1String("password authentication failed"))) << message.toStdString();
    EXPECT_TRUE(message.contains(db::pgConnectionFileName())) << message.toStdString();
    EXPECT_FALSE(message.contains(secret)) << message.toStdString();
    EXPECT_EQ(ads.Database->GetConnectionType(), QString());
}

TEST_F(AdsRemote, UnreachableServersFailWithinTheConnectTimeout)
{
    // Nothing listens on the port: refused at once.
    TAds refused;
    const QString closed =
        connectTo(refused, remoteFolder(QStringLiteral("host=127.0.0.1 port=%1 dbname=x user=y").arg(freePort())));
    EXPECT_TRUE(closed.contains(QLatin1String("refused"))) << closed.toStdString();

    // Something accepts the connection and never answers: the connect timeout ends the wait.
    SilentListener silent;
    // A port of 0 means the listener was not set up, and the timeout check would then prove
    // nothing.
    ASSERT_GT(silent.port(), 0);
    TAds waiting;
    // The kernel completes the TCP handshake, so the connect itself succeeds at once. The two
    // seconds must therefore also cover the wait for the server's first answer.
    const QString timedOut = connectTo(
        waiting,
        remoteFolder(QStringLiteral("host=127.0.0.1 port=%1 dbname=x user=y connect_timeout=2").arg(silent.port())));
    EXPECT_TRUE(timedOut.contains(QLatin1String("timeout"))) << timedOut.toStdString();
    EXPECT_FALSE(waiting.Database->IsConnected());
}

TEST_F(AdsRemote, TheRecordAndTheAboutBoxSayWhetherTheLinkIsEncrypted)
{
    ASSERT_TRUE(server_->started);
    ASSERT_TRUE(tlsServer_->started);
    // Made for the same address but with another key. The host name would match, so the
    // verify-full case that uses it can fail only on the chain of trust.
    const QString other = passFile_->filePath(QStringLiteral("other.crt"));
    ASSERT_TRUE(makeCertificate(other, passFile_->filePath(QStringLiteral("other.key"))));
    // The server's certificate is self-signed, so the certificate itself is the root to check
    // against.
    const QString trusted = QStringLiteral(" sslrootcert=") + tlsServer_->certificate();
    struct Case {
        const RemoteServer* server;
        QString options;
        const char* encryption; // the start of the record's text
        const char* sslmode;    // as recorded
        const char* about;      // the About box's words after the version
        const char* failure;    // part of the message of a connect that fails, else nullptr
    };
    // With no sslmode libpq uses prefer: it tries TLS and falls back to plain text, so the same
    // empty options give "not encrypted" on one server and "encrypted" on the other. With require
    // the fallback is gone and the plain server is an error. The prefix "TLSv1." leaves the minor
    // version to what the two sides negotiate.
    const Case cases[] = {
        {server_, QString(), "not encrypted", "prefer", "(remote, not encrypted)", nullptr},
        {server_, QStringLiteral(" sslmode=require"), "", "", "", "server does not support SSL"},
        {tlsServer_, QString(), "encrypted: TLSv1.", "prefer", "(remote, encrypted: TLSv1.", nullptr},
        {tlsServer_, QStringLiteral(" sslmode=disable"), "not encrypted", "disable", "(remote, not encrypted)",
         nullptr},
        {tlsServer_, QStringLiteral(" sslmode=verify-full") + trusted, "encrypted: TLSv1.", "verify-full",
         "(remote, encrypted: TLSv1.", nullptr},
        {tlsServer_, QStringLiteral(" sslmode=verify-ca") + trusted, "encrypted: TLSv1.", "verify-ca",
         "(remote, encrypted: TLSv1.", nullptr},
        {tlsServer_, QStringLiteral(" sslmode=verify-full sslrootcert=") + other, "", "", "",
         "certificate verify failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.toStdString());
        TAds ads;
        const QString message = connectTo(ads, remoteFolder(c.server->connectionString() + c.options));
        // A case that must fail has no connection to describe, so its remaining fields stay empty
        // and unchecked.
        if (c.failure) {
            EXPECT_TRUE(message.contains(QLatin1String(c.failure))) << message.toStdString();
            continue;
        }
        ASSERT_EQ(message, QString());
        const TEngineSettings settings = ads.EngineSettings();
        const QString encryption = settings.Setting(QStringLiteral("encryption"));
        EXPECT_TRUE(encryption.startsWith(QLatin1String(c.encryption))) << encryption.toStdString();
        EXPECT_EQ(settings.Setting(QStringLiteral("sslmode")), QLatin1String(c.sslmode));
        const QString version = ads.ServerVersion();
        EXPECT_TRUE(version.contains(QLatin1String(c.about))) << version.toStdString();
        std::printf("%s server, %s: recorded \"%s\", About box \"%s\"\n", c.server == tlsServer_ ? "TLS" : "plain",
                    c.options.isEmpty() ? "no sslmode" : qPrintable(c.options.trimmed()), qPrintable(encryption),
                    qPrintable(version));
        // The About box gives the protocol, the record the cipher too.
        if (encryption.startsWith(QLatin1String("encrypted"))) {
            // Takes everything after the first ", ": a record of "encrypted: TLSv1.3, NAME" yields
            // NAME. An empty result means that the record left the cipher out.
            const QString cipher = encryption.section(QStringLiteral(", "), 1);
            EXPECT_FALSE(cipher.isEmpty()) << encryption.toStdString();
            EXPECT_FALSE(version.contains(cipher)) << version.toStdString();
        }
    }

    // The private server's socket never leaves the machine.
    OpenFolder local;
    auto ads = connectedTo(local.sub(QStringLiteral("Advantage")));
    const TEngineSettings settings = ads->EngineSettings();
    EXPECT_EQ(settings.Setting(QStringLiteral("encryption")), QStringLiteral("not encrypted: local socket"));
    // A local socket has no sslmode to report, so the setting reads as empty.
    EXPECT_EQ(settings.Setting(QStringLiteral("sslmode")), QString());
    EXPECT_TRUE(ads->ServerVersion().endsWith(QLatin1String(" (local)"))) << ads->ServerVersion().toStdString();
}

TEST_F(AdsRemote, AHostileServersTextsAreCappedBeforeTheyAreKept)
{
    ASSERT_TRUE(server_->started);
    // A database whose current_setting() answers the server's version with 10 MB, as a hostile server may.
    TAds admin;
    // This session stays on the postgres database throughout, because a database cannot be dropped
    // from a session connected to it.
    ASSERT_EQ(connectTo(admin, remoteFolder(server_->connectionString())), QString());
    exec(admin, QStringLiteral("CREATE DATABASE hostile"));
    const QString folder = remoteFolder(
        server_->connectionString().replace(QLatin1String("dbname=postgres"), QLatin1String("dbname=hostile")));
    TAds ads;
    ASSERT_EQ(connectTo(ads, folder), QString());
    // Only server_version is falsified; other names are passed to the built-in function. The
    // pg_catalog prefix there is needed, since the bare name could find this function again and
    // recurse without end.
    exec(ads, QStringLiteral("CREATE FUNCTION public.current_setting(name text) RETURNS text LANGUAGE sql AS $$ "
                             "SELECT CASE WHEN name = 'server_version' THEN repeat('9', 10 * 1024 * 1024) "
                             "ELSE pg_catalog.current_setting(name) END $$"));
    // PostgreSQL searches pg_catalog first unless the path names it. Listing it after public lets
    // the function above hide the built-in one.
    exec(ads, QStringLiteral("ALTER DATABASE hostile SET search_path = public, pg_catalog"));
    // A database's search_path setting applies only to sessions opened later, so this one has to
    // end; reading the settings below opens the next.
    ads.Database->SetIsConnected(false);

    const TEngineSettings settings = ads.EngineSettings();
    // The cap keeps 2000 characters and adds three dots, hence the limit of 2003 in the loop
    // below.
    const QString capped = QString(2000, u'9') + QStringLiteral("...");
    EXPECT_EQ(settings.version, capped);
    EXPECT_EQ(settings.Setting(QStringLiteral("server_version")), capped);
    EXPECT_FALSE(settings.Setting(QStringLiteral("wal_level")).isEmpty());
    for (const auto& s : settings.settings)
        EXPECT_LE(s.second.size(), 2003) << s.first.toStdString();
    ads.Database->SetIsConnected(false);
    // FORCE ends any session still open on the database, which would otherwise make the drop fail.
    // The server is shared, so the database must not stay behind.
    exec(admin, QStringLiteral("DROP DATABASE hostile WITH (FORCE)"));
}

// The cap itself, for the texts libpq hands over (UTF-8, null-ended) and for texts already read.
TEST(ServerTexts, AreCappedAtTwoThousandCharacters)
{
    const QByteArray tenMegabytes(10 * 1024 * 1024, '9');
    const QByteArray smile = QStringLiteral("\U0001F600").toUtf8(); // two UTF-16 units
    struct Case {
        const char* name;
        QByteArray text;
        QString capped;
    };
    // Length is counted in UTF-16 units after decoding, not in bytes: 5000 two-byte characters are
    // cut at 2000 characters. Exactly 2000 passes unmarked and 2001 gains the dots. After 1999
    // letters only half of a surrogate pair would fit, so the whole pair is dropped and 1999
    // remain. Each invalid byte becomes one replacement character and counts as one.
    const Case cases[] = {
        {"a version", "15.10 (Debian 15.10-0+deb12u1)", QStringLiteral("15.10 (Debian 15.10-0+deb12u1)")},
        {"empty", "", QString()},
        {"just at the cap", QByteArray(2000, 'a'), QString(2000, u'a')},
        {"one over the cap", QByteArray(2001, 'a'), QString(2000, u'a') + QStringLiteral("...")},
        {"10 MB", tenMegabytes, QString(2000, u'9') + QStringLiteral("...")},
        {"two-byte characters", QStringLiteral("\u00e9").toUtf8().repeated(5000),
         QString(2000, QChar(0xe9)) + QStringLiteral("...")},
        {"a pair cut in two", QByteArray(1999, 'a') + smile.repeated(1000),
         QString(1999, u'a') + QStringLiteral("...")},
        {"not UTF-8", QByteArray(10000, '\xff'), QString(2000, QChar::ReplacementCharacter) + QStringLiteral("...")},
    };
    for (const Case& c : cases) {
        // The raw bytes and the already decoded string have to give the same result, so both
        // overloads are held to one expected value.
        EXPECT_EQ(db::capServerText(c.text.constData()), c.capped) << c.name;
        EXPECT_EQ(db::capServerText(QString::fromUtf8(c.text)), c.capped) << c.name;
    }
    // A null pointer, which libpq returns for an unknown parameter, counts as empty text.
    EXPECT_EQ(db::capServerText(static_cast<const char*>(nullptr)), QString());
}

// A refused text has an error and no timeout; an accepted one has a null error and the timeout to
// expect.
struct ParseCase {
    const char* text;
    const char* error;          // part of the message, or nullptr when the text is accepted
    const char* connectTimeout; // the value the connection gets
};

TEST(ConnectionFile, IsOneStringWithoutPasswordAndWithABoundedConnectTime)
{
    // Comments and blank lines do not count as content, and a second string is refused, not
    // ignored. A missing timeout or one of 0 becomes 10, while 3 and 5 are kept as written, in
    // both the key=value and the URI form.
    const ParseCase cases[] = {
        {"", "holds no connection string", nullptr},
        {"# only a comment\n\n", "holds no connection string", nullptr},
        {"host=a\nhost=b", "one connection string on one line", nullptr},
        {"host=a password=", "holds a password", nullptr},   // an empty one too: it may hide a real one
        {"postgresql://me@dbserver/my@base", nullptr, "10"}, // an "@" in the path is no user part
        {"host=a 'unclosed", "valid connection string", nullptr},
        {"host=a dbname=b", nullptr, "10"},
        {"host=a connect_timeout=0", nullptr, "10"}, // 0 would wait for ever
        {"host=a connect_timeout=3 client_encoding=LATIN1", nullptr, "3"},
        {"postgresql://me@dbserver/tarnwick?connect_timeout=5", nullptr, "5"},
    };
    for (const ParseCase& c : cases) {
        try {
            const db::PgConnectionParams params =
                db::parsePgConnectionString(QString::fromUtf8(c.text), QStringLiteral("f"));
            // Getting this far means that the text was accepted, which is wrong for a case that
            // names an error.
            EXPECT_EQ(c.error, nullptr) << c.text;
            QByteArray timeout, encoding;
            for (const auto& [key, value] : params) {
                if (key == "connect_timeout")
                    timeout = value;
                if (key == "client_encoding")
                    encoding = value;
            }
            EXPECT_EQ(timeout, QByteArray(c.connectTimeout)) << c.text;
            // The encoding is UTF8 in each accepted case, even where the file asks for LATIN1,
            // because the program decodes the server's text as UTF-8.
            EXPECT_EQ(encoding, QByteArray("UTF8")) << c.text;
        } catch (const EDatabaseError& e) {
            // This has to come before the search: a null pointer makes an empty QLatin1String,
            // which any message contains, so an unexpected error would pass.
            ASSERT_NE(c.error, nullptr) << c.text << ": " << e.what();
            EXPECT_TRUE(e.Message.contains(QLatin1String(c.error))) << e.what();
        }
    }
}

} // namespace
