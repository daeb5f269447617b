// Brisquet's program entry: COM start-up, the main window, the message loop.

#include "brisquet/main.h"
#include "platform/application.h"
#include "platform/com.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // OLE first, then the apartment the shell-link object needs; undone in reverse at exit.
    const plat::ComApartment ole(plat::ComApartment::Kind::kOle);
    const plat::ComApartment com(plat::ComApartment::Kind::kCom);
    try {
        brisquet::TMainForm MainForm;
        MainForm.Show();
        plat::Application.Run();
    } catch (...) {
        plat::Application.HandleException();
        return 1;
    }
    return 0;
}
