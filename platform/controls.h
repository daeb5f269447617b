#pragma once
// Standard controls on a TForm: TLabel (static text) and TButton (push button). Positions and
// font heights are at 96 DPI; the form scales them. A control belongs to the form it was
// created on and must not outlive it.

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

struct TControlArgs {
    int left = 0;  // client coordinates of the form, at 96 DPI
    int top = 0;
    int width = 75;
    int height = 25;
    std::string caption;        // UTF-8
    int tabOrder = -1;          // keyboard order among the form's tab stops; -1: creation order
    bool wordWrap = false;      // labels: break long captions into lines
    std::optional<TFont> font = std::nullopt;  // the form's font when not given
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

protected:
    TControl(TForm& owner, const wchar_t* windowClass, DWORD style, const TControlArgs& args);

private:
    friend class TForm;
    // A notification (WM_COMMAND code) from the control to its form.
    virtual void Notify(WORD /*code*/) {}
    void ApplyDpi(int dpi);
    void Detach() { handle_ = nullptr; }

    TForm& owner_;
    TControlArgs args_;
    HWND handle_ = nullptr;
    int id_ = 0;
    UniqueFont fontHandle_;  // own font only; otherwise the form's is used
};

class TLabel : public TControl {
public:
    TLabel(TForm& owner, const TControlArgs& args);
};

class TButton : public TControl {
public:
    TButton(TForm& owner, const TControlArgs& args);
    TNotifyEvent OnClick;

private:
    void Notify(WORD code) override;
};

}  // namespace plat
