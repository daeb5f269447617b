/*
 * Turns a file name and a default folder into a path, and passes each value operation to the
 * profile object built for that path. Assigning either property replaces that object, so a
 * reference taken from Path() must not be kept across an assignment.
 */
#include "velorin/inigt/inigt.h"

#include "velorin/inigt/ini_path.h"

namespace velorin {

TIniGT::TIniGT(IniSystem& system) : system_(system), profile_(std::make_unique<TIniFile>(system, "")) {}

void TIniGT::SetDefaultDir(TIniGTDefaultDir value) {
    defaultDir_ = value;
    // Resolves the same name under the new folder; an empty name stays empty, so Loaded() can
    // still supply the default.
    SetFileName(fileName_);
}

void TIniGT::SetFileName(const std::string& value) {
    fileName_ = value;
    profile_ = std::make_unique<TIniFile>(system_, ResolvePath(fileName_));
}

std::string TIniGT::ResolvePath(const std::string& name) {
    if (!ExtractFilePath(name).empty()) return name;
    switch (defaultDir_) {
    case TIniGTDefaultDir::ddApplication: return ExtractFilePath(system_.ExecutablePath()) + name;
    // The separator is added here because the directory comes without one: "C:\WINDOWS" and
    // "a.ini" give "C:\WINDOWS\a.ini".
    case TIniGTDefaultDir::ddWindows: return system_.WindowsDirectory() + "\\" + name;
    case TIniGTDefaultDir::ddNone: break;
    }
    return name;
}

void TIniGT::SetFence(TIniGTFence value) {
    if (value != fence_) {
        // Only informs: the new value is stored once the box closes.
        if (designing_ && fence_ == TIniGTFence::fnVer11Mode) system_.ShowWarning(kFenceWarning);
        fence_ = value;
    }
    // Assigning the current value counts as an assignment too.
    fenceUnassigned_ = false;
}

void TIniGT::Loaded() {
    if (fileName_.empty() && !designing_) SetFileName(DefaultIniName(system_.ExecutablePath()));
    // Set directly: no warning, and Fence still counts as unassigned.
    if (designing_ && fenceUnassigned_) fence_ = TIniGTFence::fnVer11Mode;
}

bool TIniGT::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
    return profile_->ReadBool(section, key, defaultValue);
}

void TIniGT::WriteBool(const std::string& section, const std::string& key, bool value) {
    profile_->WriteBool(section, key, value);
}

std::int32_t TIniGT::ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) {
    return profile_->ReadInteger(section, key, defaultValue);
}

void TIniGT::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    profile_->WriteInteger(section, key, value);
}

// Takes no default, so callers cannot tell a missing key from an empty value.
std::string TIniGT::ReadString(const std::string& section, const std::string& key) {
    return profile_->ReadString(section, key);
}

void TIniGT::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    profile_->WriteString(section, key, value);
}

void TIniGT::DeleteKey(const std::string& section, const std::string& key) { profile_->DeleteKey(section, key); }

}  // namespace velorin
