#pragma once
#include <functional>

class QMainWindow;
class TGlobal;

// Writes the settings at the end; when they cannot be written the operator is told once,
// with the file, instead of losing the changes silently.
void SaveSettingsAtExit(TGlobal &settings);

// The program's life from settings to the end of the message loop. `shown`, when given, runs
// right after the main window is shown (the start-up benchmark watches its first paint).
int RunProgram(int &argc, char **argv, const std::function<void(QMainWindow *)> &shown = {});
