// What the SDL window offers a program that times it: a call after each group of presentations
// has gone to the screen (zelvane-window-bench's clock). Nothing is called unless one is set.
#pragma once

namespace sdl {

using GroupShownHook = void (*)();
void SetGroupShownHook(GroupShownHook hook);

}  // namespace sdl
