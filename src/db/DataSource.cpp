#include "db/DataSource.h"

#include "db/DataSet.h"

#include <algorithm>

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    for (TDataListener* l : listeners_)
        l->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* ds)
{
    if (dataSet_ == ds)
        return;
    if (dataSet_) {
        auto& v = dataSet_->sources_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    dataSet_ = ds;
    if (ds)
        ds->sources_.push_back(this);
    notify(TDataEvent::ActiveChanged);
}

void TDataSource::notify(TDataEvent event)
{
    if (OnDataChange)
        OnDataChange(event);
    // A listener may stop listening, or start listening elsewhere, while it is told: the others are
    // told all the same, and one that stopped is not told any more.
    const std::vector<TDataListener*> listeners = listeners_;
    for (TDataListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->handler_(event);
}

void TDataListener::Listen(TDataSource* source)
{
    if (source_ == source)
        return;
    if (source_) {
        auto& v = source_->listeners_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    source_ = source;
    if (source)
        source->listeners_.push_back(this);
}
