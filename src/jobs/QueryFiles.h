#pragma once
// Where the numbered query files of the Query Performance Test are read from.
#include <QString>

class TEngineBackEnd;

// The folder of "Query<n>.SQL": the engine's own sub-folder of the scripts folder for the queries it has its
// own copy of, else the scripts folder itself. Ends with a separator.
QString QueryScriptFolder(const TEngineBackEnd* engine, const QString& scriptsFolder, const QString& engineFolderName,
                          int n);
