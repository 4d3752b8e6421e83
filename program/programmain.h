#pragma once
#include <functional>

class QMainWindow;

// The program's life from settings to the end of the message loop. `shown`, when given, runs
// right after the main window is shown (the start-up benchmark watches its first paint).
int RunProgram(int &argc, char **argv, const std::function<void(QMainWindow *)> &shown = {});
