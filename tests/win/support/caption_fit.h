#pragma once
// Whether the captions of a window's labels, check boxes and buttons are whole: each caption
// measured in its control's own font against the control's client area. A font handle means
// nothing to another process, so for another program's window the measuring runs inside that
// program, in a hook (caption_fit_probe.dll) on the window's thread.

#include <windows.h>

#include <string>
#include <vector>

namespace testkit {

struct CaptionFit {
    std::wstring className;  // "Static" or "Button"
    std::wstring text;
    std::wstring face;      // the face the control's font came out as
    bool wrapped = false;   // a word-wrapped label, measured in lines of its width
    SIZE needed{};          // what the caption needs, box or frame included
    SIZE client{};          // what the control has
    bool Fits() const { return needed.cx <= client.cx && needed.cy <= client.cy; }
};

// The captioned statics and buttons among the descendants of `window`, a window of this process.
// A label that is not word-wrapped needs its text extent (GetTextExtentPoint32); a wrapped one
// the height of its lines; a check box its caption, the gap and the box; a push button its
// caption inside its frame.
std::vector<CaptionFit> MeasureCaptions(HWND window);
// The same for a window of another process of our bitness. Empty when the probe cannot run.
std::vector<CaptionFit> MeasureCaptionsOf(HWND window);

// One line for a failure message, UTF-8: class, caption, face, needed and given size.
std::string Describe(const CaptionFit& fit);

// The probe's side: measures `window` and writes the result where MeasureCaptionsOf of the
// process `reader` looks for it.
void PublishCaptions(HWND window, DWORD reader);
// The message that asks the probe on the window's thread to do so (wParam: the reader's id).
UINT MeasureCaptionsMessage();

}  // namespace testkit
