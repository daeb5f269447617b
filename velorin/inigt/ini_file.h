#pragma once
// The profile object: typed reads and writes of single values in the settings file at one
// path. It holds only the path; each call goes to the file, nothing is cached or kept open.

#include "platform/errors.h"
#include "velorin/inigt/ini_system.h"

#include <cstdint>
#include <string>
#include <utility>

namespace velorin {

// A write the system refused; the message is "<path> に書き込めません".
class EIniFileException : public plat::Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    TIniFile(IniSystem& system, std::string fileName) : system_(system), fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key);
    // Raises EIniFileException when the write is refused.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Removes the key; raises EIniFileException when the write is refused.
    void DeleteKey(const std::string& section, const std::string& key);

    // Value forms: see ini_values.h. A missing file, section or key gives the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    IniSystem& system_;
    std::string fileName_;
};

}  // namespace velorin
