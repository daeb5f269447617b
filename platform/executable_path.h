#pragma once
// Where the running program lies: the full path of its executable, however long, as the system
// reports it. Any thread.

#include <string>

namespace plat {

// UTF-16. Empty when the system cannot tell; GetLastError() then says why.
std::wstring ExecutablePath();
// In the ANSI code page, as the A functions take paths (a character the code page lacks comes
// out as the system's stand-in). Empty when the system cannot tell; GetLastError() then says why.
std::string ExecutablePathAnsi();

}  // namespace plat
