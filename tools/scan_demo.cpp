// The main job, shown: Velorin resident on COM5, Wine's notepad in front, and a simulated
// scanner on the far end of the port (COM6) sending a few codes. Prints what notepad then holds.
//   scan_demo.exe FOLDER     FOLDER holds Velorin.exe; a Velorin.ini for COM5 is written there,
//                            and screen.bmp, the screen once the codes are typed.
// Exit code 0 when notepad holds exactly the expected text.

#include "child_process.h"
#include "notepad.h"
#include "platform/unique_handle.h"
#include "wait.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

namespace {

struct Code {
    const char* shown;  // for the listing, UTF-8
    std::string bytes;  // what the scanner sends (Shift-JIS)
};

// Saves the whole screen as a 24-bit BMP.
bool SaveScreen(const std::wstring& path) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (bitmap) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        const DWORD imageSize = stride * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageSize),
                              0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        out.write(static_cast<const char*>(bits), imageSize);
        saved = static_cast<bool>(out);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return saved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: scan_demo FOLDER\n", stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    const Code codes[] = {
        {"4901234567894<CR>", "4901234567894\r"},
        {"A-1234{TAB}56<CR>", "A-1234{TAB}56\r"},
        {"バーコード (Shift-JIS)<CR>", "\x83\x6F\x81\x5B\x83\x52\x81\x5B\x83\x68\r"},
    };
    const std::string expected = "4901234567894\r\nA-1234\t56\r\nバーコード\r\n";
    try {
        std::ofstream((folder + L"\\Velorin.ini").c_str(), std::ios::binary) << "[COMPORT]\r\nPortNo=5\r\n";
        testkit::Notepad notepad;
        if (!notepad.BringToFront()) throw std::runtime_error("notepad did not come to the front");
        testkit::ChildProcess velorin(L"\"" + folder + L"\\Velorin.exe\"");
        if (!testkit::WaitUntil([] { return ::FindWindowW(L"TfrmMain", nullptr) != nullptr; }))
            throw std::runtime_error("Velorin did not start");

        plat::UniqueFileHandle scanner(
            ::CreateFileA("\\\\.\\COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!scanner) throw std::runtime_error("the scanner's port COM6 cannot be opened");
        std::printf("Velorin is resident on COM5; the scanner sends on COM6:\n");
        for (const Code& code : codes) {
            DWORD written = 0;
            ::WriteFile(scanner.get(), code.bytes.data(), static_cast<DWORD>(code.bytes.size()), &written, nullptr);
            std::printf("  %s\n", code.shown);
            ::Sleep(1500);
        }
        const bool same = notepad.WaitForText(expected);
        std::printf("notepad holds:\n%s%s\n", notepad.Text().c_str(), same ? "(as expected)" : "(NOT as expected)");
        SaveScreen(folder + L"\\screen.bmp");
        ::PostMessageW(::FindWindowW(L"TfrmMain", nullptr), WM_CLOSE, 0, 0);
        velorin.WaitForExit(std::chrono::seconds(20));
        return same ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo failed: %s\n", error.what());
        return 1;
    }
}
