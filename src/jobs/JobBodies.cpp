/*
 * Dispatches two job numbers directly and looks up the rest in the test table, whose entry the
 * body receives.
 */
#include "jobs/JobBodies.h"

#include "jobs/QueryJobs.h"
#include "jobs/TestTable.h"

void RunJobBody(TQueryJob number, TJob& job)
{
    if (number == qjRunSQL)
        RunSQLJob(job);
    else if (number == qjOpenDataset)
        OpenDatasetJob(job);
    else if (const TTest* test = FindTest(number))
        test->Body(job, *test);
}
