#include "engines/BackEnds.h"

#include "engines/DbADS.h"
#include "engines/DbDBISAM.h"
#include "engines/DbPdox.h"

std::unique_ptr<TEngineBackEnd> CreateBackEnd(const QString& entryText)
{
    const QString entry = entryText.trimmed();
    if (entry == QLatin1String("DBISAM V2"))
        return std::make_unique<TDBISAM>(nullptr);
    if (entry == QLatin1String("BDE/Paradox"))
        return std::make_unique<TBDE>(nullptr);
    if (entry == QLatin1String("Advantage 5.7"))
        return std::make_unique<TAds>(nullptr);
    return nullptr;
}
