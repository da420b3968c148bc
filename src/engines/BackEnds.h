#pragma once
// Making a back-end from its entry in the engine list.
#include <QString>

class TEngineBackEnd;

// "DBISAM V2", "BDE/Paradox" or "Advantage 5.7" (blanks around it ignored): a new, unconnected back-end
// that the caller owns; nullptr for any other text.
TEngineBackEnd* CreateBackEnd(const QString& entryText);
