/*
 * Creates the pages' controls with a common look and converts between a pane's text and lines.
 * Each control gets a parent, which owns it. ToolButton and PageLayout also put their result in
 * place on the bar or the page, while the other controls are placed by the caller.
 */
#include "window/pages/PageControls.h"

#include "window/Icons.h"

#include <QAction>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QToolBar* PageBar(QWidget* page, const char* name)
{
    auto* bar = Named(new QToolBar(page), name);
    bar->setMovable(false);
    bar->setFloatable(false);
    // The pictures at their own 16 x 16: every item of the SQL Center's bar shows at the smallest window.
    bar->setIconSize(QSize(16, 16));
    return bar;
}

QToolButton* ToolButton(QToolBar* bar, QAction* action, const char* name, const QString& caption)
{
    auto* b = Named(new QToolButton(bar), name);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Must follow setDefaultAction, which copies the action's text to the button and would
    // overwrite the caption.
    if (!caption.isEmpty())
        b->setText(caption);
    bar->addWidget(b);
    return b;
}

QAction* ClearMemoAction(QObject* owner)
{
    auto* clear = new QAction(owner);
    clear->setToolTip(QStringLiteral("Clear memo"));
    clear->setIcon(CommandIcon(31));
    return clear;
}

QPlainTextEdit* TextPane(QWidget* parent, const char* name, bool readOnly)
{
    auto* m = Named(new QPlainTextEdit(parent), name);
    m->setReadOnly(readOnly);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth); // the panes wrap long lines; printing keeps their lines
    // With the bar there from the start, the wrap width does not change when the text outgrows the
    // pane.
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    m->setFont(f);
    if (readOnly)
        m->setFocusPolicy(Qt::ClickFocus);
    return m;
}

QTableView* ResultGrid(QWidget* parent, const char* name)
{
    auto* g = Named(new QTableView(parent), name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Text height plus 6 pixels: a font 15 high gives rows of 21.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setAlternatingRowColors(true);
    return g;
}

QVBoxLayout* PageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QStringList PaneLines(const QPlainTextEdit* pane)
{
    const QString text = pane->toPlainText();
    // Splitting an empty string would give a list with one empty line, so the empty pane is
    // answered apart. Text "a\n" does give two lines, "a" and an empty one.
    if (text.isEmpty())
        return {};
    return text.split(u'\n');
}

void AppendPaneLines(QPlainTextEdit* pane, const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // appendPlainText starts a new line by itself, so text ending in a line feed leaves an empty
    // line behind it.
    pane->appendPlainText(t);
}
