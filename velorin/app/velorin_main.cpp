// Velorin's program entry: the application object, the hidden main window, the message loop.

#include "platform/application.h"
#include "velorin/app/main_form.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    plat::Application.SetTitle("Velorin");
    try {
        velorin::TfrmMain mainWindow;
        plat::Application.Run();
    } catch (...) {
        plat::Application.HandleException();
        return 1;
    }
    return 0;
}
