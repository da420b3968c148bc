#include "engines/BackEnds.h"

#include "engines/EngineDescriptor.h"

TEngineBackEnd* CreateBackEnd(const QString& entryText)
{
    const TEngineDescriptor* engine = EngineOfSlot(entryText);
    return engine ? engine->Create() : nullptr;
}
