#pragma once
// The bodies of the benchmark test jobs (jobs 2 to 9). Each runs against its job's host, engine and
// statement operations; none needs the window.
#include "query/QueryJob.h"

class TJob;

void CreateTestDataJob(TJob& job);
void QueryTestJob(TJob& job);
void AppendTestJob(TJob& job);
void InsertTestJob(TJob& job);
void UpdateTestJob(TJob& job);
void DeleteTestJob(TJob& job);
void TraversalTestJob(TJob& job, bool extended);

// Runs the body of the job with the number on the run.
void RunJobBody(TQueryJob number, TJob& job);
