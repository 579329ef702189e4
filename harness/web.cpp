// The harness on the web page's window.
#include "platform/web.h"

#include "harness/binding.h"
#include "harness/harness.h"

namespace harness {

void BindPresentations(bool on) {
  web::SetBeginPresentHook(on ? GroupBegins : nullptr);
  web::SetPresentHook(on ? PictureShown : nullptr);
}

}  // namespace harness
