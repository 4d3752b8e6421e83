// The program as it starts for a user, ending at the main window's first paint.
// Argument: the program folder.
#include "bench/startup/firstpaint.h"
#include "core/data/apppaths.h"
#include "program/programmain.h"
#include <QMainWindow>

int main(int argc, char *argv[])
{
    if (argc > 1) {
        AppPaths::setProgramFolder(QString::fromLocal8Bit(argv[1]));
        AppPaths::setProgramName(QStringLiteral("qmanager"));
    }
    return RunProgram(argc, argv, [](QMainWindow *w) { FirstPaint::watch(w); });
}
