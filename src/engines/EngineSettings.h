#pragma once
// What a back-end tells about the engine behind its slot for a run's record: the real engine and its
// version, how the program reaches it, and the settings that change its timings. Never a secret.
#include <QString>
#include <utility>
#include <vector>

struct TEngineSettings {
    QString slot;       // the back-end's Name: "DBISAM", "BDE" or "ADS"
    QString engine;     // the real engine: "SQLite", "Firebird", "PostgreSQL"
    QString version;    // its full version as the engine reports it
    QString connection; // "embedded", "local server" or "remote server"
    QString host;       // the server's host (or socket folder) of a remote server; empty otherwise
    QString database;   // the database: its file, or the server's database name
    QString folder;     // the database folder on this machine
    // Name and value of each setting that changes timings, in the engine's own words and units.
    std::vector<std::pair<QString, QString>> settings;

    QString Setting(const QString& name) const
    {
        for (const auto& s : settings)
            if (s.first == name)
                return s.second;
        return QString();
    }
};

// Where one connection to a server ended up (see TEngineBackEnd::ServerPlacement).
struct TServerPlacement {
    QString server; // "host:port" (or a socket's folder)
    QString role;   // "primary" or "standby"
};

// The connection kinds.
inline QString EmbeddedConnection() { return QStringLiteral("embedded"); }
inline QString LocalServerConnection() { return QStringLiteral("local server"); }
inline QString RemoteServerConnection() { return QStringLiteral("remote server"); }
