/*
 * Compares the size each caption needs with the client area its control has, in this process or in
 * another one. For another process, MeasureCaptionsOf creates a named file mapping, hooks the
 * window's thread with the probe DLL and sends it a registered message. The hook calls
 * PublishCaptions inside the target, which writes the records as text into the mapping, and the
 * caller parses them once the send has returned. The mapping must exist before the message goes
 * out, because the writing side only opens it. Both sides rely on the same mapping name, size and
 * field order.
 */
#include "caption_fit.h"

#include "child_process.h"
#include "platform/text.h"
#include "platform/unique_handle.h"
#include "window_search.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace testkit {
namespace {

// Both sides map this many bytes: 131,072 two-byte characters, the terminator included.
constexpr DWORD kMappingBytes = 256 * 1024;

// The reader's process id keeps tests that run at the same time apart. "Local\" names are per
// session, so the reader and the measured program must share one.
std::wstring MappingName(DWORD reader) { return L"Local\\testkit.CaptionFit." + std::to_wstring(reader); }

std::wstring TextOf(HWND window) {
    // The reported length may exceed the real one and leaves out the terminator, hence one
    // character more here and the cut to the copied count afterwards.
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// The part of the check box's width that is not caption: the box (12 pixels and its edge at
// 96 DPI) and the gap of half a digit that Wine's and Windows' buttons leave before it.
int CheckBoxExtra(HDC dc) {
    INT digit = 0;
    ::GetCharWidth32W(dc, L'0', L'0', &digit);
    // With a digit 7 pixels wide at 96 DPI this is 13 + 3 = 16. At 144 DPI the first part is 19.5,
    // which MulDiv rounds to 20.
    return ::MulDiv(13, ::GetDeviceCaps(dc, LOGPIXELSX), 96) + digit / 2;
}

// Measures one control in `dc`, which holds its font. False for controls without a caption to
// measure (pictures, group boxes, empty texts).
bool Measure(HWND control, HDC dc, CaptionFit& fit) {
    const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
    RECT client{};
    ::GetClientRect(control, &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    fit.client = SIZE{client.right, client.bottom};
    if (fit.text.empty()) return false;
    const int length = static_cast<int>(fit.text.size());
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, fit.text.c_str(), length, &extent);
    if (ClassIs(control, L"Static")) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFTNOWORDWRAP:
            fit.needed = extent;
            return true;
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT: {
            // DT_CALCRECT draws nothing: it breaks the text at the given width and sets the bottom
            // to the height of the lines. A single word wider than the label widens the rectangle,
            // so a 120 pixel word in a 100 pixel label needs 120 and does not fit.
            RECT lines{0, 0, client.right, 0};
            ::DrawTextW(dc, fit.text.c_str(), length, &lines, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            fit.wrapped = true;
            fit.needed = SIZE{lines.right, lines.bottom};
            return true;
        }
        default:
            return false;
        }
    }
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        fit.needed = SIZE{extent.cx + CheckBoxExtra(dc), extent.cy};
        return true;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        // The frame and the focus rectangle take about 3 pixels on each side.
        fit.needed = SIZE{extent.cx + 6, extent.cy + 6};
        return true;
    default:
        return false;
    }
}

// Tabs and line breaks delimit the published records, so one inside a caption would shift the
// fields after it. Only the reported text changes; the size was measured on the original.
std::wstring OneLine(std::wstring text) {
    for (wchar_t& c : text) {
        if (c == L'\t' || c == L'\n' || c == L'\r') c = L' ';
    }
    return text;
}

// Handles that are null when empty and go back with `close`.
template <typename H, auto close>
struct NullEmptyTraits {
    using Handle = H;
    // Null is also what MapViewOfFile, SetWindowsHookExW and LoadLibraryW return on failure, so a
    // failed call yields an empty handle.
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { close(h); }
};
using UniqueMappingView = plat::UniqueHandle<NullEmptyTraits<void*, ::UnmapViewOfFile>>;
using UniqueHook = plat::UniqueHandle<NullEmptyTraits<HHOOK, ::UnhookWindowsHookEx>>;
using UniqueModule = plat::UniqueHandle<NullEmptyTraits<HMODULE, ::FreeLibrary>>;

}  // namespace

std::vector<CaptionFit> MeasureCaptions(HWND window) {
    std::vector<CaptionFit> fits;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) return fits;
    ForEachChild(window, [&](HWND control) {
        if (!ClassIs(control, L"Static") && !ClassIs(control, L"Button")) return;
        CaptionFit fit;
        fit.className = ClassIs(control, L"Static") ? L"Static" : L"Button";
        fit.text = TextOf(control);
        // A control that was given no font answers null. Selecting null fails and leaves the DC's
        // default, the system font, in place. The old font goes back after each control, so one
        // control's font is not used for the next.
        const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        wchar_t face[LF_FACESIZE] = {};
        ::GetTextFaceW(dc, LF_FACESIZE, face);
        fit.face = face;
        if (Measure(control, dc, fit)) fits.push_back(fit);
        ::SelectObject(dc, old);
    });
    ::DeleteDC(dc);
    return fits;
}

UINT MeasureCaptionsMessage() {
    // The system gives the same number for this string to every process of the session, so the
    // test and the probe agree on the message without passing it along.
    static const UINT message = ::RegisterWindowMessageW(L"testkit.MeasureCaptions");
    return message;
}

// The records go as text, one control a line, fields separated by tabs.
void PublishCaptions(HWND window, DWORD reader) {
    std::wostringstream out;
    for (const CaptionFit& fit : MeasureCaptions(window)) {
        out << fit.className << L'\t' << OneLine(fit.text) << L'\t' << fit.face << L'\t' << (fit.wrapped ? 1 : 0)
            << L'\t' << fit.needed.cx << L'\t' << fit.needed.cy << L'\t' << fit.client.cx << L'\t' << fit.client.cy
            << L'\n';
    }
    const std::wstring text = out.str();
    const plat::UniqueKernelHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, MappingName(reader).c_str()));
    if (!mapping) return;
    const UniqueMappingView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, kMappingBytes));
    if (!view) return;
    // A longer report is cut after 131,071 characters; the last two bytes are kept for the
    // terminator the reader depends on.
    const size_t bytes = std::min<size_t>(text.size() * sizeof(wchar_t), kMappingBytes - sizeof(wchar_t));
    std::memcpy(view.get(), text.data(), bytes);
    static_cast<wchar_t*>(view.get())[bytes / sizeof(wchar_t)] = L'\0';
}

std::vector<CaptionFit> MeasureCaptionsOf(HWND window) {
    std::vector<CaptionFit> fits;
    const DWORD reader = ::GetCurrentProcessId();
    const plat::UniqueKernelHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                                kMappingBytes, MappingName(reader).c_str()));
    // Loaded here as well, because SetWindowsHookExW needs the module and the address of its hook
    // procedure. Locals are destroyed in reverse order, so the hook is removed before this handle
    // to the DLL is released.
    const UniqueModule probe(::LoadLibraryW((ExecutableFolder() + L"caption_fit_probe.dll").c_str()));
    if (!mapping || !probe) return fits;
    const auto hookProc = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void (*)()>(::GetProcAddress(probe.get(), "CaptionFitHook")));
    // The hook covers only the thread that owns the window. WH_CALLWNDPROC sees sent messages, not
    // posted ones, so the request has to be sent.
    const UniqueHook hook(
        hookProc ? ::SetWindowsHookExW(WH_CALLWNDPROC, hookProc, probe.get(), ::GetWindowThreadProcessId(window, nullptr))
                 : nullptr);
    if (!hook) return fits;
    DWORD_PTR ignored = 0;
    // A successful return means the window's thread has processed the message, so the hook has
    // already run. The window's own reply carries nothing of use.
    if (!::SendMessageTimeoutW(window, MeasureCaptionsMessage(), reader, 0, SMTO_ABORTIFHUNG, 10000, &ignored)) {
        return fits;
    }
    // A new mapping is filled with zeros, so if the probe wrote nothing this reads as an empty
    // string and gives no records.
    const UniqueMappingView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, kMappingBytes));
    if (!view) return fits;
    std::wistringstream in(static_cast<const wchar_t*>(view.get()));
    std::wstring line;
    while (std::getline(in, line)) {
        std::wistringstream fields(line);
        CaptionFit fit;
        std::getline(fields, fit.className, L'\t');
        std::getline(fields, fit.text, L'\t');
        std::getline(fields, fit.face, L'\t');
        int flag = 0;
        // The texts may hold spaces and are read up to a tab; the numbers skip tabs as white
        // space. "0 20 19 75 23" means not wrapped, 20x19 needed, 75x23 there. A record short of a
        // number fails the stream and is dropped.
        fields >> flag >> fit.needed.cx >> fit.needed.cy >> fit.client.cx >> fit.client.cy;
        fit.wrapped = flag != 0;
        if (fields) fits.push_back(fit);
    }
    return fits;
}

// For example: Button "OK" in Tahoma: needs 20x19, has 75x23.
std::string Describe(const CaptionFit& fit) {
    std::ostringstream out;
    out << plat::WideToUtf8(fit.className) << " \"" << plat::WideToUtf8(fit.text) << "\" in "
        << plat::WideToUtf8(fit.face) << (fit.wrapped ? " (wrapped)" : "") << ": needs " << fit.needed.cx << "x"
        << fit.needed.cy << ", has " << fit.client.cx << "x" << fit.client.cy;
    return out.str();
}

}  // namespace testkit
