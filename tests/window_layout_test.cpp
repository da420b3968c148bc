#include "support/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

class WindowLayoutTest : public WindowFixture {};

TEST_F(WindowLayoutTest, Probe)
{
    TMainForm& f = Start();
    Pump();
    qInfo() << f.size() << f.MainToolBar->geometry();
    for (QObject* o : f.MainToolBar->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            qInfo() << w->metaObject()->className() << w->objectName() << w->geometry() << w->isVisible()
                    << w->sizeHint();
    for (QLabel* l : f.StatusPanels)
        qInfo() << l->objectName() << l->geometry() << l->text() << l->fontMetrics().horizontalAdvance(l->text())
                << l->contentsRect();
    f.grab().save(QStringLiteral("/tmp/wt22ui/probe650.png"));
}
