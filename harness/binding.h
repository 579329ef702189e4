// The harness's hold on the window system the program links: one file per window system that
// can be observed (harness/headless.cpp, harness/web.cpp), each a library of its own.
#pragma once

namespace harness {

// Sends the window system's presentations to GroupBegins and PictureShown (harness/harness.h),
// or, with `on` false, nowhere.
void BindPresentations(bool on);

}  // namespace harness
