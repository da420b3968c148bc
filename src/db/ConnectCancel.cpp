/*
 * Keeps one watched flag pointer per thread; nested scopes each restore the previous pointer, so
 * they must end in reverse order.
 */
#include "db/ConnectCancel.h"

namespace db {

namespace {

thread_local const std::atomic<bool>* watched = nullptr;

} // namespace

ConnectCancelScope::ConnectCancelScope(const std::atomic<bool>* flag) : previous_(watched) { watched = flag; }

ConnectCancelScope::~ConnectCancelScope() { watched = previous_; }

const std::atomic<bool>* ConnectCancelFlag() { return watched; }

bool ConnectCancelled() { return watched && watched->load(); }

} // namespace db
