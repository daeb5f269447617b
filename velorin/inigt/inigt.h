#pragma once
// TIniGT: the settings-file component. Owns where the INI file lies (Path()) and the profile
// object (TIniFile) that reads and writes single typed values in it.
// Use:
//   - set DefaultDir, FileName, Fence in this order, then call Loaded(); value operations only
//     after that;
//   - main thread only;
//   - a refused write raises EIniFileException (ini_file.h).
// Where the file lies, resolved at each assignment to FileName or DefaultDir:
//   - a name with a directory part (up to its last backslash or colon, C:a.ini included): the
//     path as it stands, whatever DefaultDir says;
//   - otherwise ddApplication: the executable's folder; ddWindows: the Windows directory;
//     ddNone: the bare name, left to the profile functions.

#include "velorin/inigt/ini_file.h"
#include "velorin/inigt/ini_system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velorin {

enum class TIniGTDefaultDir : std::uint8_t { ddApplication, ddWindows, ddNone };
enum class TIniGTFence : std::uint8_t { fnDoubleQuote, fnParenthesis, fnVer11Mode, fnNone };

class TIniGT {
public:
    explicit TIniGT(IniSystem& system);
    TIniGT(const TIniGT&) = delete;
    TIniGT& operator=(const TIniGT&) = delete;

    TIniGTDefaultDir DefaultDir() const { return defaultDir_; }
    void SetDefaultDir(TIniGTDefaultDir value);

    // The name as last assigned, not the resolved path.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value);
    // The resolved path the profile object works on.
    const std::string& Path() const { return profile_->FileName(); }

    // No value operation consults Fence: texts are stored as they stand.
    TIniGTFence Fence() const { return fence_; }
    void SetFence(TIniGTFence value);
    // True until Fence is first assigned: no value was read for it.
    bool FenceUnassigned() const { return fenceUnassigned_; }

    // After the properties are set: an empty FileName becomes the executable's name with ".ini"
    // (so SCAN.EXE uses Scan.ini); in design state an unassigned Fence shows fnVer11Mode.
    void Loaded();

    // There is no form designer; design state stays false unless a test sets it.
    bool Designing() const { return designing_; }
    void SetDesigning(bool value) { designing_ = value; }

    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    // Texts as they stand (the profile functions strip surrounding blanks and quotes); a missing
    // key reads as "". For the few settings that are no number (a folder, a device's name).
    std::string ReadString(const std::string& section, const std::string& key);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Removes the key from the file (a rule the settings no longer hold).
    void DeleteKey(const std::string& section, const std::string& key);
    // A section of many texts read at once (the numbered rules): ReadString's value for each key
    // found, taken from one read of the section. A value the section read cannot give exactly as
    // ReadString would (one that begins or ends with a quote) is read on its own; so is every key
    // when the system gives no whole section.
    class TSectionTexts {
    public:
        TSectionTexts(TIniGT& ini, std::string section);
        std::string ReadString(const std::string& key);

    private:
        TIniGT& ini_;
        std::string section_;
        bool whole_ = false;
        std::unordered_map<std::string, std::optional<std::string>> values_;  // by key, lower case
    };

private:
    std::string ResolvePath(const std::string& name);

    IniSystem& system_;
    TIniGTDefaultDir defaultDir_ = TIniGTDefaultDir::ddApplication;
    std::string fileName_;
    TIniGTFence fence_ = TIniGTFence::fnNone;
    bool fenceUnassigned_ = true;
    bool designing_ = false;
    std::unique_ptr<TIniFile> profile_;
};

// The warning shown in design state when Fence leaves fnVer11Mode.
inline constexpr std::string_view kFenceWarning =
    "fnVer11Mode以外の値にすると、TIniGTのVer1.0とVer1.1で書き込んだﾌｧｲﾙを正しく読めない事があります。";

}  // namespace velorin
