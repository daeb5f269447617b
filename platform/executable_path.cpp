#include "platform/executable_path.h"

#include <windows.h>

namespace plat {
namespace {

// GetModuleFileName cuts a path that does not fit and says so only by filling the whole buffer
// (Windows XP leaves the terminator out), so anything that long is asked for again in a bigger one.
template <typename Char, typename GetModuleFileNameFn>
std::basic_string<Char> ModuleFileName(GetModuleFileNameFn getModuleFileName) {
    std::basic_string<Char> path(MAX_PATH, Char{});
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = getModuleFileName(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::wstring ExecutablePath() { return ModuleFileName<wchar_t>(::GetModuleFileNameW); }

std::string ExecutablePathAnsi() { return ModuleFileName<char>(::GetModuleFileNameA); }

}  // namespace plat
