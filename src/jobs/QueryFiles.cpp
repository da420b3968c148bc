/*
 * Chooses the folder per query number, so an engine may override only some queries; a null engine
 * gets the shared folder.
 */
#include "jobs/QueryFiles.h"

#include "engines/EngineBackEnd.h"

QString QueryScriptFolder(const TEngineBackEnd* engine, const QString& scriptsFolder, const QString& engineFolderName,
                          int n)
{
    if (engine && engine->HasOwnQueryFile(n))
        return QStringLiteral("%1%2/").arg(scriptsFolder, engineFolderName);
    return scriptsFolder;
}
