#include "RawEngine.h"

// The Firebird baseline comes with the Firebird driver.
std::unique_ptr<RawEngine> OpenRawFirebird(const QString&) { return nullptr; }
