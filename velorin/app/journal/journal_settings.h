#pragma once
// The journal's settings ([LOG]): on or off, the folder, the days kept; what a stored value
// reads as, and where a folder setting puts the files. Portable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velorin {

// 1 turns the journal on; anything else reads as 0, the default (nothing written).
bool JournalOnFromSetting(std::int64_t stored);

// Days a day's file is kept; anything outside 1 to kMostJournalDays reads as the default.
inline constexpr int kDefaultJournalDays = 31;
inline constexpr int kMostJournalDays = 3650;
int JournalDaysFromSetting(std::int64_t stored);

// The journal's settings as read from [LOG] (velorin_settings), and written back at exit.
struct TJournalSettings {
    bool On = false;
    std::string Folder;  // JournalFolder as the settings file holds it (ANSI); "" the default
    int Days = kDefaultJournalDays;
    friend bool operator==(const TJournalSettings&, const TJournalSettings&) = default;
};

// Where the journal goes (UTF-8 paths with "\"): `setting` is JournalFolder as the file holds it,
// untrusted. Empty: "log" beside the INI file. Relative: to `iniFolder`. "\x" : on the INI's drive.
// None for what cannot be a folder: a drive-relative "C:x", a stream or device path ("\\?\",
// "\\.\", "NUL", "COM1"), characters no path holds, a part ending in a dot or a space, a path so
// long that a file name no longer fits.
std::optional<std::string> JournalFolderPath(std::string_view iniFolder, std::string_view setting);

}  // namespace velorin
