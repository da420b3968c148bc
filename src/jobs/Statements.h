#pragma once
// The statement operations the SQL Center and every test share, on the current engine's main query:
// classifying and loading a statement with its range parameters, preparing, unpreparing, opening and
// executing it, each timed. They keep their results in a statement state and show them through a host.
#include <QString>
#include <cstdint>

struct TStatementState;
class TStatementHost;
class TEngineOperations;

class TStatements {
public:
    TStatements(TStatementState& state, TEngineOperations& engine, TStatementHost& host)
        : State(state), Engine(engine), Host(host)
    {}

    TStatementState& State;
    TEngineOperations& Engine;
    TStatementHost& Host;

    void Load(const QString& text);
    // Load of a text whose lines are joined already, each ended by CR LF (a line of a script as
    // TScriptLines keeps it): its line ends are not looked for again.
    void LoadJoined(const QString& text);
    void FillRangeParams();
    void Prepare();
    void Unprepare();
    void Open();
    // With countRecords, the engine is asked how many records the statement touched (the state's record
    // count and text). A job that counts its records itself runs thousands of statements without it: on
    // Firebird the count is a round of its own, prepared statement or not.
    void Execute(bool countRecords = true);

private:
    void load(const QString& text, bool joined);
};

// The text of an elapsed time: "<n> ms" below 10 seconds, "<n> sec" below 10,000 seconds, else "<n> min".
QString FormatElapsed(uint32_t ms);
