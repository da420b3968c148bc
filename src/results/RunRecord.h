#pragma once
// The record of one run of a test or of Run SQL: the run, the engine it ran on, the machine, every timed
// span and the statistics of each step. It is what the recorder writes and what the Compare Results
// window reads back.
#include "engines/EngineSettings.h"
#include "results/ClientsRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What a timed span measured. Preparations are set apart: a step's distribution is that of its other spans.
enum class TSpanKind : uint8_t { Prepare, Open, Pass, Batch, Execute };

// "prepare", "open", "pass", "batch", "execute".
QString SpanKindName(TSpanKind kind);
// The kind of that name; false for any other text.
bool SpanKindFromName(const QString& name, TSpanKind& kind);

struct TRunInfo {
    QString id;             // a UUID without braces
    QDateTime start;        // UTC
    QDateTime end;          // UTC
    QString programVersion; // "1.0.0.100"
    QString test;           // "Query Performance Test", "SQL Insert Test", "Run SQL", ...
    bool completed = true;  // false when the run stopped at an error
    QJsonObject parameters; // record count, passes, query numbers and ranges, ...
};

struct TMachineInfo {
    QString cpuModel;
    int cpuCores = 0;        // logical processors
    int64_t memoryBytes = 0; // physical memory
    QString os;              // the distribution's name and version
    QString kernel;          // name and release
    QString fileSystem;      // the file system of the database folder; empty when unknown or remote
};

struct TSpan {
    QString step; // "Query 7", "Traversal", "Insert", ...
    TSpanKind kind = TSpanKind::Open;
    int index = 0;       // 0 for a preparation, 1, 2, ... for the repeats of a step
    double ms = 0;       // milliseconds
    int64_t records = 0; // records the span counted or wrote
};

struct TStepStats {
    QString step;
    int count = 0;        // the spans the distribution is taken over
    double totalMs = 0;   // every span of the step, its preparation included
    double averageMs = 0; // totalMs / count: the average the tests themselves print
    double medianMs = 0;
    double p95Ms = 0;
    double p99Ms = 0;
    double minMs = 0;
    double maxMs = 0;
    double stddevMs = 0; // sample standard deviation; 0 for a single span
};

struct TRunRecord {
    TRunInfo run;
    TEngineSettings engine;
    TMachineInfo machine;
    std::vector<TSpan> spans;
    std::vector<TStepStats> steps; // in the order the steps first appear among the spans
    // The figures of a run of the Concurrent Clients Test; none for the other tests.
    std::optional<TClientsRecord> clients;

    // The sum of every span.
    double TotalMs() const;
    // The statistics of the step; nullptr when the run has no such step.
    const TStepStats* Step(const QString& name) const;
};
