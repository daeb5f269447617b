/*
 * Turns the platform's colour and font descriptions into GDI values.
 */
#include "platform/graphics.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

COLORREF ColorToRGB(TColor color) {
    // The low byte is the index: clBtnFace, 0xFF00000F, asks for system colour 15.
    if (color & clSystemColor) return ::GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color);
}

UniqueFont CreateFontForDpi(const TFont& font, int dpi) {
    LOGFONTW spec{};
    // A height of -12 at 144 DPI becomes -18; the sign survives scaling.
    spec.lfHeight = ScaleForDpi(font.height, dpi);
    spec.lfWeight = FW_NORMAL;
    spec.lfCharSet = font.charset;
    spec.lfOutPrecision = OUT_DEFAULT_PRECIS;
    spec.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    spec.lfQuality = DEFAULT_QUALITY;
    spec.lfPitchAndFamily = DEFAULT_PITCH;
    const std::wstring face = Utf8ToWide(font.name);
    // Cuts the name at 31 characters; the zeroed structure supplies the terminator.
    face.copy(spec.lfFaceName, LF_FACESIZE - 1);
    UniqueFont handle(::CreateFontIndirectW(&spec));
    if (!handle) throw Exception("フォント " + font.name + " を作成できません");
    return handle;
}

}  // namespace plat
