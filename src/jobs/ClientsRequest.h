#pragma once
// The Concurrent Clients Test's request read from the texts a user gives it: the run command's options and
// the window's dialog both read their values here, so that both allow the same values and say so alike.
// Each reader leaves its value untouched and returns false when the text is not one it allows; the text
// beside it says what it allows ("counts from 1 to 256"), for the message that refuses the text.
#include <QString>
#include <vector>

// Counts of clients, a comma list ("1,2,4,8,16" runs one after another), each from 1 to kMostClients.
bool ReadClientCounts(const QString& text, std::vector<int>& counts);
QString ClientCountsAllowed();
// The counted seconds of each run, from 1 to kMostClientsSeconds.
bool ReadClientsDuration(const QString& text, int& seconds);
QString ClientsDurationAllowed();
// The seconds before them, not counted, from 0 to kMostWarmupSeconds.
bool ReadClientsWarmup(const QString& text, int& seconds);
QString ClientsWarmupAllowed();
// "read", "read-write" or "queries".
bool ReadClientsWorkload(const QString& text, QString& workload);
QString ClientsWorkloadsAllowed();
// The workloads in the order they are offered.
const std::vector<QString>& ClientsWorkloads();

// The counts as a comma list, as ReadClientCounts reads them back.
QString ClientCountsText(const std::vector<int>& counts);
