/*
 * Holds ini files as nested maps from path to section to key to text, so code written against
 * IniSystem runs without a disk. Tests set the public fields before or between calls and inspect
 * them afterwards. Writes and erases consult readOnly first and leave the maps alone when the path
 * is listed there. Paths, sections and keys are compared exactly, including case.
 */
#pragma once
// An IniSystem over memory: files are maps of sections, a path can be made unwritable, and
// every warning box is recorded.

#include "velorin/inigt/ini_system.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velorin {

class FakeIniSystem final : public IniSystem {
public:
    using Section = std::map<std::string, std::string>;
    using File = std::map<std::string, Section>;

    std::string executablePath = "C:\\Program Files\\X\\Velorin.exe";
    std::string windowsDirectory = "C:\\WINDOWS";
    std::map<std::string, File> files;
    std::set<std::string> readOnly;
    std::vector<std::string> warnings;

    std::string ExecutablePath() override { return executablePath; }
    std::string WindowsDirectory() override { return windowsDirectory; }

    // A missing file, section or key gives the same empty text as a key stored empty. Using find
    // keeps a read from creating entries.
    std::string ReadProfileText(const std::string& path, const std::string& section,
                                  const std::string& key) override {
        const auto file = files.find(path);
        if (file == files.end()) return {};
        const auto sec = file->second.find(section);
        if (sec == file->second.end()) return {};
        const auto value = sec->second.find(key);
        return value == sec->second.end() ? std::string() : value->second;
    }

    bool WriteProfileText(const std::string& path, const std::string& section, const std::string& key,
                            const std::string& value) override {
        if (readOnly.count(path) != 0) return false;
        files[path][section][key] = value;
        return true;
    }
    bool EraseProfileKey(const std::string& path, const std::string& section, const std::string& key) override {
        if (readOnly.count(path) != 0) return false;
        // Indexing creates the file and section if absent, so files is not empty after erasing an
        // unknown key.
        files[path][section].erase(key);
        return true;
    }

    std::string PathForMessage(const std::string& path) override { return "<" + path + ">"; }
    void ShowWarning(std::string_view message) override { warnings.emplace_back(message); }
};

}  // namespace velorin
