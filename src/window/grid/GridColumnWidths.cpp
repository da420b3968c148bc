/*
 * Sizes the columns of a grid view whenever its model is reset and remembers the sizes per result.
 * A reset leads to apply, which restores the widths stored under the result's key or measures and
 * stores new ones. A later resize of a header section overwrites one stored width. Both paths end
 * in the header's sectionResized signal, so applying_ marks the resizes made here and keeps them
 * from being taken for the user's.
 */
#include "window/grid/GridColumnWidths.h"

#include "db/DataSet.h"
#include "window/grid/DataGridModel.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

TGridColumnWidths::TGridColumnWidths(QTableView* view, TDataGridModel* model)
    : QObject(view), view_(view), model_(model)
{
    // Connected after the view's header: the header puts its default widths back at a reset, then these.
    connect(model, &QAbstractItemModel::modelReset, this, &TGridColumnWidths::apply);
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, &TGridColumnWidths::sectionResized);
    apply();
}

// The key is the statement text followed by each title on its own line, so the same text returning
// other columns gets its own widths. An empty key means no result is shown, and apply and
// sectionResized then do nothing.
QString TGridColumnWidths::resultKey() const
{
    const TDataSet* ds = model_ ? model_->DataSet() : nullptr;
    if (!ds || !ds->Active() || model_->columnCount() == 0)
        return QString();
    QString key = ds->SQLText();
    for (int c = 0; c < model_->columnCount(); ++c)
        key += u'\n' + model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return key;
}

int TGridColumnWidths::FittingWidth(int column) const
{
    if (!view_ || !model_)
        return 0;
    const QHeaderView* header = view_->horizontalHeader();
    const int title = header->sectionSizeHint(column);
    const QFontMetrics metrics = view_->fontMetrics();
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view_->itemDelegate());
    const int padding = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 6;
    int values = 0;
    const int rows = std::min(model_->rowCount(), SampleRows);
    // Sampling stops once a value reaches MaxWidth, because wider ones would be cut to it anyway.
    for (int r = 0; r < rows && values < MaxWidth; ++r) {
        const QVariant v = model_->data(model_->index(r, column), Qt::DisplayRole);
        const QString text = delegate ? delegate->displayText(v, view_->locale()) : v.toString();
        values = std::max(values, metrics.horizontalAdvance(text) + padding);
    }
    // Only the values are capped: a title of 340 stays 340, while a title of 60 over values of 500
    // gives 300.
    return std::max({title, std::min(values, MaxWidth), header->minimumSectionSize()});
}

void TGridColumnWidths::apply()
{
    if (!view_ || !model_)
        return;
    key_ = resultKey();
    if (key_.isEmpty())
        return;
    QScopedValueRollback<bool> applying(applying_, true);
    QHeaderView* header = view_->horizontalHeader();
    const int columns = model_->columnCount();
    const auto kept = widths_.constFind(key_);
    if (kept != widths_.constEnd() && kept->size() == columns) {
        for (int c = 0; c < columns; ++c)
            header->resizeSection(c, kept->at(c));
        return;
    }
    QVector<int> widths(columns);
    for (int c = 0; c < columns; ++c) {
        widths[c] = FittingWidth(c);
        header->resizeSection(c, widths[c]);
    }
    widths_.insert(key_, widths);
}

void TGridColumnWidths::sectionResized(int column, int oldSize, int newSize)
{
    (void)oldSize;
    // The key is built again because the dataset may already show another result before apply has
    // run; the width would then be stored under the previous one.
    if (applying_ || key_.isEmpty() || !model_ || resultKey() != key_)
        return;
    auto kept = widths_.find(key_);
    if (kept == widths_.end() || column < 0 || column >= kept->size())
        return;
    (*kept)[column] = newSize; // a width the user set
}
