#include "velorin/app/journal/journal_settings.h"

#include "velorin/app/journal/journal_days.h"

#include "platform/ascii_case.h"

#include <cstdint>

namespace velorin {

namespace {

// A path part that Windows would not keep as written, or that names a device.
bool ImpossiblePart(std::string_view part) {
    if (part.empty()) return false;  // "\\" runs fold
    if (part == "." || part == "..") return false;
    if (part.back() == '.' || part.back() == ' ') return true;
    const std::string_view stem = part.substr(0, part.find('.'));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (plat::EqualIgnoringAsciiCase(stem, device)) return true;
    }
    if (stem.size() == 4 && (plat::EqualIgnoringAsciiCase(stem.substr(0, 3), "COM") ||
                             plat::EqualIgnoringAsciiCase(stem.substr(0, 3), "LPT"))) {
        return stem[3] >= '0' && stem[3] <= '9';
    }
    return false;
}

bool DriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool JournalOnFromSetting(std::int64_t stored) { return stored == 1; }

int JournalDaysFromSetting(std::int64_t stored) {
    if (stored < 1 || stored > kMostJournalDays) return kDefaultJournalDays;
    return static_cast<int>(stored);
}

std::optional<std::string> JournalFolderPath(std::string_view iniFolder, std::string_view setting) {
    while (!setting.empty() && setting.front() == ' ') setting.remove_prefix(1);
    while (!setting.empty() && setting.back() == ' ') setting.remove_suffix(1);
    std::string path(setting.empty() ? std::string_view("log") : setting);
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    for (const char c : path) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return std::nullopt;
    }
    std::string full;
    std::size_t partsFrom = 0;  // where the parts to check begin (after a drive or a share)
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // A share: "\\server\share\..." ("\\?\" and "\\.\" are no folder of ours).
        const std::size_t server = path.find('\\', 2);
        if (server == std::string::npos || server == 2 || path[2] == '.' || path[2] == '?') return std::nullopt;
        const std::size_t share = path.find('\\', server + 1);
        if (share == server + 1) return std::nullopt;
        full = path;
        partsFrom = server + 1;
    } else if (path.size() >= 2 && path[1] == ':') {
        // Only "X:\...": "X:name" is relative to a drive's current folder, which is no one's choice.
        if (!DriveLetter(path[0]) || path.size() < 3 || path[2] != '\\') return std::nullopt;
        full = path;
        partsFrom = 3;
    } else if (path[0] == '\\') {
        // The root of the INI file's drive.
        if (iniFolder.size() < 2 || iniFolder[1] != ':' || !DriveLetter(iniFolder[0])) return std::nullopt;
        full = std::string(iniFolder.substr(0, 2)) + path;
        partsFrom = 3;
    } else {
        full = std::string(iniFolder);
        if (!full.empty() && full.back() != '\\') full += '\\';
        partsFrom = full.size();
        full += path;
    }
    if (full.find(':', 2) != std::string::npos) return std::nullopt;  // a stream, not a folder
    while (full.size() > partsFrom && full.back() == '\\') full.pop_back();
    std::size_t start = partsFrom;
    while (start <= full.size()) {
        std::size_t end = full.find('\\', start);
        if (end == std::string::npos) end = full.size();
        if (ImpossiblePart(std::string_view(full).substr(start, end - start))) return std::nullopt;
        start = end + 1;
    }
    // Room for "\YYYY-MM-DD.log" within MAX_PATH (260 UTF-16 units, its end included); UTF-8
    // never counts fewer bytes than UTF-16 units.
    if (full.size() + 1 + JournalFileName({}).size() >= 260) return std::nullopt;
    return full;
}

}  // namespace velorin
