#include "velorin/commx/message_wait_win.h"

namespace velorin {

bool WaitForEventOrMessage(HANDLE event, DWORD timeoutMs) {
    // MWMO_INPUTAVAILABLE: a message already in the queue ends the wait too, even one that the
    // thread has looked at before (without it only messages new since then would).
    return ::MsgWaitForMultipleObjectsEx(1, &event, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

}  // namespace velorin
