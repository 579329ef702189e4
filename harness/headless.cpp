// The harness on the headless window: the kit's commands and the tests.
#include "platform/headless.h"

#include "harness/binding.h"
#include "harness/harness.h"

namespace harness {

void BindPresentations(bool on) {
  headless::SetBeginPresentHook(on ? headless::BeginHook(GroupBegins) : nullptr);
  headless::SetPresentHook(on ? headless::PresentHook(PictureShown) : nullptr);
}

}  // namespace harness
