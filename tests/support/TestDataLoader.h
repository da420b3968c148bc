#pragma once
// Builds the test database in the window's current database folder as the data load does: the engine's
// table script, then the six data scripts line by line in bench transactions of 250 lines, all through the
// current engine's main query.
#include <QString>

class TMainForm;

// Raises std::runtime_error naming the script, line and engine message of the first line that fails.
void LoadTestTables(TMainForm& form);
