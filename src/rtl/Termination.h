#pragma once
// How the program ends on a termination signal.

// Makes SIGTERM, SIGINT and SIGHUP end the program as their default action does, also once a database
// library has put handlers of its own on them: the embedded Firebird engine does so at its first
// attachment, closes its attachments on such a signal and leaves the program running. Call it first in
// main, before any engine is loaded: a library that comes later calls this handler as well.
void KeepDefaultTermination();

// For the window: SIGTERM, SIGINT and SIGHUP quit the application's event loops, so that the program ends
// as when its window closes (a running job stopped, the engine closed, a private server stopped), without
// the questions about unsaved documents: a session that logs out or a service manager that stops the
// program waits for no answer. A second signal ends the program at once. Call it once the application
// object exists, after KeepDefaultTermination.
void QuitOnTermination();

// For the commands without a window: holds SIGINT back in every thread, so Ctrl+C cuts short no system call
// of any thread. A thread of the embedded Firebird engine cut short so during an insert leaves the engine
// spinning for minutes when the database is detached. Call it before any thread starts (threads inherit
// it); the command takes the signal up with InterruptArrived when it chooses.
void HoldInterrupts();

// Whether SIGINT has arrived since HoldInterrupts: takes a pending one, and stays true once it has.
bool InterruptArrived();
