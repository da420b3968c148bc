#pragma once
#include <cstdint>

// The job a worker thread runs.
enum TQueryJob : uint8_t {
    qjRunSQL = 0,
    qjOpenDataset = 1,
    qjCreateTestData = 2,
    qjQueryTest = 3,
    qjAppendTest = 4,
    qjInsertTest = 5,
    qjUpdateTest = 6,
    qjDeleteTest = 7,
    qjPlainTraversal = 8,
    qjExtTraversal = 9,
};
