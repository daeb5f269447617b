#pragma once
// The owner thread's waits that must not hold up its messages (Read for a background read,
// Write for a free block slot): they sleep until their event or a message for the thread comes,
// and the caller then handles the messages and looks again.

#include <windows.h>

namespace velorin {

// Waits up to `timeoutMs` (INFINITE: without limit) until `event` is signalled or a message is
// waiting for the calling thread, one that was already waiting included. True when the event
// was signalled.
bool WaitForEventOrMessage(HANDLE event, DWORD timeoutMs);

}  // namespace velorin
