// Program entry: settings first, then the main window, then the data module, then the loop.
#include "program/programmain.h"
#include "core/data/appconst.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "app/helpers/services.h"
#include "program/tformmain.h"
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

// Q_INIT_RESOURCE must be used outside any namespace, hence this small function.
static void initProgramResources() { Q_INIT_RESOURCE(qmanager); }

// Returns false when Qt's own Chinese texts cannot be loaded; the icon is set by then, and
// RunProgram carries on either way.
bool SetUpApplication(QApplication &app)
{
    initProgramResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/qmanager.png")));
    auto *qtTexts = new QTranslator(&app);
    if (!qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return false;
    }
    QApplication::installTranslator(qtTexts);
    return true;
}

void SaveSettingsAtExit(TGlobal &settings)
{
    // A failed save is reported in a message box, so this has to run while the QApplication
    // exists.
    if (!settings.SaveSettings())
        Services::detailed(settings.SaveFailure, settings.SaveFailureDetails, nullptr, QString(), QMessageBox::Warning);
}

int RunProgram(int &argc, char **argv, const std::function<void(QMainWindow *)> &shown)
{
    QApplication app(argc, argv);
    SetUpApplication(app);
    auto settings = std::make_unique<TGlobal>();
    Global = settings.get();
    QApplication::setApplicationDisplayName(AppConst::ProductTitle);

    auto mainWindow = std::make_unique<TFormmain>();
    auto data = std::make_unique<Tdbhouse>();   // nothing connects yet

    // showing runs the main window's start-up: local database, settings, login timer
    mainWindow->showMaximized();
    // The callback may be empty; it runs before the event loop starts.
    if (shown)
        shown(mainWindow.get());
    const int rc = QApplication::exec();

    // At scope exit the data module would go before the window; the resets reverse that. Global is
    // cleared before its object is freed, so the window's destructor meets a null Global.
    SaveSettingsAtExit(*settings);
    Global = nullptr;
    settings.reset();
    mainWindow.reset();
    data.reset();
    return rc;
}
