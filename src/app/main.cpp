#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarnwick"));
    window.resize(650, 450);
    window.show();
    return QApplication::exec();
}
