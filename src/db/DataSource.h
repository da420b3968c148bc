#pragma once
// Links a dataset to the controls that show it. The dataset tells its sources what changed; a source tells
// its owner's callback and then every listener (the grids and navigators that show it).
#include <functional>
#include <vector>

class TDataSet;
class TDataListener;

enum class TDataEvent { ActiveChanged, DataSetChanged, RecordChanged, Scrolled, StateChanged };

class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource(); // its listeners stop hearing it
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ds);
    // The owner's callback, told first.
    std::function<void(TDataEvent)> OnDataChange;

private:
    friend class TDataSet;
    friend class TDataListener;
    void notify(TDataEvent event);

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataListener*> listeners_; // in the order they began to listen
};

// A control's ear on a data source: it hears every change of the source it listens to, until it listens
// to another or to none, or either of them goes (a source that goes is noticed: Source() becomes null).
class TDataListener {
public:
    explicit TDataListener(std::function<void(TDataEvent)> handler) : handler_(std::move(handler)) {}
    ~TDataListener() { Listen(nullptr); }
    TDataListener(const TDataListener&) = delete;
    TDataListener& operator=(const TDataListener&) = delete;

    void Listen(TDataSource* source);
    TDataSource* Source() const { return source_; }
    TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }

private:
    friend class TDataSource;
    std::function<void(TDataEvent)> handler_;
    TDataSource* source_ = nullptr;
};
