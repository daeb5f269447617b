#pragma once
// Paths as text (UTF-8 or ANSI, "\" or "/" between their parts). Portable; nothing is looked up.

#include <string>
#include <string_view>

namespace plat {

// What comes before the path's last "\" or "/": "C:\shop" for "C:\shop\Velorin.ini"; empty for
// a bare file name.
inline std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace plat
