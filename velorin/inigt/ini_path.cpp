/*
 * Splits and rebuilds code page 932 paths, names a settings file after its executable and maps a
 * path into the VirtualStore folder. The splitting helpers all rest on LastDelimiter932, and
 * DefaultIniName chains two of them before adjusting the case. The functions work on the text
 * alone: they touch no file and share no state.
 */
#include "velorin/inigt/ini_path.h"

#include "platform/ascii_case.h"
#include "platform/code_page_932.h"

namespace velorin {

std::size_t LastDelimiter932(std::string_view path, std::string_view delimiters) {
    // Only a forward walk knows which bytes are second bytes.
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // For 0x95 0x5C the walk skips the 0x5C, which would otherwise pass for a backslash. A
        // lead byte at the very end has no partner and is tested like a single byte.
        if (plat::IsLeadByte932(byte) && i + 1 < path.size()) {
            ++i;
        } else if (delimiters.find(path[i]) != std::string_view::npos) {
            found = i;
        }
    }
    return found;
}

namespace {
constexpr std::string_view kDirectoryDelimiters = "\\:";
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t last = LastDelimiter932(path, kDirectoryDelimiters);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t last = LastDelimiter932(path, kDirectoryDelimiters);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    const std::size_t last = LastDelimiter932(path, ".\\:");
    // In "C:\A.B\SCAN" the last delimiter is the backslash at 6, so the full stop in the folder
    // name is left alone and the extension is appended.
    if (last == std::string_view::npos || path[last] != '.') return std::string(path) + std::string(extension);
    return std::string(path.substr(0, last)) + std::string(extension);
}

std::string DefaultIniName(std::string_view executablePath) {
    std::string name = ChangeFileExt(ExtractFileName(executablePath), ".INI");
    // Byte by byte, as names formed this way always were: existing files must keep their name.
    for (char& c : name) c = plat::AsciiLower(c);
    if (!name.empty()) name[0] = plat::AsciiUpper(name[0]);
    return name;
}

}  // namespace velorin

namespace velorin {

std::optional<std::string> VirtualStorePath(std::string_view path, std::string_view localAppData,
                                            std::span<const std::string> virtualizedFolders) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\' || localAppData.empty()) return std::nullopt;
    for (std::string_view folder : virtualizedFolders) {
        while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
        // The backslash must follow the folder directly: "C:\Win" does not match
        // "C:\Windows\a.ini", where index 6 holds "d". At least one byte must come after it, so
        // the folder itself gives no match.
        if (folder.size() < 3 || path.size() <= folder.size() + 1 || path[folder.size()] != '\\') continue;
        if (!plat::EqualIgnoringAsciiCase(path.substr(0, folder.size()), folder)) continue;
        std::string store(localAppData);
        if (store.back() != '\\') store += '\\';
        // Dropping two bytes removes "C:" but keeps the backslash that joins the parts:
        // "C:\Win\a.ini" ends up as "VirtualStore\Win\a.ini" under the store.
        return store + "VirtualStore" + std::string(path.substr(2));
    }
    return std::nullopt;
}

}  // namespace velorin
