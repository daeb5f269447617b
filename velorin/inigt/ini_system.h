#pragma once
// What the settings component needs of the system: two folders, the private-profile read and
// write of one value, and a warning box. The Win32 side is ini_system_win.cpp; native tests put
// a recording fake in its place. Paths, sections, keys and values are ANSI (code page 932)
// bytes; message texts are UTF-8. Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

class IniSystem {
public:
    virtual ~IniSystem() = default;

    // The full path of the running executable.
    virtual std::string ExecutablePath() = 0;
    // The Windows directory, without a trailing backslash (as the system reports it).
    virtual std::string WindowsDirectory() = 0;

    // The text of `key` in `section` of the file at `path`; empty when the file, the section or
    // the key is missing.
    virtual std::string ReadProfileText(const std::string& path, const std::string& section,
                                          const std::string& key) = 0;
    // Every line of `section` at once ("key=value", in the file's order), for a section of many
    // keys: one read instead of one a key. None when the system gives no whole section (Windows
    // 95 handed on at most 32,767 characters of one; here, past 2 MB): the caller reads key by key.
    virtual std::optional<std::vector<std::string>> ReadProfileSection(const std::string& /*path*/,
                                                                       const std::string& /*section*/) {
        return std::nullopt;
    }
    // Writes `value` to `key`, creating the file and the section when missing and replacing an
    // existing key's value in place. False when the system refuses the write.
    virtual bool WriteProfileText(const std::string& path, const std::string& section, const std::string& key,
                                    const std::string& value) = 0;
    // Removes `key` from `section`, its line and nothing else; a missing key is no error. False
    // when the system refuses the write.
    virtual bool EraseProfileKey(const std::string& path, const std::string& section, const std::string& key) = 0;

    // An ANSI path as UTF-8, for a message text.
    virtual std::string PathForMessage(const std::string& path) = 0;
    // A warning box with one OK button; returns when it has been closed.
    virtual void ShowWarning(std::string_view message) = 0;
};

// The real system. Windows builds only.
IniSystem& Win32IniSystem();

}  // namespace velorin
