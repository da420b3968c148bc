#pragma once
// One descriptor per engine slot: every name the slot goes by, where the version of the engine behind it
// comes from, and how its back-end is made. The back-ends, the engine list, the run command and the tests
// read them here; nothing else lists the engines.
#include <QString>
#include <memory>
#include <vector>

class TEngineBackEnd;

struct TEngineDescriptor {
    const char* Slot;      // its entry in the engine list (shown after a blank): "DBISAM V2"
    const char* Key;       // the back-end's Name, which engine-specific code compares, and a run record's slot:
                           // "DBISAM"
    const char* Folder;    // its database folder in Data and its folder of the program's scripts: "DBISAM"
    const char* SlotAlias; // the run command's name of the slot: "dbisam"
    // The real engine's name: the run command takes it as well, and the tests and the benchmark name the
    // engine by it: "sqlite".
    const char* Id;
    QString (*LibraryVersion)();                 // the version of the engine's library the program runs on
    std::unique_ptr<TEngineBackEnd> (*Create)(); // a new, unconnected back-end
};

extern const TEngineDescriptor DBISAMEngine;
extern const TEngineDescriptor BDEEngine;
extern const TEngineDescriptor AdvantageEngine;

// Every engine, in the order of the engine list.
const std::vector<const TEngineDescriptor*>& EngineDescriptors();
// The engine of an entry of the engine list (blanks around it ignored); nullptr for any other text.
const TEngineDescriptor* EngineOfSlot(const QString& entryText);
// The engine the run command's name means (its slot's or its own, in any letter case); nullptr for none.
const TEngineDescriptor* EngineNamed(const QString& name);
