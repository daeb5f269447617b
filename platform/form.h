#pragma once
// TForm: a top-level window whose messages reach member handlers. Owns the window, its font and
// the layout of its child controls. Promises:
//   - controls laid out at 96 DPI and scaled to the window's DPI (per-monitor aware, laid out
//     again on WM_DPICHANGED);
//   - an exception that escapes a handler is shown by Application.HandleException and the
//     program goes on;
//   - the first form created is the main form: closing it ends Run().
// Use: main thread only; a derived form holds its controls as members (constructed after the
// form's window exists) and calls Show() when it is ready, or ShowModal() for a dialog of its
// owner.

#include "platform/graphics.h"

#include <windows.h>

#include <string>
#include <vector>

namespace plat {

class TControl;
class TForm;

enum class TBorderStyle { bsSizeable, bsDialog };
enum class TPosition { poDesigned, poScreenCenter };
enum class TCloseAction { caNone, caHide };
enum class TModalResult { mrNone, mrOK, mrCancel };

struct TFormArgs {
    const wchar_t* className = L"TForm";  // the window class registered for this form
    std::string caption;                  // UTF-8
    int left = 0;                         // with poDesigned
    int top = 0;
    int clientWidth = 320;  // at 96 DPI
    int clientHeight = 240;
    TBorderStyle borderStyle = TBorderStyle::bsSizeable;
    TPosition position = TPosition::poDesigned;
    bool stayOnTop = false;
    TColor color = clBtnFace;
    TFont font;
    // A dialog's owner: the form stays above it and has no taskbar button of its own.
    const TForm* owner = nullptr;
};

class TForm {
public:
    explicit TForm(const TFormArgs& args);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    int Dpi() const { return dpi_; }
    const TFont& Font() const { return font_; }
    HFONT FontHandle() const { return fontHandle_.get(); }

    void Show();
    void Hide();
    bool Visible() const;
    // Asks the form to close, as the close box does: FormClose decides; the main form ends the
    // application, a modal form ends its ShowModal with mrCancel, any other form hides.
    void Close();

    // Shows the form as a dialog of its owner, which is disabled meanwhile, and runs the message
    // loop (the program's other windows go on working) until a handler sets a modal result, the
    // form is closed or the application is told to end (mrNone then). Hides it and returns.
    TModalResult ShowModal();
    void SetModalResult(TModalResult result) { modalResult_ = result; }

    static TForm* MainForm() { return mainForm_; }

protected:
    // Called on a close request with caHide; set caNone to refuse.
    virtual void FormClose(TCloseAction& action);
    // Messages the form does not handle itself; the default passes them to DefWindowProcW.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class TControl;
    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    int AddControl(TControl* control);
    void RemoveControl(TControl* control);
    TControl* FindControl(HWND child) const;
    void ArrangeTabOrder();
    HWND FirstTabStop() const;
    bool KeepFocus(bool activated);
    void LeaveTopBandForBoxes(bool enabled);
    void ApplyDpi(int dpi, const RECT* suggested);
    SIZE WindowSizeForClient() const;

    TFormArgs args_;
    HWND handle_ = nullptr;
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
    TFont font_;
    UniqueFont fontHandle_;
    UniqueBrush brush_;
    std::vector<TControl*> controls_;
    int nextControlId_ = 100;
    bool shownOnce_ = false;
    HWND lastFocus_ = nullptr;
    bool steppedDown_ = false;  // out of the topmost band while a modal box is up
    bool modal_ = false;        // inside ShowModal
    TModalResult modalResult_ = TModalResult::mrNone;

    static TForm* mainForm_;
};

}  // namespace plat
