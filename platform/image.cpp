/*
 * Draws an icon centred in a control with its own window class. SetPicture keeps the icon in the
 * object and leaves its bare handle in the window's user data, where the window procedure finds it
 * at each WM_PAINT. While that slot is null, painting draws no picture.
 */
#include "platform/image.h"

namespace plat {

namespace {

constexpr const wchar_t* kImageClass = L"plat.TImage";

LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return ::DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    if (HDC dc = ::BeginPaint(window, &paint)) {
        if (HICON picture = reinterpret_cast<HICON>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
            ICONINFO info{};
            BITMAP bitmap{};
            if (::GetIconInfo(picture, &info)) {
                // The icon's bitmaps are copies made for us.
                const UniqueBitmap color(info.hbmColor);
                const UniqueBitmap mask(info.hbmMask);
                ::GetObjectW(color ? color.get() : mask.get(), sizeof bitmap, &bitmap);
            }
            // The offsets centre the picture: 32 pixels in a box of 48 start at 8. A larger
            // picture gets a negative offset and loses its edges on both sides.
            RECT box;
            ::GetClientRect(window, &box);
            ::DrawIconEx(dc, (box.right - bitmap.bmWidth) / 2, (box.bottom - bitmap.bmHeight) / 2, picture,
                         bitmap.bmWidth, bitmap.bmHeight, 0, nullptr, DI_NORMAL);
        }
        ::EndPaint(window, &paint);
    }
    return 0;
}


}  // namespace

TImage::TImage(TForm& owner, const TControlArgs& args) : TControl(owner, RegisterControlClass(kImageClass, ImageProc), 0, args) {}

void TImage::SetPicture(UniqueIcon picture) {
    // This releases the icon held before, so the handle in the user data must be replaced before
    // the window paints again.
    picture_ = std::move(picture);
    ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture_.get()));
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

}  // namespace plat
