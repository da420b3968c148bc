#include "engines/BackEnds.h"

#include "engines/DbADS.h"
#include "engines/DbDBISAM.h"
#include "engines/DbPdox.h"

TEngineBackEnd* CreateBackEnd(const QString& entryText)
{
    const QString entry = entryText.trimmed();
    if (entry == QLatin1String("DBISAM V2"))
        return new TDBISAM(nullptr);
    if (entry == QLatin1String("BDE/Paradox"))
        return new TBDE(nullptr);
    if (entry == QLatin1String("Advantage 5.7"))
        return new TAds(nullptr);
    return nullptr;
}
