#include "velorin/sendkey/typing_method.h"

namespace velorin {
namespace {

// Read by SendKeys on the main thread; set there too, at start and from the details page.
TTypingMethod g_typingMethod = TTypingMethod::tmPostedMessages;
bool g_holdModifiers = false;

}  // namespace

void SetTypingMethod(TTypingMethod method) { g_typingMethod = method; }
TTypingMethod TypingMethod() { return g_typingMethod; }
void SetHoldModifiers(bool hold) { g_holdModifiers = hold; }
bool HoldModifiers() { return g_holdModifiers; }

}  // namespace velorin
