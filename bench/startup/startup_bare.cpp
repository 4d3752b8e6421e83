// A bare Qt Widgets program: a maximised QMainWindow showing one Chinese label (so that it
// loads a font and draws text, as the program's window does), ending at its first paint.
#include "bench/startup/firstpaint.h"
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setCentralWidget(new QLabel(QStringLiteral("产品报价管理系统")));
    FirstPaint::watch(&w);
    w.showMaximized();
    return QApplication::exec();
}
