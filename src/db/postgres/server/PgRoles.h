#pragma once
// The roles of a private server's data directory. The workbench logs in as its role, which owns the
// database it works in and everything in it, and may make databases, but is no superuser: a statement it
// runs (one of a script file, say) cannot start programs as the server's account or read and write the
// server's files. The superuser
// that every data directory has (its first role, made by initdb) is named bootstrapRole() and cannot log
// in: the access rules name the workbench's role only.
#include "db/postgres/PostgresDriver.h"

#include <QString>

namespace db::pgroles {

inline QString workbenchRole() { return QStringLiteral("tarnwick"); }
inline QString bootstrapRole() { return QStringLiteral("tarnwick_admin"); }

// Connects with the parameters (as the workbench's role) and, when that role is a superuser, makes the
// roles what they must be, in one transaction. A data directory is made with the workbench's role as its
// first role, as every data directory of an earlier version was: that superuser is renamed to
// bootstrapRole(), and a new workbench role without a superuser's powers takes over the database and
// everything in it the superuser owned (tables, sequences, views, routines, types, schemas, large
// objects). Raises EDatabaseError naming the folder and what failed.
void settle(const PgConnectionParams& params, const QString& folder);

} // namespace db::pgroles
