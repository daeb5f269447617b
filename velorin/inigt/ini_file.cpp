/*
 * Turns typed reads and writes of single values into text calls on the IniSystem for one file
 * name. The integer and bool methods convert the value and go through ReadString or WriteString,
 * so a refused write raises the same EIniFileException whatever the type. Each write is passed on
 * at once, so no order of calls is needed.
 */
#include "velorin/inigt/ini_file.h"

#include "velorin/inigt/ini_values.h"

namespace velorin {

std::string TIniFile::ReadString(const std::string& section, const std::string& key) {
    return system_.ReadProfileText(fileName_, section, key);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!system_.WriteProfileText(fileName_, section, key, value)) {
        throw EIniFileException(system_.PathForMessage(fileName_) + " に書き込めません");
    }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (!system_.EraseProfileKey(fileName_, section, key)) {
        throw EIniFileException(system_.PathForMessage(fileName_) + " に書き込めません");
    }
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) {
    // ReadString reports no missing key, so the conversion has to choose the default from the text
    // alone.
    return IniTextToInteger(ReadString(section, key), defaultValue);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, IniIntegerText(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
    return IniTextToBool(ReadString(section, key), defaultValue);
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, IniBoolText(value));
}

}  // namespace velorin
