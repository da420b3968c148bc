// Filled in with their tests.
#include "query/QueryThread.h"

void TQueryThread::DoAppendTest() {}
void TQueryThread::DoInsertTest() {}
void TQueryThread::DoUpdateTest() {}
void TQueryThread::DoDeleteTest() {}
void TQueryThread::DoTraversalTest(bool) {}
