#pragma once
// Owners of the Firebird interfaces. A reference (metadata, builders, the provider) is released; a handle
// that stands for something open is ended first (a statement freed, a cursor or blob closed, a transaction
// rolled back, an attachment detached) and released all the same when ending it fails. A step that ends
// the thing itself on success (commit, free, close) takes the interface from its owner with release().
#include <firebird/Interface.h>
#include <memory>

namespace db::fb {

struct ReleaseRef {
    void operator()(Firebird::IReferenceCounted* p) const { p->release(); }
};
struct DisposeIt {
    void operator()(Firebird::IDisposable* p) const { p->dispose(); }
};
struct EndHandle {
    void operator()(Firebird::IStatement* p) const;
    void operator()(Firebird::IResultSet* p) const;
    void operator()(Firebird::ITransaction* p) const;
    void operator()(Firebird::IAttachment* p) const;
    void operator()(Firebird::IBlob* p) const;
};

template <class T>
using Ref = std::unique_ptr<T, ReleaseRef>;
template <class T>
using Disposable = std::unique_ptr<T, DisposeIt>;
template <class T>
using Handle = std::unique_ptr<T, EndHandle>;

// A status vector of its own, given back when it goes.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::CheckStatusWrapper& operator*() { return wrapper_; }
    Firebird::CheckStatusWrapper* operator->() { return &wrapper_; }
    Firebird::CheckStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::CheckStatusWrapper wrapper_;
};

} // namespace db::fb
