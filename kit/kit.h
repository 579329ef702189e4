// zelvane-kit's subcommands. Each takes the arguments after its own name and returns the exit code.
#pragma once

int TraceCommand(int argc, char** argv);
int ShapeCommand(int argc, char** argv);
