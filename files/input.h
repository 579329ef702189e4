// Inputs the kit reads itself (pictures, fonts): regular files only.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` for reading only if it is a regular file, without waiting on a named pipe; null
// with a one-line reason otherwise.
std::FILE* OpenRegularInput(const std::string& path, std::string& error);
