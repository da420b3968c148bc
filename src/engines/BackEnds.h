#pragma once
// Making a back-end from its entry in the engine list.
#include <QString>
#include <memory>

class TEngineBackEnd;

// "DBISAM V2", "BDE/Paradox" or "Advantage 5.7" (blanks around it ignored): a new, unconnected back-end;
// nullptr for any other text.
std::unique_ptr<TEngineBackEnd> CreateBackEnd(const QString& entryText);
