#include "db/DataSource.h"

#include "db/DataSet.h"

#include <algorithm>

TDataSource::~TDataSource() { SetDataSet(nullptr); }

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
    if (OnDataChange)
        OnDataChange(TDataEvent::ActiveChanged);
}
