/*
 * Runs tests against a real TMainForm on Qt's offscreen platform. SetUp makes the application and
 * fills a temporary program folder, to which the static ExeFolderOverride points the window, so it
 * must run before Start builds the form. PickEngine, Trigger, WaitForJob, RunJob and exec use that
 * form and need Start to have been called. Trigger handles the events already queued before it
 * returns, while RunJob also waits for the job the command began.
 */
#include "support/WindowFixture.h"

#include "db/DataSet.h"
#include "window/ApplicationTitle.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QApplication keeps referring to argc and argv for as long as it lives, and it is not deleted
    // here, so they are static.
    static int argc = 1;
    static char name[] = "tarnwick-tests";
    static char* argv[] = {name, nullptr};
    // Has to be set before the application is made, because Qt chooses its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    TitleApplication();
}

namespace {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keeps the path below from: with from "bin/Docs", the file "bin/Docs/Append.txt" leaves
        // "/Append.txt" to be added to to.
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

} // namespace

void WindowFixture::SetUp()
{
    EnsureApplication();
    // The private PostgreSQL server runs under its own account when the tests run as root: it must be able
    // to pass through the program folder.
    QFile::setPermissions(app.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    // The build lays Docs and SQL/AppScripts beside the program in build/bin; tests live in build/tests.
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    copyTree(bin + QStringLiteral("/Docs"), app.sub(QStringLiteral("Docs")));
    copyTree(bin + QStringLiteral("/SQL/AppScripts"), app.sub(QStringLiteral("SQL/AppScripts")));
    TMainForm::ExeFolderOverride = app.path();
}

void WindowFixture::TearDown()
{
    // The window goes first, while the override, the dialogs and the folder it works with are
    // still there.
    form.reset();
    TMainForm::ExeFolderOverride.clear();
}

TMainForm& WindowFixture::Start()
{
    form = std::make_unique<TMainForm>(&dialogs);
    form->show();
    Pump();
    return *form;
}

void WindowFixture::PickEngine(const EngineContext& engine)
{
    // Setting the index from code does not emit activated, so the form's handler is called
    // directly.
    WindowFrame(*form).engineCombo()->setCurrentIndex(engine.slot);
    form->Guarded([this] { form->DBEngineComboChange(); });
}

void WindowFixture::Trigger(const char* actionName)
{
    auto* action = form->findChild<QAction*>(QLatin1String(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    form->RefreshCommands(); // the idle moment that comes before any user action
    action->trigger();
    Pump();
}

void WindowFixture::Pump() { QCoreApplication::processEvents(); }

void WindowFixture::WaitForJob()
{
    // The job may be over before this is called, and waiting for a JobCompleted that has already
    // been emitted would not end.
    if (!form->Busy && !form->QueryThread)
        return;
    QEventLoop loop;
    QObject::connect(form.get(), &TMainForm::JobCompleted, &loop, &QEventLoop::quit);
    loop.exec();
    Pump();
}

void WindowFixture::RunJob(const char* actionName)
{
    Trigger(actionName);
    WaitForJob();
}

void WindowFixture::exec(const QString& sql)
{
    form->LookupDataSet()->SetSQLText(sql);
    form->LookupDataSet()->ExecSQL();
}

void WindowFixture::Shoot(const QString& name)
{
    const QString folder = qEnvironmentVariable("TARNWICK_TEST_GRABS");
    if (!folder.isEmpty() && form)
        form->grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}
