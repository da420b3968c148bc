#pragma once
// The column widths of a data grid: fitted to the titles and to the values of the first rows (up to a
// largest width) when a result is shown, and kept per statement, so that widths the user sets come back
// when the same statement is shown again.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

class QTableView;
class TDataGridModel;

class TGridColumnWidths : public QObject {
    Q_OBJECT

public:
    static constexpr int SampleRows = 50; // the rows whose values the widths are fitted to
    static constexpr int MaxWidth = 300;  // no value widens a column beyond this; a title always shows whole

    // Owned by the view; follows every reset of the model.
    TGridColumnWidths(QTableView* view, TDataGridModel* model);

    // The width that shows the column's title and its sampled values (values up to MaxWidth).
    int FittingWidth(int column) const;

private:
    QString resultKey() const;
    void apply();
    void sectionResized(int column, int oldSize, int newSize);

    QPointer<QTableView> view_;
    QPointer<TDataGridModel> model_;
    QString key_;
    bool applying_ = false;
    QHash<QString, QVector<int>> widths_;
};
