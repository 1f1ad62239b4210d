// The baseline of the start-up benchmark: the smallest Qt Widgets program that shows a window
// of the phone's size with a label, built against Qt Widgets alone.
#include "bench/startup/FirstFrameProbe.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 667);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Quellbreeze")));
    window.show();
    return app.exec();
}
