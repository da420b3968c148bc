/*
 * Holds the benchmark tests as one constant vector and finds an entry in it by job number or by
 * run-command name. Both lookups walk the vector that Tests() returns from front to back and hand
 * out the address of the first match, so the result is a view into shared data that the caller
 * must not delete. An entry carries its body as a plain function pointer: a caller finds the
 * entry, then calls Body with the job and that same entry, from which bodies such as UpdateTestJob
 * take their title.
 */
#include "jobs/TestTable.h"

// The bodies, each in the file of its test; this table is what calls them.
void CreateTestDataJob(TJob& job, const TTest& test);
// These declarations must match the definitions in namespace and parameter list. If a definition
// changes its parameters, this file still compiles, and the mismatch shows only when the program
// is linked.
void QueryTestJob(TJob& job, const TTest& test);
void AppendTestJob(TJob& job, const TTest& test);
void InsertTestJob(TJob& job, const TTest& test);
void UpdateTestJob(TJob& job, const TTest& test);
void DeleteTestJob(TJob& job, const TTest& test);
void PlainTraversalJob(TJob& job, const TTest& test);
void ExtTraversalJob(TJob& job, const TTest& test);
void ClientsTestJob(TJob& job, const TTest& test);

// The vector is built on the first call and shared from then on; the language makes that first
// call safe from several threads. The entries are filled by position, so a field added to or moved
// within TTest or its nested structs means going through every entry: two swapped texts would
// still compile.
const std::vector<TTest>& Tests()
{
    using S = TTestStart;
    using E = TTestEnd;
    using A = TTestAsks;
    // Each test: job number, run --test name, title, body;
    //   before it: what it needs, its table, the verb of the record-count question, RequestLive, what it asks;
    //   whether it runs last; after it: the status bar's ending, the time's label and panel width;
    //   its description file; its command: action, caption, hint, button.
    static const std::vector<TTest> tests = {
        {2,
         "createdata",
         "Create Test Data",
         CreateTestDataJob,
         {S::FreshTables, nullptr, nullptr, false, A::Nothing},
         false,
         {E::NoFigures, nullptr, 0},
         "Testdata.txt",
         {"ac_TestsCreateTestdata", "&Create Test Data", "Create test tables and data", "TestDataBtn"}},
        {3,
         "querytest",
         "Query Performance Test",
         QueryTestJob,
         {S::ReadsTable, "Table1", nullptr, true, A::Nothing},
         false,
         {E::SavesTheLog, nullptr, 0},
         "Benchmarks.txt",
         {"ac_TestsQueryTest", "&Query Performance Test", "Run Corvane Query Performance Test", "QueryTestBtn"}},
        {4,
         "append",
         "Live Append Test",
         AppendTestJob,
         {S::AddsRecords, "ATable", "append", true, A::Nothing},
         false,
         {E::Figures, "Execution time", 150},
         "Append.txt",
         {"ac_TestsAppendTest", "Live &Append Test", "Run Append Test", "AppendBtn"}},
        {5,
         "insert",
         "SQL Insert Test",
         InsertTestJob,
         {S::AddsRecords, "ATable", "INSERT", false, A::Nothing},
         false,
         {E::Figures, "Execution time", 150},
         "Insert.txt",
         {"ac_TestsInsertTest", "SQL &Insert Test", "Run Insert Test", "InsertBtn"}},
        {6,
         "update",
         "SQL Update Test",
         UpdateTestJob,
         {S::ReadsTable, "ATable", nullptr, false, A::Nothing},
         false,
         {E::Figures, "Execution time", 150},
         "Update.txt",
         {"ac_TestsUpdateTest", "SQL &Update Test", "Run Update Test", "UpdateBtn"}},
        {7,
         "delete",
         "SQL Delete Test",
         DeleteTestJob,
         {S::ReadsTable, "ATable", nullptr, false, A::Nothing},
         true,
         {E::Figures, "Execution time", 150},
         "Delete.txt",
         {"ac_TestsDeleteTest", "SQL &Delete Test", "Run Delete Test", "DeleteBtn"}},
        {8,
         "traversal",
         "Plain Traversal Test",
         PlainTraversalJob,
         {S::ReadsTable, "ATable", nullptr, true, A::Nothing},
         false,
         {E::Figures, "Avg. execution time", 155},
         "Traversal.txt",
         {"ac_TestsPlainTraversal", "&Plain Traversal Test", "Run Plain Traversal Test", "SmpTraverseBtn"}},
        {9,
         "exttraversal",
         "Extended Traversal Test",
         ExtTraversalJob,
         {S::ReadsTable, "ATable", nullptr, true, A::Nothing},
         false,
         {E::Figures, "Avg. execution time", 155},
         "ExtTraversal.txt",
         {"ac_TestsExtTraversal", "E&xtended Traversal Test", "Run Extended Traversal Test", "ExtTraverseBtn"}},
        {10,
         "clients",
         "Concurrent Clients Test",
         ClientsTestJob,
         {S::ReadsTable, "Table1", nullptr, false, A::ClientsRun},
         false,
         {E::NoFigures, nullptr, 0},
         "Clients.txt",
         {"ac_TestsClientsTest", "C&oncurrent Clients Test", "Run Concurrent Clients Test", "ClientsBtn"}},
    };
    // Returned by reference because FindTest gives out addresses of the elements; with a copy they
    // would dangle as soon as the lookup ended.
    return tests;
}

// The number is compared with Id and is not an index: 2 finds the first entry, at position 0, and
// 1 finds nothing.
const TTest* FindTest(TQueryJob id)
{
    for (const TTest& test : Tests())
        if (test.Id == id)
            return &test;
    return nullptr;
}

// The whole name has to match apart from letter case: "Update" finds "update", while "upd" gives
// nullptr, which the caller must check before using Body.
const TTest* FindTest(const QString& option)
{
    for (const TTest& test : Tests())
        if (option.compare(QLatin1String(test.Option), Qt::CaseInsensitive) == 0)
            return &test;
    return nullptr;
}
