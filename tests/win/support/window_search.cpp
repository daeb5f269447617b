/*
 * Lets callers walk windows with a std::function where Windows wants a plain callback: a pointer
 * to the function, or to a Search holding it, travels through the LPARAM. The pointers stay valid
 * because both enumerations finish before they return.
 */
#include "window_search.h"

namespace testkit {

DWORD ProcessOf(HWND window) {
    // Stays 0 when the window no longer exists.
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    return pid;
}

bool ClassIs(HWND window, const wchar_t* name, bool ignoreCase) {
    wchar_t actual[128] = {};
    ::GetClassNameW(window, actual, 128);
    return (ignoreCase ? lstrcmpiW(actual, name) : lstrcmpW(actual, name)) == 0;
}

namespace {

struct Search {
    const std::function<bool(HWND)>* matches;
    HWND found;
};

// Window enumeration callbacks are CALLBACK (stdcall on i686): a lambda would be cdecl there,
// which does not convert to WNDENUMPROC.
BOOL CALLBACK MatchTopWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if ((*search->matches)(window)) search->found = window;
    // FALSE ends the enumeration, so windows after the first match are not visited.
    return search->found == nullptr;
}

BOOL CALLBACK VisitChild(HWND child, LPARAM param) {
    (*reinterpret_cast<const std::function<void(HWND)>*>(param))(child);
    // Goes on to the next descendant; a visitor has no way to stop the walk.
    return TRUE;
}

}  // namespace

HWND FirstTopWindow(const std::function<bool(HWND)>& matches) {
    Search search{&matches, nullptr};
    ::EnumWindows(MatchTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void ForEachChild(HWND window, const std::function<void(HWND)>& visit) {
    ::EnumChildWindows(window, VisitChild, reinterpret_cast<LPARAM>(&visit));
}

}  // namespace testkit
