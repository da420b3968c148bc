#pragma once
// Sessions of the engines that have them: a process-wide name under which databases and queries meet.
// A query finds its database by session name and database name, as the engine components do.
#include "rtl/Component.h"

#include <QString>
#include <cstdint>

class TCustomDatabase;

class TSessionBase : public TComponent {
public:
    explicit TSessionBase(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TSessionBase() override;

    bool AutoSessionName = false;
    QString SessionName() const { return sessionName_; }
    void SetSessionName(const QString& name);

    // The database registered under the session name with that database name, or nullptr.
    static TCustomDatabase* FindDatabase(const QString& sessionName, const QString& databaseName);
    static void RegisterDatabase(const QString& sessionName, TCustomDatabase* db);
    static void UnregisterDatabase(TCustomDatabase* db);
    // Counts the registrations and unregistrations so far: a database found under names stays the one
    // found while it is unchanged (and the names and the database's own name are).
    static uint64_t RegistryGeneration();

private:
    QString sessionName_;
};
