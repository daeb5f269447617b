#pragma once
// Standard controls on a TForm: TLabel (static text) and TButton (push button); the other
// controls have files of their own. Positions and font heights are at 96 DPI; the form scales
// them. A control belongs to the form it was created on and must not outlive it, nor its parent.

#include "platform/graphics.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace plat {

class TForm;
class TControl;

// An event handler: a member function bound to its object, given the control that raised it.
using TNotifyEvent = std::function<void(TControl& sender)>;

enum class TCursor { crDefault, crHandPoint };

struct TControlArgs {
    int left = 0;  // client coordinates of the parent, at 96 DPI
    int top = 0;
    int width = 75;
    int height = 25;
    std::string caption;        // UTF-8
    int tabOrder = -1;          // keyboard order within the parent; -1: creation order
    bool wordWrap = false;      // labels: break long captions into lines
    // Labels and check boxes: the control takes the room its caption needs in its own font, so
    // the caption is whole whatever face the system gives for the font's name. A label fits its
    // caption exactly, keeping its left edge (a word-wrapped one keeps its width and fits its
    // height); a check box only widens. False keeps the size given.
    bool autoSize = true;
    std::optional<TFont> font = std::nullopt;  // the form's font when not given
    TControl* parent = nullptr;  // a container (TPanel) on the same form; the form when none
    bool visible = true;
    int tag = 0;                 // free for the program, e.g. to tell controls with one handler apart
    TCursor cursor = TCursor::crDefault;  // labels: the mouse pointer over the control
};

class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    HWND Handle() const { return handle_; }
    int Id() const { return id_; }
    int TabOrder() const { return args_.tabOrder; }
    const TFont& Font() const;
    std::string Caption() const;
    int Tag() const { return args_.tag; }
    TControl* Parent() const { return args_.parent; }

    bool Visible() const;  // the control's own flag, whatever its parent's
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    void SetFocus();
    bool Focused() const;
    void Repaint();  // redraws now

protected:
    TControl(TForm& owner, const wchar_t* windowClass, DWORD style, const TControlArgs& args, DWORD exStyle = 0);
    int Dpi() const;
    const TControlArgs& Args() const { return args_; }
    // The size the caption takes in the control's font, as a static control lays it out;
    // `wrapWidth` > 0 breaks it into lines that wide.
    SIZE CaptionExtent(int wrapWidth = 0) const;
    void Resize(int width, int height);  // in pixels, the top left corner staying

private:
    friend class TForm;
    // A notification (WM_COMMAND code) from the control to its form.
    virtual void Notify(WORD /*code*/) {}
    // After the control was placed and given its font for a new DPI.
    virtual void DpiApplied(int /*dpi*/) {}
    void ApplyDpi(int dpi);
    void Detach() { handle_ = nullptr; }

    TForm& owner_;
    TControlArgs args_;
    HWND handle_ = nullptr;
    int id_ = 0;
    UniqueFont fontHandle_;  // own font only; otherwise the form's is used
};

// Grey or other coloured text: give the label a font with that colour.
// Registers (once) a window class of ours for a control drawn by `proc`: arrow cursor,
// button-face ground. Returns the name, for TControl's constructor. Raises plat::Exception.
const wchar_t* RegisterControlClass(const wchar_t* name, WNDPROC proc);
// For a container's window procedure: what the controls inside tell their parent is the form's
// business. True when `message` is such a message; it was passed up (through any containers
// around this one) and `result` is the answer.
bool PassUpToForm(HWND container, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

class TLabel : public TControl {
public:
    TLabel(TForm& owner, const TControlArgs& args);
    ~TLabel() override;
    TNotifyEvent OnClick;

private:
    void Notify(WORD code) override;
    void DpiApplied(int dpi) override;
};

class TButton : public TControl {
public:
    // The default button (`isDefault`) is drawn as such, and Enter in its form presses it.
    TButton(TForm& owner, const TControlArgs& args, bool isDefault = false);
    TNotifyEvent OnClick;

private:
    void Notify(WORD code) override;
};

}  // namespace plat
