#pragma once
// The form of three edit fields (form.exe, tests/win/recorder/form.cpp) as a typing target: started
// in one of its modes, its fields emptied and read back as UTF-8, the field with the focus.

#include "child_process.h"
#include "platform/text.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>

namespace testkit {

using Fields = std::array<std::string, 3>;

class Form {
public:
    explicit Form(const char* mode)
        : process_(L"\"" + testkit::ExecutableFolder() + L"form.exe\" " + plat::Utf8ToWide(mode)) {
        window_ = process_.WaitForTopWindow(L"VelorinForm");
        for (int i = 0; i < 3; ++i) fields_[static_cast<size_t>(i)] = ::GetDlgItem(window_, 100 + i);
    }
    ~Form() { process_.Terminate(); }
    HWND Window() const { return window_; }

    // Empties the fields and puts the focus in the first, the form in front.
    void Reset() const {
        for (HWND field : fields_) ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        EXPECT_TRUE(testkit::BringToFront(window_));
        ::PostMessageW(window_, WM_SETFOCUS, 0, 0);  // the form's thread puts it in the first field
        EXPECT_TRUE(testkit::WaitUntil([&] { return FocusIndex() == 0; }));
    }

    Fields Texts() const {
        Fields texts;
        for (size_t i = 0; i < 3; ++i) {
            wchar_t text[256] = {};
            ::SendMessageW(fields_[i], WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
            texts[i] = plat::WideToUtf8(text);
        }
        return texts;
    }

    // The field with the focus (0 to 2), or -1.
    int FocusIndex() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window_, nullptr), &info)) return -1;
        for (int i = 0; i < 3; ++i) {
            if (fields_[static_cast<size_t>(i)] == info.hwndFocus) return i;
        }
        return -1;
    }

    // Waits until the field `expected` has the focus (or the time is up) and returns which has:
    // with system input the last key may still be on its way when the texts are whole.
    int WaitForFocus(int expected) const {
        testkit::WaitUntil([&] { return FocusIndex() == expected; }, std::chrono::seconds(5));
        return FocusIndex();
    }

    // Waits until the fields hold `expected` (or the time is up) and returns what they hold.
    Fields WaitForTexts(const Fields& expected) const {
        testkit::WaitUntil([&] { return Texts() == expected; }, std::chrono::seconds(5));
        return Texts();
    }

private:
    testkit::ChildProcess process_;
    HWND window_ = nullptr;
    std::array<HWND, 3> fields_{};
};

}  // namespace testkit
