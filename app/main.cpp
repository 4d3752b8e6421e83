// Program entry: settings first, then the main window, then the data module, then the loop.
#include "appconst.h"
#include "tdbhouse.h"
#include "tglobal.h"
#include <QApplication>
#include <QMainWindow>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto settings = std::make_unique<TGlobal>();
    Global = settings.get();
    QApplication::setApplicationDisplayName(AppConst::ProductTitle);

    QMainWindow mainWindow;   // the frame; its menus and login arrive with the main window
    mainWindow.setWindowTitle(AppConst::ProductTitle);
    Tdbhouse data;

    mainWindow.showMaximized();
    const int rc = QApplication::exec();
    Global = nullptr;
    settings.reset();   // writes the settings file
    return rc;
}
