#include "support/EngineContext.h"

// Filled in when the Firebird driver lands; an empty context is skipped.
EngineContext FirebirdContext() { return {}; }
