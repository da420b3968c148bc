/*
 * Maps a job's number to the function that does its work, so that a worker can be handed one body
 * whatever the job is.
 */
#include "benchmarks/TestJobs.h"

#include "query/QueryJobs.h"

void RunJobBody(TQueryJob number, TJob& job)
{
    // A number outside these cases runs nothing and returns without an error; the two traversals
    // share one body and differ only in the flag.
    switch (number) {
    case qjRunSQL:
        RunSQLJob(job);
        break;
    case qjOpenDataset:
        OpenDatasetJob(job);
        break;
    case qjCreateTestData:
        CreateTestDataJob(job);
        break;
    case qjQueryTest:
        QueryTestJob(job);
        break;
    case qjAppendTest:
        AppendTestJob(job);
        break;
    case qjInsertTest:
        InsertTestJob(job);
        break;
    case qjUpdateTest:
        UpdateTestJob(job);
        break;
    case qjDeleteTest:
        DeleteTestJob(job);
        break;
    case qjPlainTraversal:
        TraversalTestJob(job, false);
        break;
    case qjExtTraversal:
        TraversalTestJob(job, true);
        break;
    }
}
