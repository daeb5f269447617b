// Velorin's program entry: the application object, the hidden main window, the message loop.

#include "platform/application.h"
#include "velorin/app/window/main_form.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    plat::Application.SetTitle("Velorin");
    try {
        velorin::TfrmMain mainWindow;
        // Resident: an error's box holds up no scan and takes no keys. At the end the process
        // would take a notice with it, so the last errors (the settings file at exit) wait.
        plat::Application.SetErrorsAsNotices(true);
        plat::Application.Run();
        plat::Application.SetErrorsAsNotices(false);
    } catch (...) {
        plat::Application.HandleException();
        return 1;
    }
    return 0;
}
