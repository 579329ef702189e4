// What the SDL window offers a program that times it: a call after each group of presentations
// has gone to the screen (zelvane-window-bench's clock), in the same words as the headless
// window's hooks (platform/headless.h). Nothing is called unless one is set.
#pragma once

#include <functional>

namespace sdl {

using GroupShownHook = std::function<void()>;
void SetGroupShownHook(GroupShownHook hook);

}  // namespace sdl
