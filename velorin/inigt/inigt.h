#pragma once
// TIniGT: the settings-file component. It decides where the INI file lies and offers typed reads
// and writes of single values in it through its profile object (TIniFile).
//
// Set it up as a form would: DefaultDir, FileName, Fence in this order, then Loaded(); use the
// value operations only after that. Every assignment to FileName or DefaultDir resolves the path
// at once:
//   - a name with a directory part (up to its last backslash or colon, C:a.ini included) is the
//     path as it stands, whatever DefaultDir says;
//   - otherwise ddApplication puts it in the executable's folder, ddWindows in the Windows
//     directory, and ddNone leaves the bare name to the profile functions.
// Main thread only. Raises EIniFileException (ini_file.h) when a write is refused.

#include "velorin/inigt/ini_file.h"
#include "velorin/inigt/ini_system.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
