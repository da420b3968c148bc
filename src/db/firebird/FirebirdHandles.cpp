/*
 * Closes what the Handle owners hold: each EndHandle overload supplies the ending call of its
 * interface and leaves the failure case to endOrRelease().
 */
#include "db/firebird/FirebirdHandles.h"

#include "db/firebird/FirebirdApi.h"

using namespace Firebird;

namespace db::fb {

Status::Status() : wrapper_(master()->getStatus()) {}
Status::~Status() { wrapper_.dispose(); }

namespace {

// Ends the handle with the step given; when that fails, its reference is released all the same.
template <class T, class End>
void endOrRelease(T* p, End end)
{
    // A separate status, so that cleaning up does not overwrite an error still held in the
    // connection's own.
    Status st;
    end(p, st.get());
    // On success the ending call has already given up the reference; releasing it again would be
    // one release too many.
    if (failed(*st))
        p->release();
}

} // namespace

void EndHandle::operator()(IStatement* p) const
{
    endOrRelease(p, [](IStatement* s, CheckStatusWrapper* st) { s->free(st); });
}
void EndHandle::operator()(IResultSet* p) const
{
    endOrRelease(p, [](IResultSet* c, CheckStatusWrapper* st) { c->close(st); });
}
void EndHandle::operator()(ITransaction* p) const
{
    endOrRelease(p, [](ITransaction* t, CheckStatusWrapper* st) { t->rollback(st); });
}
void EndHandle::operator()(IAttachment* p) const
{
    endOrRelease(p, [](IAttachment* a, CheckStatusWrapper* st) { a->detach(st); });
}
void EndHandle::operator()(IBlob* p) const
{
    endOrRelease(p, [](IBlob* b, CheckStatusWrapper* st) { b->close(st); });
}

} // namespace db::fb
