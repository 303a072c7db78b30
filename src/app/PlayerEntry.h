// The two modes of the program once the entry has chosen one.
#pragma once

#include "app/CommandLine.h"

namespace app {

// Registers the splash window class "VNT_SPLASHWINDOW" (on every start, whatever the mode).
void RegisterSplashWindowClass();

// The remover; the result is the process's exit code. An error is reported in a message box.
int RunRemoverMode(const CommandLine& commandLine);

// The player: application object, main form, identity window, message loop; returns the quit code.
int RunPlayerMode(const CommandLine& commandLine);

}  // namespace app
