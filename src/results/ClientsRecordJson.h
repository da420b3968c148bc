#pragma once
// The JSON form of a clients record, the "clients" object of a run record (README.md, "Run records").
#include "results/ClientsRecord.h"

#include <QJsonObject>

QJsonObject ClientsRecordToJson(const TClientsRecord& record);
// Reads what ClientsRecordToJson writes, from a record that may come from anywhere: false, with the reason
// in error and record unchanged, for a field missing or of the wrong type, a workload of no other name, a
// time or count out of its bounds, a histogram its own reader refuses, per-second counts that are not whole
// numbers from 0 up or do not add up to the transactions, clients whose counts do not add up to them, or
// client seeds that are not the run's seed plus the client's place.
bool ClientsRecordFromJson(const QJsonObject& object, TClientsRecord& record, QString& error);
