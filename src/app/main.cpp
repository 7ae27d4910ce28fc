#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tovrin"));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
