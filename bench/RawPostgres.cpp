#include "RawEngine.h"

// The PostgreSQL baseline comes with the PostgreSQL driver.
std::unique_ptr<RawEngine> OpenRawPostgres(const QString&) { return nullptr; }
