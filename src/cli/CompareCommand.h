#pragma once
// The compare command: reads the run records of a base side and a new side, prints their comparison
// table and its summary line, and answers whether any step got slower than the threshold allows.
//
//   compare BASE.json NEW.json [--threshold R] [--min-ms MS]
//   compare --base A.json [B.json ...] --new C.json [D.json ...] [--threshold R] [--min-ms MS]
//
// A file holds one record, or an array of records. Exit codes: 0 no step slower, 1 a step slower (or
// missing from the new side), 2 bad arguments or a file that is missing or not a run record.
#include <QStringList>

class QTextStream;

// The lines of the usage text that describe the command.
QString CompareUsage();

// args are the command's own arguments (after "compare").
int RunCompareCommand(const QStringList& args, QTextStream& out, QTextStream& err);
