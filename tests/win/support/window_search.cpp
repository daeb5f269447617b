#include "window_search.h"

namespace testkit {

DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    return pid;
}

bool ClassIs(HWND window, const wchar_t* name, bool ignoreCase) {
    wchar_t actual[128] = {};
    ::GetClassNameW(window, actual, 128);
    return (ignoreCase ? lstrcmpiW(actual, name) : lstrcmpW(actual, name)) == 0;
}

HWND FirstTopWindow(const std::function<bool(HWND)>& matches) {
    struct Search {
        const std::function<bool(HWND)>* matches;
        HWND found;
    } search{&matches, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if ((*s->matches)(window)) s->found = window;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void ForEachChild(HWND window, const std::function<void(HWND)>& visit) {
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            (*reinterpret_cast<const std::function<void(HWND)>*>(param))(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visit));
}

}  // namespace testkit
