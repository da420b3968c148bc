#pragma once
// What the machine a run ran on is: processor, memory, operating system and kernel, and the file system
// that holds the database folder. Read from /proc, /etc/os-release and the file system itself.
#include "results/RunRecord.h"

// The machine, read once per process; the file system is that of folder (empty folder: none is looked up),
// read once per folder. A fact that cannot be read stays empty (or 0).
TMachineInfo ReadMachineInfo(const QString& folder);
