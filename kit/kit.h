// zelvane-kit's commands: each one table of its command line and the function that runs it
// (kit/options.h).
#pragma once

#include "kit/options.h"

extern const KitCommand TraceCommand;
extern const KitCommand BenchCommand;
extern const KitCommand ShapeCommand;
extern const KitCommand FrameCommand;
extern const KitCommand RenderCommand;
extern const KitCommand RecordCommand;
#ifdef ZELVANE_KIT_PLAY
extern const KitCommand PlayCommand;
#endif
