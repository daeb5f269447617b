#pragma once
// A file marked read-only for as long as the owner lives, with every write refused as Windows
// refuses it. Wine run as root would write it all the same: the attribute is only the file's Unix
// mode, which root may ignore. There the file is also made immutable on the Unix side (chattr +i,
// an ext4 root's own right), and writable again when the owner goes away.

#include <string>

namespace testkit {

// Whether the system refuses us a write to the file now (held, read-only, missing folder ...).
bool WriteRefused(const std::wstring& path);

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::wstring& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Whether the system refuses us a write to it now; false only where neither way could be had.
    bool Refused() const;

private:
    std::wstring path_;
    std::string unixPath_;  // the file's Unix name, once made immutable
};

}  // namespace testkit
