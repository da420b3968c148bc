#include "support/EngineContext.h"

// Filled in when the PostgreSQL driver lands; an empty context is skipped.
EngineContext PostgresContext() { return {}; }
