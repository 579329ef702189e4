// PNG pictures for the kit's outputs, and the one way the kit writes a file: completely or not at
// all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to `path` through a temporary file beside it that is renamed into place only once
// everything is written, so a failure never leaves a truncated file under the wanted name. On
// failure returns false with a one-line reason in `error`.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// Encodes 8-bit RGB pixels (3 bytes each, rows top-down) as a PNG file, written whole.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error);

// The picture in a PNG or BMP file as 8-bit RGB, rows top-down.
bool ReadPicture(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height,
                 std::string& error);
