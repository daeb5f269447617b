/*
 * Turns bitmaps into icons, raising an exception at whichever step fails; the file loader is the
 * bitmap conversion with a load before it.
 */
#include "platform/picture.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

UniqueIcon IconFromBitmap(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof info, &info)) throw Exception("画像を読み込めません");
    // All zero: every pixel opaque as far as the mask goes; a 32-bit picture's alpha decides.
    UniqueBitmap mask(::CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr));
    if (!mask) throw Exception("画像を読み込めません");
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = mask.get();
    icon.hbmColor = bitmap;
    // The system copies both bitmaps into the icon, so the mask can be freed on return and the
    // caller's bitmap is left alone.
    UniqueIcon result(::CreateIconIndirect(&icon));
    if (!result) throw Exception("画像を読み込めません");
    return result;
}

UniqueIcon LoadPictureFile(const std::string& path) {
    const std::wstring file = Utf8ToWide(path);
    // LR_CREATEDIBSECTION keeps the file's own pixel format instead of converting it to the
    // display's.
    UniqueBitmap bitmap(reinterpret_cast<HBITMAP>(
        ::LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    if (!bitmap) throw Exception("画像を読み込めません: " + path);
    return IconFromBitmap(bitmap.get());
}

}  // namespace plat
