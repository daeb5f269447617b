#pragma once
// Requests to the pty pairs' watcher (tests/wine/pty-pairs.sh): the far end of COM7 <-> COM8
// vanishes, as a USB reader pulled out, and returns, as the reader plugged in again; meanwhile
// COM7 may name a port that refuses its settings.

#include <string>

namespace testkit {

// The Windows name of a Unix path, on Wine's drive Z:.
std::string WindowsPath(const std::string& unixPath);

// The pty state folder (a Unix path), from the program's first argument.
extern std::string g_ptyState;

// Makes the pair's socat end and waits until it has; false when the watcher does not answer.
bool MakeReaderVanish();
// While the pair is away: COM7 opens but refuses every setting (it names /dev/null) until
// MakeReaderReturn.
bool MakeCom7Refuse();
// Starts the pair again under the same COM names and waits until it has.
bool MakeReaderReturn();

}  // namespace testkit
