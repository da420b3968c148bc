#pragma once
// The record navigator of the data grids: ten flat picture buttons acting on the dataset of a data source,
// each enabled by what the dataset can do at the moment. In the browse layout only the four moving buttons
// show; the edit layout shows all ten.
#include "db/DataSource.h"
#include "window/grid/GridOperation.h"

#include <QWidget>
#include <functional>

class QToolButton;
class TDataSource;

enum class TNavigateBtn { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class TGridNavigator : public QWidget {
    Q_OBJECT

public:
    static constexpr int ButtonCount = 10;
    static constexpr int ButtonWidth = 24;
    static constexpr int BrowseWidth = 4 * ButtonWidth;         // 96
    static constexpr int EditWidth = ButtonCount * ButtonWidth; // 240

    explicit TGridNavigator(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return listener_.Source(); }

    // Edit layout: all ten buttons; browse layout (the start): first, prior, next, last.
    void SetEditLayout(bool edit);
    bool EditLayout() const { return editLayout_; }

    QToolButton* Button(TNavigateBtn button) const { return buttons_[int(button)]; }
    // What a click on the button does.
    void BtnClick(TNavigateBtn button);
    // Enables each button by the dataset's state.
    void UpdateButtons();

    // Errors of the dataset's operations (a refused post or delete).
    TGridErrorHandler OnError;
    // Asked before a record is deleted; unset, no question is asked.
    std::function<bool()> ConfirmDelete;

private:
    TDataListener listener_;
    QToolButton* buttons_[ButtonCount] = {};
    bool editLayout_ = false;
};

// Reads the dataset's result again from the engine, staying on the same record number where it can. The
// dataset's after-open and after-close handlers do not run for it (the result set stays open for the
// window), unless reading again fails and the set is left closed.
void RefreshDataSet(TDataSet& dataSet);
