#pragma once
// How the program ends on a termination signal.

// Makes SIGTERM, SIGINT and SIGHUP end the program as their default action does, also once a database
// library has put handlers of its own on them: the embedded Firebird engine does so at its first
// attachment, closes its attachments on such a signal and leaves the program running. Call it first in
// main, before any engine is loaded: a library that comes later calls this handler as well.
void KeepDefaultTermination();
