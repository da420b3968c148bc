#pragma once
// Links a dataset to the controls that show it. Controls listen; the dataset tells its sources what changed.
#include <functional>

class TDataSet;

enum class TDataEvent { ActiveChanged, DataSetChanged, RecordChanged, Scrolled, StateChanged };

class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    std::function<void(TDataEvent)> OnDataChange;

private:
    friend class TDataSet;
    TDataSet* dataSet_ = nullptr;
};
