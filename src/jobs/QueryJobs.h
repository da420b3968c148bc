#pragma once
// The bodies of the SQL Center's jobs: Run SQL (job 0) and Open Dataset (job 1).
class TJob;

void RunSQLJob(TJob& job);
void OpenDatasetJob(TJob& job);
