/*
 * Builds a row of tool buttons that move through, edit and refresh the dataset of a data source.
 * Dataset events reach UpdateButtons through the listener, and it enables each button from the
 * dataset's state. A click goes to BtnClick, which settles an open cell editor, asks before a
 * delete and then runs the operation through RunGridOperation, with OnError for its errors.
 * RefreshDataSet does not depend on the widget: it closes and reopens a dataset while keeping its
 * place.
 */
#include "window/grid/GridNavigator.h"

#include "db/DataSet.h"
#include "window/grid/GridBinding.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <utility>

namespace {

struct ButtonInfo {
    const char* name;
    const char* hint;
};

// The order must match TNavigateBtn: the constructor turns the index of an entry into the button's
// enum value, for its picture as well as for its click.
const ButtonInfo Buttons[TGridNavigator::ButtonCount] = {
    {"nbFirst", "First record"},   {"nbPrior", "Prior record"},   {"nbNext", "Next record"}, {"nbLast", "Last record"},
    {"nbInsert", "Insert record"}, {"nbDelete", "Delete record"}, {"nbEdit", "Edit record"}, {"nbPost", "Post edit"},
    {"nbCancel", "Cancel edit"},   {"nbRefresh", "Refresh data"},
};

// The button pictures, drawn on a 16 x 16 grid in the given ink.
QIcon Picture(TNavigateBtn button, const QColor& ink)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Filled shapes are the starting state; the stroked pictures (Post, Cancel, Refresh) set a pen
    // of their own.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    auto triangle = [&](QPointF a, QPointF b, QPointF c) { p.drawPolygon(QPolygonF({a, b, c})); };
    QPen line(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (button) {
    case TNavigateBtn::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle({12, 3}, {12, 13}, {6, 8});
        break;
    case TNavigateBtn::Prior:
        triangle({11, 3}, {11, 13}, {5, 8});
        break;
    case TNavigateBtn::Next:
        triangle({5, 3}, {5, 13}, {11, 8});
        break;
    case TNavigateBtn::Last:
        triangle({4, 3}, {4, 13}, {10, 8});
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case TNavigateBtn::Insert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TNavigateBtn::Delete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TNavigateBtn::Edit:
        triangle({3, 11}, {13, 11}, {8, 5});
        break;
    case TNavigateBtn::Post:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 11.5), QPointF(13, 4)}));
        break;
    case TNavigateBtn::Cancel:
        p.setPen(line);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TNavigateBtn::Refresh: {
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // starts at the top (90) and sweeps 270 degrees round to the right side, leaving the upper
        // right quarter open for the arrowhead.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        triangle({8, 1}, {8, 6.5}, {11.5, 3.5});
        break;
    }
    }
    return QIcon(pixmap);
}

// A record being inserted counts as editing too, so Post and Cancel apply to it as they do to a
// changed one.
bool Editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

} // namespace

TGridNavigator::TGridNavigator(QWidget* parent) : QWidget(parent), listener_([this](TDataEvent) { UpdateButtons(); })
{
    setObjectName(QStringLiteral("GridNavigator"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(Buttons[i].name));
        b->setToolTip(QLatin1String(Buttons[i].hint));
        // The buttons show pictures only: assistive tools read what each does from its name.
        b->setAccessibleName(QLatin1String(Buttons[i].hint));
        b->setAutoRaise(true);
        b->setIcon(Picture(TNavigateBtn(i), ink));
        b->setIconSize(QSize(16, 16));
        b->setFixedWidth(ButtonWidth);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // As on the platform's navigators, a click leaves the focus where it was (in the grid); Tab reaches
        // the buttons, and Space presses the one with the focus.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TNavigateBtn(i)); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    // Both calls go through buttons_, so they have to come after the loop that fills it.
    SetEditLayout(false);
    UpdateButtons();
}

void TGridNavigator::SetDataSource(TDataSource* source)
{
    if (source == listener_.Source())
        return;
    listener_.Listen(source);
    UpdateButtons();
}

// Hides or shows everything from Insert to the end of the enum, so the move buttons must stay in
// front of Insert to remain visible in both layouts.
void TGridNavigator::SetEditLayout(bool edit)
{
    editLayout_ = edit;
    for (int i = int(TNavigateBtn::Insert); i < ButtonCount; ++i)
        buttons_[i]->setHidden(!edit);
    setFixedWidth(edit ? EditWidth : BrowseWidth);
}

// Without an active dataset every condition is false before ds is used, so all buttons go grey.
// Delete is also enabled while editing, so a new record in an otherwise empty set can be dropped.
// Edit and Refresh wait until a pending edit is posted or cancelled.
void TGridNavigator::UpdateButtons()
{
    TDataSet* ds = listener_.DataSet();
    const bool active = ds && ds->Active();
    const bool editing = active && Editing(*ds);
    const bool canModify = active && ds->CanModify();
    auto enable = [this](TNavigateBtn b, bool on) { buttons_[int(b)]->setEnabled(on); };
    enable(TNavigateBtn::First, active && !ds->Bof());
    enable(TNavigateBtn::Prior, active && !ds->Bof());
    enable(TNavigateBtn::Next, active && !ds->Eof());
    enable(TNavigateBtn::Last, active && !ds->Eof());
    enable(TNavigateBtn::Insert, canModify);
    enable(TNavigateBtn::Delete, canModify && (!ds->IsEmpty() || editing));
    enable(TNavigateBtn::Edit, canModify && !editing);
    enable(TNavigateBtn::Post, canModify && editing);
    enable(TNavigateBtn::Cancel, canModify && editing);
    enable(TNavigateBtn::Refresh, active && !editing);
}

void TGridNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet* ds = listener_.DataSet();
    if (!ds || !ds->Active())
        return;
    // A value being typed into the grid belongs to the record before the record moves or is posted; a
    // cancel drops it.
    CommitGridEditor(listener_.Source(), button != TNavigateBtn::Cancel);
    ds = listener_.DataSet(); // the commit may have run the dataset's handlers
    if (!ds || !ds->Active())
        return;
    // The question comes after the editor is closed, so answering no keeps a value already
    // committed to the record. With ConfirmDelete unset the delete goes ahead unasked.
    if (button == TNavigateBtn::Delete && ConfirmDelete && !ConfirmDelete())
        return;
    RunGridOperation(OnError, [&] {
        // A pending edit is posted before the record moves: moving one record on would otherwise leave the
        // edit on the record moved to. A refusal stops the move.
        const bool moves = button == TNavigateBtn::First || button == TNavigateBtn::Prior
                           || button == TNavigateBtn::Next || button == TNavigateBtn::Last;
        // An exception from Post leaves the lambda before the switch, so the record does not move.
        if (moves && Editing(*ds))
            ds->Post();
        switch (button) {
        case TNavigateBtn::First:
            ds->First();
            break;
        case TNavigateBtn::Prior:
            ds->Prior();
            break;
        case TNavigateBtn::Next:
            ds->Next();
            break;
        case TNavigateBtn::Last:
            ds->Last();
            break;
        case TNavigateBtn::Insert:
            ds->Insert();
            break;
        case TNavigateBtn::Delete:
            ds->Delete();
            break;
        case TNavigateBtn::Edit:
            ds->Edit();
            break;
        case TNavigateBtn::Post:
            ds->Post();
            break;
        case TNavigateBtn::Cancel:
            ds->Cancel();
            break;
        case TNavigateBtn::Refresh:
            RefreshDataSet(*ds);
            break;
        }
    });
    UpdateButtons();
}

// Runs the statement again by closing and reopening the dataset, then returns to the same record
// number, which may hold another record if rows were added or removed. Errors are passed on to the
// caller once the handlers and controls are restored.
void RefreshDataSet(TDataSet& ds)
{
    if (!ds.Active())
        return;
    ds.Post(); // a pending edit goes in first (a refusal stops the refresh)
    const int recNo = ds.RecNo();
    // The handlers are taken off so that the close and reopen do not look to their owner like a
    // real change of result. Both ways out must put them back before EnableControls, so that
    // whatever it sets off finds them in place.
    auto afterOpen = std::exchange(ds.AfterOpen, nullptr);
    auto afterClose = std::exchange(ds.AfterClose, nullptr);
    ds.DisableControls();
    try {
        ds.Close();
        ds.Open();
        // The position is limited to the last record: from record 9, a result that now has 6
        // records leads to 5. An empty result is skipped, since the limit would be -1.
        if (ds.RecordCount() > 0)
            ds.SetRecNo(std::min(recNo, ds.RecordCount() - 1));
    } catch (...) {
        ds.AfterOpen = std::move(afterOpen);
        ds.AfterClose = std::move(afterClose);
        ds.EnableControls();
        // Close ran with its handler detached, so a set left closed by a failed Open is reported
        // by hand. If the dataset is still active there is no close to report.
        if (!ds.Active() && ds.AfterClose)
            ds.AfterClose(&ds); // the window learns that the set is closed
        throw;
    }
    ds.AfterOpen = std::move(afterOpen);
    ds.AfterClose = std::move(afterClose);
    ds.EnableControls();
}
