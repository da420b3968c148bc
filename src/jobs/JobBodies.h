#pragma once
// The bodies of the jobs a worker runs: the SQL Center's two and every test of the test table.
#include "jobs/QueryJob.h"

class TJob;

// Runs the body of the job with the number on the run; nothing for a number without a job.
void RunJobBody(TQueryJob number, TJob& job);
