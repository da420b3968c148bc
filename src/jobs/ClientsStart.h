#pragma once
// When the clients of a run start work: as soon as they are connected, or at a time on the wall clock that
// several processes (on this machine or others) were given, so that their counted times begin together and
// their records merge.
#include <QDateTime>
#include <functional>

// How late a start may be and still count as together with the others: the processes' clocks and their
// threads' first steps differ by milliseconds, a client that connected after the time by far more.
inline constexpr int kLatestStartMs = 250;

// Waits until at (UTC; an invalid time is now), looking for a stop every 20 ms. False when a stop came
// first. Raises Exception when the time had passed by more than kLatestStartMs already: the clients were
// connected too late to start with the others.
bool WaitForClientsStart(const QDateTime& at, const std::function<bool()>& stopRequested);
