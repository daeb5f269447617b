#pragma once
// Unit main: Brisquet's one window, which registers Velorin in the current user's Startup folder
// or removes that registration. COM must be initialised on the main thread before it exists.

#include "platform/controls.h"
#include "platform/form.h"

#include <string>

namespace brisquet {

class TMainForm : public plat::TForm {
public:
    TMainForm();

private:
    void btnRegiClick(plat::TControl& sender);
    void btnUnRegiClick(plat::TControl& sender);
    void btnCancelClick(plat::TControl& sender);

    plat::TLabel Label1;
    plat::TLabel Label4;
    plat::TLabel Label2;
    plat::TButton btnRegi;
    plat::TButton btnUnRegi;
    plat::TButton btnCancel;
    plat::TLabel Label3;
};

// Velorin's executable as Brisquet expects it: "Velorin.exe" in Brisquet's own folder.
std::wstring VelorinExecutablePath();

}  // namespace brisquet
