#include "velorin/sendkey/key_delivery.h"

namespace velorin {
namespace {

// Read by SendKeys on the main thread, set once at start from the settings file.
TKeyDelivery g_delivery = TKeyDelivery::kdPostedMessages;
bool g_holdModifiers = false;

}  // namespace

void SetKeyDelivery(TKeyDelivery delivery) { g_delivery = delivery; }
TKeyDelivery KeyDelivery() { return g_delivery; }
void SetHoldModifiers(bool hold) { g_holdModifiers = hold; }
bool HoldModifiers() { return g_holdModifiers; }

}  // namespace velorin
