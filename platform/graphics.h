#pragma once
// Colours and fonts of forms and controls. Sizes are given at 96 pixels per inch and scaled to
// the window's DPI when the GDI objects are made.

#include "platform/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace plat {

// An RGB value (0x00BBGGRR) or, with the top byte set, a system colour index.
using TColor = std::uint32_t;
inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;

COLORREF ColorToRGB(TColor color);

struct TFont {
    std::string name = "ＭＳ Ｐゴシック";  // face name, UTF-8
    int height = -12;  // LOGFONT height at 96 DPI: negative means character height in pixels
    BYTE charset = SHIFTJIS_CHARSET;
    TColor color = clWindowText;
};

struct FontTraits {
    using Handle = HFONT;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};
using UniqueFont = UniqueHandle<FontTraits>;

struct BrushTraits {
    using Handle = HBRUSH;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};
using UniqueBrush = UniqueHandle<BrushTraits>;

// Raises plat::Exception when the system cannot make the font.
UniqueFont CreateFontForDpi(const TFont& font, int dpi);

// A value at 96 DPI scaled to `dpi`.
inline int ScaleForDpi(int value, int dpi) { return ::MulDiv(value, dpi, USER_DEFAULT_SCREEN_DPI); }

}  // namespace plat
