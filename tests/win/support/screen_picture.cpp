/*
 * Copies part of the screen into a 24-bit bitmap in memory and writes it as a BMP file.
 * SaveWindowPicture takes the window's rectangle from the screen, so whatever covers the window is
 * in the picture too.
 */
#include "screen_picture.h"

#include "platform/text.h"

#include <fstream>

namespace testkit {

bool SaveScreenPicture(const std::wstring& path, RECT part) {
    const RECT screenRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    // Clips to the primary screen; a part wholly outside it leaves nothing to save.
    if (!::IntersectRect(&part, &part, &screenRect)) return false;
    const int width = part.right - part.left, height = part.bottom - part.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A positive height stores the rows bottom-up, the usual order in a BMP file, so the bits can
    // be written unchanged.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bool saved = false;
    if (HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, part.left, part.top, SRCCOPY);
        ::SelectObject(memory, old);
        // Rows are padded to a multiple of 4 bytes: 5 pixels are 15 bytes and take 16.
        const DWORD imageSize = ((static_cast<DWORD>(width) * 3 + 3) & ~3u) * static_cast<DWORD>(height);
        const BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + imageSize), 0, 0,
                                    sizeof file + sizeof info.bmiHeader};
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        out.write(static_cast<const char*>(bits), imageSize);
        // The stream remembers any failure, so this also covers a file that did not open.
        saved = static_cast<bool>(out);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return saved;
}

void SaveWindowPicture(HWND window, const char* variable) {
    char target[1024] = {};
    // The picture is optional: with the variable unset, nothing is saved.
    if (!::GetEnvironmentVariableA(variable, target, sizeof target)) return;
    std::string path = std::string("Z:") + target;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    RECT frame{};
    ::GetWindowRect(window, &frame);
    SaveScreenPicture(plat::Utf8ToWide(path), frame);
}

}  // namespace testkit
