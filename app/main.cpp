// The phone application.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellbreeze"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quellbreeze"));
    window.setFixedSize(375, 667);
    window.show();
    return app.exec();
}
