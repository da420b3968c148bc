#pragma once

// The job a worker thread runs, by its number: the SQL Center's Run SQL and Open Dataset, and each test
// under the number the test table gives it (jobs/TestTable.h).
using TQueryJob = int;

constexpr TQueryJob qjRunSQL = 0;
constexpr TQueryJob qjOpenDataset = 1;
