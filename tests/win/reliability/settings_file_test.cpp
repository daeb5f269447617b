// Velorin.ini in bad shape: a file Velorin may not write at exit, and files that were damaged.

#include "platform/text.h"
#include "read_only_file.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace testkit;

const std::string kSettings =
    "; set up by the shop's IT\r\n"
    "[COMPORT]\r\nPortNo=5\r\nBitRate=4800\r\nCharSize=8\r\nParityBit=0\r\nStopBit=2\r\nFlowControl=2\r\n"
    "[RX_DATA]\r\nAdd_LF=1\r\nAdd_CR=1\r\n"
    "[NOTES]\r\nCounter=12\r\n";

// Ends Velorin as the user does, from the tray menu; its exit code, or STILL_ACTIVE.
DWORD ExitFromTheTray(ChildProcess& velorin, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    HWND tray = nullptr;
    if (!WaitUntil([&] { return (tray = TrayWindow(velorin.Id())) != nullptr; })) return STILL_ACTIVE;
    if (!ChooseTrayMenuItem(velorin, tray, kTrayMenuExit)) return STILL_ACTIVE;
    return velorin.WaitForExit(timeout);
}

// Holds the file as an editor does (others may read, not write), or marks it read-only.
class UnwritableFile {
public:
    enum class Kind { kHeldOpen, kReadOnly };
    UnwritableFile(const std::wstring& path, Kind kind) : path_(path) {
        if (kind == Kind::kHeldOpen) {
            held_ = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        } else {
            readOnly_ = std::make_unique<ReadOnlyFile>(path);
        }
    }
    ~UnwritableFile() {
        if (held_ != INVALID_HANDLE_VALUE) ::CloseHandle(held_);
    }
    // Whether the system would refuse us a write now.
    bool Refused() const {
        return WriteRefused(path_);
    }

private:
    std::wstring path_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<ReadOnlyFile> readOnly_;
};

class UnwritableAtExit : public ::testing::TestWithParam<UnwritableFile::Kind> {};

TEST_P(UnwritableAtExit, ShowsTheErrorAndLeavesTheFileAsItWas) {
    VelorinApp app;
    ASSERT_TRUE(app.Install(kSettings));
    ChildProcess velorin = app.Start();
    ASSERT_TRUE(WaitUntil([&] { return HasTrayIcon(velorin.Id()); }));
    UnwritableFile file(app.SettingsPath(), GetParam());
    ASSERT_TRUE(file.Refused()) << "the system lets us write the file";

    HWND tray = TrayWindow(velorin.Id());
    ASSERT_TRUE(ChooseTrayMenuItem(velorin, tray, kTrayMenuExit));
    const AnsweredBox box = AnswerMessageBox(velorin);
    ASSERT_TRUE(box.shown) << "no error shown";
    EXPECT_EQ(box.caption, "Velorin");
    EXPECT_EQ(box.text, plat::WideToUtf8(app.SettingsPath()) + " に書き込めません");
    EXPECT_EQ(velorin.WaitForExit(std::chrono::seconds(20)), 0u);
    EXPECT_FALSE(HasTrayIcon(velorin.Id()));
    EXPECT_EQ(app.SettingsFile(), kSettings);
}

INSTANTIATE_TEST_SUITE_P(HeldOpenOrReadOnly, UnwritableAtExit,
                         ::testing::Values(UnwritableFile::Kind::kHeldOpen, UnwritableFile::Kind::kReadOnly),
                         [](const auto& param) {
                             return param.param == UnwritableFile::Kind::kHeldOpen ? "HeldOpen" : "ReadOnly";
                         });

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

struct DamagedFile {
    const char* name;
    std::string bytes;
};

const DamagedFile kDamagedFiles[] = {
    {"random bytes", RandomBytes(4096, 7)},
    {"zeros, as after a crash", std::string(4096, '\0')},
    {"cut off in a key", "[COMPORT]\r\nPortNo"},
    {"values that are no numbers",
     "[COMPORT]\r\nPortNo=COM5\r\nBitRate=\xEF\xBC\x99\xEF\xBC\x96\r\nCharSize=\r\nParityBit=99999999999\r\n"
     "StopBit=--1\r\nFlowControl=x\r\n[RX_DATA]\r\nAdd_LF=yes\r\nAdd_CR=\x82\xA0\r\n"},
};

class DamagedSettings : public ::testing::TestWithParam<DamagedFile> {};

// Velorin changes nothing here, so at exit a damaged value stays as it stands (the person may
// still mend it; it reads as the default meanwhile) and a key with no value is filled in.
TEST_P(DamagedSettings, ReadAsTheDefaultsAndKeptAsTheyStandWithMissingKeysFilledIn) {
    VelorinApp app;
    ASSERT_TRUE(app.Install(GetParam().bytes));
    const std::string path = plat::WideToAnsi(app.SettingsPath());
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } keys[] = {{"COMPORT", "PortNo", "1"},   {"COMPORT", "BitRate", "9600"},    {"COMPORT", "CharSize", "8"},
                {"COMPORT", "ParityBit", "0"}, {"COMPORT", "StopBit", "0"},      {"COMPORT", "FlowControl", "5"},
                {"RX_DATA", "Add_LF", "0"},    {"RX_DATA", "Add_CR", "0"}};
    const auto textOf = [&](const char* section, const char* key) {
        char text[256] = {};
        ::GetPrivateProfileStringA(section, key, "", text, sizeof text, path.c_str());
        return std::string(text);
    };
    std::vector<std::string> before;
    for (const auto& key : keys) before.push_back(textOf(key.section, key.key));
    ChildProcess velorin = app.Start();
    // The default port is COM1: if the prefix has none, Velorin says so.
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return HasTrayIcon(velorin.Id()) || (box = velorin.FindTopWindow(L"#32770")) != nullptr;
    }, std::chrono::seconds(15)));
    if (box) {
        const AnsweredBox answered = AnswerMessageBox(velorin);
        EXPECT_EQ(answered.text.rfind("COM1 ", 0), 0u) << answered.text;
    }

    HWND window = ShowSettingsWindow(velorin);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> lists = ChildTexts(window, L"ComboBox");
    ASSERT_EQ(lists.size(), 6u);
    lists.erase(lists.begin());  // the port list shows COM1 only where the machine has one
    EXPECT_EQ(lists, (std::vector<std::string>{"9600", "8", "なし", "1", "なし"}));
    for (const char* checkBox : {"CR(0DH)付加", "LF(0AH)付加"}) {
        EXPECT_EQ(::SendMessageW(ChildWithText(window, checkBox), BM_GETCHECK, 0, 0), BST_UNCHECKED) << checkBox;
    }

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) == FALSE; }));
    ASSERT_EQ(ExitFromTheTray(velorin), 0u);
    // What the file held stays; what it did not hold reads back as Velorin wrote it, whatever the
    // damage around it.
    for (size_t i = 0; i < std::size(keys); ++i) {
        const std::string expected = before[i].empty() ? keys[i].value : before[i];
        EXPECT_EQ(textOf(keys[i].section, keys[i].key), expected) << keys[i].key;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSettings, ::testing::ValuesIn(kDamagedFiles), [](const auto& param) {
    std::string name;
    for (const char* c = param.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
