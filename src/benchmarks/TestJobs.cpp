// Bodies of the benchmark test jobs still to come: each ends at once.
#include "query/QueryThread.h"

void TQueryThread::DoCreateTestData() {}
void TQueryThread::DoQueryTest() {}
void TQueryThread::DoAppendTest() {}
void TQueryThread::DoInsertTest() {}
void TQueryThread::DoUpdateTest() {}
void TQueryThread::DoDeleteTest() {}
void TQueryThread::DoTraversalTest(bool) {}
