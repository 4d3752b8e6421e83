#pragma once
#include <functional>

class QApplication;
class QMainWindow;
class TGlobal;

// What every window of the program shares from the start: Qt's own texts (确定, 取消,
// 显示细节…) in Chinese whatever the desktop's language, as the rest of the program is, and
// the program's own icon. False when Qt's Chinese translations are not installed
// (qt6-translations-l10n); the program then runs with Qt's English texts.
bool SetUpApplication(QApplication &app);

// Writes the settings at the end; when they cannot be written the operator is told once,
// with the file, instead of losing the changes silently.
void SaveSettingsAtExit(TGlobal &settings);

// The program's life from settings to the end of the message loop. `shown`, when given, runs
// right after the main window is shown (the start-up benchmark watches its first paint).
int RunProgram(int &argc, char **argv, const std::function<void(QMainWindow *)> &shown = {});
