// A bare Qt Widgets program: an empty maximised QMainWindow, ending at its first paint.
#include "bench/startup/firstpaint.h"
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    FirstPaint::watch(&w);
    w.showMaximized();
    return QApplication::exec();
}
