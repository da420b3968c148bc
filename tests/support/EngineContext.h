#pragma once
// What the engine-neutral tests need to know of one engine beside its descriptor: how to make its back-end
// connected to a folder, its DDL for the test table, and what it can do.
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"

#include <QString>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct EngineContext {
    explicit EngineContext(const TEngineDescriptor& descriptor);

    const TEngineDescriptor* engine; // the engine's slot: its names, folder and back-end
    int slot;                        // its place in the window's engine list
    std::string id;                  // its Id: test names and bench lines use it
    QString backEndName;             // its Key, the back-end's Name
    // A new back-end connected to the folder (created when missing).
    std::function<std::unique_ptr<TEngineBackEnd>(const QString& folder)> open;
    // Column types of the engine for the standard test table.
    QString keyColumn;    // an integer key the table fills by itself
    QString textType;     // e.g. VARCHAR(40)
    QString dateTimeType; // e.g. TIMESTAMP
    // Called once before the first test of the engine and after the last (servers to start and stop).
    std::function<void()> setUp;
    std::function<void()> tearDown;
    // What the window shows and records of the engine on its own folder (a private server for Advantage).
    QString title;      // the caption's engine text: "DBISAM V2.05"
    QString realEngine; // the engine a run record names: "SQLite"
    // A SELECT that runs until it is interrupted.
    QString endlessSelect;

    QString createATable() const;
};

// Engine cases print as their ids.
void PrintTo(const EngineContext& engine, std::ostream* out);

// The engines the tests run on, in slot order: one per descriptor.
const std::vector<EngineContext>& AllEngines();
// The one of the engine.
const EngineContext& ContextOf(const TEngineDescriptor& engine);

EngineContext SqliteContext();
EngineContext FirebirdContext();
EngineContext PostgresContext();
// The folder of the PostgreSQL suites' private server (one per process, made on first use).
QString PostgresTestFolder();
