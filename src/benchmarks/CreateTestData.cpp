// Filled in with its test.
#include "query/QueryThread.h"

void TQueryThread::DoCreateTestData() {}
