#pragma once
// The workbench side of each workload: the same steps the test jobs take, through the data-access layer.
#include <cstdint>

class TEngineOperations;

void LayerInsert(TEngineOperations& ops, int count);
void LayerAppend(TEngineOperations& ops, int count);
int64_t LayerUpdate(TEngineOperations& ops);
int64_t LayerDelete(TEngineOperations& ops);
int64_t LayerTraversal(TEngineOperations& ops, bool extended);
