#pragma once
// What the engine-neutral tests need to know of one engine: how to make its back-end connected to a folder,
// its DDL for the test table, and what it can do.
#include "engines/EngineBackEnd.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct EngineContext {
    std::string id;      // "sqlite", "firebird", "postgres": test names and bench lines use it
    QString backEndName; // "DBISAM", "BDE", "ADS"
    // A new back-end connected to the folder (created when missing).
    std::function<std::unique_ptr<TEngineBackEnd>(const QString& folder)> open;
    // Column types of the engine for the standard test table.
    QString keyColumn;    // an integer key the table fills by itself
    QString textType;     // e.g. VARCHAR(40)
    QString dateTimeType; // e.g. TIMESTAMP
    // Called once before the first test of the engine and after the last (servers to start and stop).
    std::function<void()> setUp;
    std::function<void()> tearDown;

    QString createATable() const;
};

// The engines the tests run on, in slot order.
const std::vector<EngineContext>& AllEngines();

EngineContext SqliteContext();
EngineContext FirebirdContext();
EngineContext PostgresContext();
// The folder of the PostgreSQL suites' private server (one per process, made on first use).
QString PostgresTestFolder();
