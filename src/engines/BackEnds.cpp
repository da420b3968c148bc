/*
 * Finds the descriptor whose slot matches the entry and lets it create the back-end.
 */
#include "engines/BackEnds.h"

#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"

std::unique_ptr<TEngineBackEnd> CreateBackEnd(const QString& entryText)
{
    const TEngineDescriptor* engine = EngineOfSlot(entryText);
    return engine ? engine->Create() : nullptr;
}
