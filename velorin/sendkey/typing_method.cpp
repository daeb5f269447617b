#include "velorin/sendkey/typing_method.h"

namespace velorin {
namespace {

// Read by SendKeys on the main thread, set once at start from the settings file.
TTypingMethod g_delivery = TTypingMethod::tmPostedMessages;
bool g_holdModifiers = false;

}  // namespace

void SetTypingMethod(TTypingMethod delivery) { g_delivery = delivery; }
TTypingMethod TypingMethod() { return g_delivery; }
void SetHoldModifiers(bool hold) { g_holdModifiers = hold; }
bool HoldModifiers() { return g_holdModifiers; }

}  // namespace velorin
