// Loaded by the system into the program whose window a test measures (see caption_fit.h): on
// the test's message, measures the window's captions in the program's own fonts.

#include "caption_fit.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK CaptionFitHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == testkit::MeasureCaptionsMessage()) {
            testkit::PublishCaptions(call->hwnd, static_cast<DWORD>(call->wParam));
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
