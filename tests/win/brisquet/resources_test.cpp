// Brisquet.exe's manifest and version record, read back as the system reads them.

#include "child_process.h"
#include "platform/text.h"
#include "brisquet_version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Checks the version record and the manifest embedded in the built Brisquet.exe against expected
// values, without running the program. Both tests build the path here by plain joining, so the
// programs folder has to end in a separator. One test goes through the version API, the other maps
// the file as data and searches the manifest's text.
std::wstring BrisquetExe() { return testkit::ProgramsFolder() + L"Brisquet.exe"; }

TEST(BrisquetResources, VersionRecord) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(BrisquetExe().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this buffer, so it has to outlive every pointer queried
    // below.
    std::vector<BYTE> data(size);
    ASSERT_TRUE(::GetFileVersionInfoW(BrisquetExe().c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major and the low word the minor number, so 0x00010000 with a zero LS
    // part reads 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // Only bits set in the mask are valid, so the others are masked out before the comparison.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                 &length));
    // The length is in bytes here: one pair of two WORDs takes 4.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04E4);

    struct Entry {
        const wchar_t* key;
        const char* value;
    };
    static const Entry kEntries[] = {
        {L"FileDescription", "Velorinをスタートアップに登録または解除する。(Velorin.exeは同じ場所に置くこと)"},
        {L"Comments", "Velorinをスタートアップに登録や解除するツール"},
        {L"FileVersion", BRISQUET_VERSION_TEXT},
        {L"ProductVersion", BRISQUET_VERSION_TEXT},
        {L"ProductName", "Brisquet"},
        {L"OriginalFilename", "Brisquet.exe"},
    };
    for (const Entry& entry : kEntries) {
        wchar_t* value = nullptr;
        // The block name is the two translation words above written as hex digits, 0409 then 04E4.
        // A record built with another pair would not be found under this path.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + entry.key;
        ASSERT_TRUE(::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            << plat::WideToUtf8(entry.key);
        EXPECT_EQ(plat::WideToUtf8(value), entry.value) << plat::WideToUtf8(entry.key);
    }
}

TEST(BrisquetResources, ManifestAsksForUserRightsPerMonitorDpiAndThemedControls) {
    // Mapping as a data file gives access to the resources without running the program's code or
    // loading its imports.
    HMODULE module = ::LoadLibraryExW(BrisquetExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(resource, nullptr);
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, resource)));
    // The copy has to be made before FreeLibrary, because LockResource points into the mapped
    // module. The size is passed explicitly since resource bytes need not end in a null.
    const std::string manifest(bytes, ::SizeofResource(module, resource));
    ::FreeLibrary(module);
    // Each part is searched as exact text, so a change of spacing or attribute order in the
    // manifest fails too.
    for (const char* part : {
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(>True/PM</dpiAware>)",
             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
             R"({e2011457-1546-43c5-a5fe-008deee3d3f0})",  // Vista
             R"({35138b9a-5d96-4fbd-8e2d-a2440225f93a})",  // 7
             R"({4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38})",  // 8
             R"({1f676c76-80e1-4239-95bb-83d0f6d0da78})",  // 8.1
             R"({8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a})",  // 10
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

}  // namespace
