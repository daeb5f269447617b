#pragma once
// plShortcutUtils: shell shortcuts (.lnk files) to a program in a special folder. Windows only.
//   - main thread only, with COM initialised there (single-threaded apartment) by the caller;
//   - no state survives a call: each call makes and releases its own shell-link object;
//   - ordinary failures are results (false, "").
// Raised, never caught here:
//   - plat::EOleSysError "<system text>, ClassID: {...}": the shell-link object cannot be made;
//   - plat::EIntfCastError: the object lacks an interface;
//   - plat::EDirectoryNotFound, EPathTooLong, EInvalidPath: the folder cannot be listed.

#include <string>

namespace brisquet {

// The file-system path of a special folder (a CSIDL such as 7, the user's Startup folder),
// without a trailing backslash; "" when the folder is unknown or has no file-system path.
std::wstring GetSpecialFolderPath(int csidl);

// Saves a shortcut to `target` (its working directory: the target's directory) into `folder`,
// as `name`.lnk or, with an empty name, "<target file name>へのショートカット.lnk", replacing a
// file of that name. True when the file was saved.
bool CreateShortcut(const std::wstring& target, const std::wstring& folder, const std::wstring& name);

// Deletes the first shortcut in `folder` whose target is `target` (see FindShortcut). True when
// one was found and deleted.
bool DeleteShortcut(const std::wstring& target, const std::wstring& folder);

// The full path of the first *.lnk file directly in `folder`, in the file system's order, whose
// stored target equals `target` with ASCII letters folded; "" when there is none. Files that
// cannot be read as shortcuts are passed over.
std::wstring FindShortcut(const std::wstring& target, const std::wstring& folder);

// The target path stored in a shortcut file; "" when it cannot be loaded or holds none.
std::wstring GetShortcutTarget(const std::wstring& shortcutFile);

}  // namespace brisquet
