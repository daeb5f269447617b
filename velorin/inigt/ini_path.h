#pragma once
// Where a settings file lies: the path helpers of the settings component, over ANSI
// (code page 932) bytes. A second byte of a double-byte character is never a separator, so a
// folder such as 表 (0x95 0x5C) stays whole. Portable.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velorin {

// The index of the last byte of `path` that is one of `delimiters` and not the second byte of a
// double-byte character, or npos.
std::size_t LastDelimiter932(std::string_view path, std::string_view delimiters);

// Everything up to and including the last backslash or colon ("" when there is none).
std::string ExtractFilePath(std::string_view path);
// Everything after the last backslash or colon.
std::string ExtractFileName(std::string_view path);
// `path` with its extension (from the last full stop after the last backslash or colon)
// replaced by `extension`; appended when there is none.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// The name given to a settings file that has none: the executable's file name with the
// extension ".INI", ASCII capitals lowered byte by byte, then a first ASCII letter raised
// ("C:\X\SCAN.EXE" -> "Scan.ini").
std::string DefaultIniName(std::string_view executablePath);

// Where Windows' file virtualization really writes `path` ("C:\Program Files (x86)\V\Velorin.ini")
// for a program it applies to (32-bit, no manifest, a standard user): the same path without its
// drive under "<localAppData>\VirtualStore". None for a path outside `virtualizedFolders` (the
// Program Files folders, the Windows folder; whole parts, ASCII case ignored) or without a drive.
std::optional<std::string> VirtualStorePath(std::string_view path, std::string_view localAppData,
                                            std::span<const std::string> virtualizedFolders);

}  // namespace velorin
