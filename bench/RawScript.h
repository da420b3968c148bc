#pragma once
// Script lines run directly on an engine's C API, each by the engine's one-call execute (statement text in,
// done), inside a transaction when one is open and committed on its own otherwise. The baseline of the
// createdata workload.
#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

class RawScript {
public:
    virtual ~RawScript() = default;
    // True when "select * from <table>" can be prepared, that is the table can be opened.
    virtual bool tableExists(const QByteArray& table) = 0;
    // Runs one line; raises std::runtime_error with the engine's message when it fails.
    virtual void execute(const QByteArray& sql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    // Closes the connection and opens it again on the same database.
    virtual void reconnect() = 0;
};

// The engine ("sqlite", "firebird" or "postgres") connected to the database in the folder.
std::unique_ptr<RawScript> OpenRawScript(const std::string& engineId, const QString& folder);
