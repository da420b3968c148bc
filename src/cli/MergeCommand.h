#pragma once
// The merge command: combines the records of Concurrent Clients Test runs that several processes (on one
// machine or many) made together against one server into one record, which compare and Compare Results
// read like any other, and prints each run's figures and the merged ones.
//
//   merge A.json B.json [C.json ...] -o ALL.json
//
// A file holds one record, or an array of records; every record of every file is merged. Exit codes:
// 0 merged, 1 the records do not merge (the reason on standard error; nothing is written), 2 bad arguments,
// a file that is missing or not a run record, or an output that cannot be written.
#include <QStringList>

class QTextStream;

// The lines of the usage text that describe the command.
QString MergeUsage();

// args are the command's own arguments (after "merge").
int RunMergeCommand(const QStringList& args, QTextStream& out, QTextStream& err);
