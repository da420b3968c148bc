#pragma once
// The process's local time zone, settled once at start before any thread runs.

// Without TZ the C library checks /etc/localtime again (a stat of the file) on every local-time
// conversion, and the tests convert a date-time per record: naming the system's zone file once makes a
// conversion cost only the conversion. A TZ the user set is kept.
void PinLocalTimeZone();
