#pragma once
// How the grids and the navigator run a dataset operation and where its error goes.
#include "rtl/Exceptions.h"

#include <functional>

// Where the grids and the navigator send the errors of the dataset's operations (a refused post, a failed
// delete). The window shows them in its standard error box. Without a handler they go to the log.
using TGridErrorHandler = std::function<void(const Exception&)>;

// Runs a dataset operation from a control: an error goes to the handler (the silent abort to nobody).
// True when the operation ran through.
bool RunGridOperation(const TGridErrorHandler& onError, const std::function<void()>& operation);
