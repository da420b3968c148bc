#pragma once
// Sessions of the engines that have them: a process-wide name under which databases and queries meet.
// A query finds its database by session name and database name, as the engine components do.
#include "rtl/Component.h"

#include <QString>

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

private:
    QString sessionName_;
};
