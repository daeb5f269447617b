#pragma once
// Received bytes from the serial component into the scan assembler. Promises:
// - at most the bytes asked for, read by the component's Read (it handles messages meanwhile);
// - each run of bytes added with the time it arrived (ms, the component's clock) when the
//   assembler tells scans apart by a gap; with GapMs 0 the whole read as one block, timed now;
// - nothing read while the assembler holds 1 MiB (1048576 bytes) or more: the rest waits in the
//   driver (and its flow control);
// - a failed read adds nothing (no suffix either: it would submit an empty code).
// Main thread only; Windows only.

#include "velorin/app/scan/scan_assembler.h"
#include "velorin/commx/commx_win.h"

namespace velorin {

// Reads up to `count` received bytes into `assembler`.
void ReadReceivedInto(TCommX& port, TScanAssembler& assembler, int count);

// Reads what waits in the driver now into `assembler`.
void ReadWaitingInto(TCommX& port, TScanAssembler& assembler);

}  // namespace velorin
