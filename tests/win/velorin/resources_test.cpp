// Velorin.exe's resources as the system reads them: the version record, the DESCRIPTION text,
// the main icon and the pictures.

#include "child_process.h"
#include "platform/text.h"
#include "velorin/resources/resource_ids.h"
#include "velorin_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Both tests inspect the built program on disk without running it, and this path is all they
// share. The first copies the version block into a buffer and queries it there; the second maps
// the executable as data, then takes a text, an icon and four bitmaps from that module. Results
// that later steps depend on are asserted first, so a missing resource ends the test before its
// pointer or handle is used.
std::wstring VelorinExe() { return testkit::ProgramsFolder() + L"Velorin.exe"; }

TEST(VelorinResources, JapaneseVersionRecord) {
    DWORD ignored = 0;
    // Zero means no version block could be found; otherwise this is the buffer size the next call
    // needs.
    const DWORD size = ::GetFileVersionInfoSizeW(VelorinExe().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(::GetFileVersionInfoW(VelorinExe().c_str(), 0, size, data.data()));
    WORD* translation = nullptr;
    UINT length = 0;
    // The query returns a pointer into data, not a copy, so data must outlive it and nothing is
    // freed.
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &length));
    // Language 0x0411 is Japanese and code page 932 is Shift-JIS; 932 is 0x03A4, hence the
    // 041103A4 in the string path below.
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 932);
    const std::pair<const wchar_t*, const char*> entries[] = {
        {L"FileVersion", VELORIN_VERSION_TEXT},
        {L"ProductVersion", VELORIN_VERSION_TEXT},
        {L"FileDescription", "Comポートで受信したデータをSendKeysでアプリに送る"},
        {L"ProductName", "Velorin32"},
    };
    for (const auto& [key, expected] : entries) {
        wchar_t* value = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041103A4\\") + key;
        ASSERT_TRUE(::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            << plat::WideToUtf8(key);
        EXPECT_EQ(plat::WideToUtf8(value), expected) << plat::WideToUtf8(key);
    }
}

TEST(VelorinResources, DescriptionIconAndPictures) {
    HMODULE module = ::LoadLibraryExW(VelorinExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC description = ::FindResourceW(module, L"DESCRIPTION", L"TEXT");
    ASSERT_NE(description, nullptr);
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, description)));
    // A raw resource is counted bytes with no promised terminating zero, so its length comes from
    // SizeofResource.
    EXPECT_EQ(plat::AnsiToUtf8(std::string(bytes, ::SizeofResource(module, description))),
              "仮想COMポートバーコードリーダーの為に開発");

    // The main icon: 32 x 32, yellow ground.
    HICON icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and a canvas
    // compatible with that would lose the yellow.
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = ::SelectObject(memory, canvas);
    ::DrawIconEx(memory, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(::GetPixel(memory, 16, 4), RGB(255, 255, 0));  // above the letters
    EXPECT_EQ(::GetPixel(memory, 2, 16), RGB(0, 0, 0));      // the stroke of the C
    ::SelectObject(memory, old);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::DestroyIcon(icon);

    for (int id : {IDB_SETUP, IDB_EXIT, IDB_RELOAD, IDB_HELP}) {
        // Zero width and height without LR_DEFAULTSIZE keep the stored size, so the checks below
        // measure the resource itself.
        HBITMAP picture = static_cast<HBITMAP>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(picture, nullptr) << id;
        BITMAP info{};
        ::GetObjectW(picture, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 16) << id;
        EXPECT_EQ(info.bmHeight, 16) << id;
        ::DeleteObject(picture);
    }
    ::FreeLibrary(module);
}

}  // namespace
