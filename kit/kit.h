// zelvane-kit's subcommands. Each takes the arguments after its own name and returns the exit code.
#pragma once

int TraceCommand(int argc, char** argv);
int BenchCommand(int argc, char** argv);
int ShapeCommand(int argc, char** argv);
int FrameCommand(int argc, char** argv);
int RenderCommand(int argc, char** argv);
int RecordCommand(int argc, char** argv);
#ifdef ZELVANE_KIT_PLAY
int PlayCommand(int argc, char** argv);
#endif
