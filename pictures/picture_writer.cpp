// Encoding pictures with stb_image_write, every allocation checked.
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "files/output.h"
#include "pictures/pictures.h"

namespace {

// stb_image_write does not check its allocations. Every one goes through these instead: each
// block is linked into a list of the encoding thread, and a failed one leaves the encoder by
// longjmp (its frames are plain C, with nothing to destroy) and frees the whole list.
struct alignas(16) Block {
  Block* previous;
  Block* next;
};
struct Encoding {
  Block* blocks = nullptr;
  std::jmp_buf* escape = nullptr;
};
thread_local Encoding Current;

void Link(Block* block) {
  block->previous = nullptr;
  block->next = Current.blocks;
  if (Current.blocks) Current.blocks->previous = block;
  Current.blocks = block;
}

void Unlink(Block* block) {
  if (block->previous)
    block->previous->next = block->next;
  else
    Current.blocks = block->next;
  if (block->next) block->next->previous = block->previous;
}

[[noreturn]] void OutOfMemory() {
  std::longjmp(*Current.escape, 1);
}

void* CheckedMalloc(size_t size) {
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  if (!block) OutOfMemory();
  Link(block);
  return block + 1;
}

void* CheckedRealloc(void* pointer, size_t size) {
  if (!pointer) return CheckedMalloc(size);
  Block* block = static_cast<Block*>(pointer) - 1;
  Unlink(block);
  auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
  if (!moved) {
    Link(block);
    OutOfMemory();
  }
  Link(moved);
  return moved + 1;
}

void CheckedFree(void* pointer) {
  if (!pointer) return;
  Block* block = static_cast<Block*>(pointer) - 1;
  Unlink(block);
  std::free(block);
}

}  // namespace

#define STBIW_MALLOC(size) CheckedMalloc(size)
#define STBIW_REALLOC(pointer, size) CheckedRealloc(pointer, size)
#define STBIW_FREE(pointer) CheckedFree(pointer)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_HEADER <stb_image_write.h>
#include "pictures/stb_quiet.h"

namespace {

struct Sink {
  Output* out;
  std::string error;
  bool failed = false;
};

void WriteEncoded(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  if (sink->failed) return;
  try {
    sink->failed = !sink->out->Write(data, static_cast<size_t>(size), sink->error);
  } catch (...) {
    sink->failed = true;
  }
}

// 1 when encoded, 0 when the encoder refused, -1 when memory ran out. `format` as PictureFormat
// names it.
int Encode(Sink& sink, const char* format, const uint8_t* rgb, int width, int height) {
  std::jmp_buf escape;
  Current.blocks = nullptr;
  Current.escape = &escape;
  if (setjmp(escape)) {
    while (Current.blocks) {
      Block* block = Current.blocks;
      Current.blocks = block->next;
      std::free(block);
    }
    Current.escape = nullptr;
    return -1;
  }
  int encoded = 0;
  if (!std::strcmp(format, "bmp"))
    encoded = stbi_write_bmp_to_func(WriteEncoded, &sink, width, height, 3, rgb);
  else if (!std::strcmp(format, "tga"))
    encoded = stbi_write_tga_to_func(WriteEncoded, &sink, width, height, 3, rgb);
  else if (!std::strcmp(format, "jpg"))
    encoded = stbi_write_jpg_to_func(WriteEncoded, &sink, width, height, 3, rgb, 95);
  else
    encoded = stbi_write_png_to_func(WriteEncoded, &sink, width, height, 3, rgb, width * 3);
  Current.escape = nullptr;
  return encoded ? 1 : 0;
}

bool WriteEncodedPicture(const std::string& path, const char* format, const uint8_t* rgb, int width,
                         int height, std::string& error) {
  Output out;
  if (!out.Open(path, error)) return false;
  Sink sink{&out, {}, false};
  const int encoded = Encode(sink, format, rgb, width, height);
  if (encoded != 1 || sink.failed) {
    // Abandoned as it goes. Out of memory is the command's failure as anywhere else.
    if (encoded < 0) throw std::bad_alloc();
    error = sink.failed ? sink.error : "cannot encode '" + path + "'";
    if (error.empty()) error = "cannot write '" + path + "'";
    return false;
  }
  return out.Commit(error);
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error) {
  return WriteEncodedPicture(path, "png", rgb, width, height, error);
}

const char* PictureFormat(const std::string& path) {
  if (path == "-") return "png";
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".png") return "png";
  if (extension == ".bmp") return "bmp";
  if (extension == ".jpg" || extension == ".jpeg") return "jpg";
  if (extension == ".tga") return "tga";
  // A stream (a device, a named pipe, perhaps behind a link, or /dev/stdout) has no extension
  // to go by.
  if (NamesADescriptor(path)) return "png";
  std::error_code ec;
  const auto kind = std::filesystem::status(path, ec).type();
  if (!ec && kind != std::filesystem::file_type::regular &&
      kind != std::filesystem::file_type::directory &&
      kind != std::filesystem::file_type::not_found)
    return "png";
  return nullptr;
}

std::string PictureFormatMessage(const std::string& path) {
  return "cannot tell the picture format from '" + path + "': use .png, .bmp, .jpg or .tga";
}

bool WritePicture(const std::string& path, const uint8_t* rgb, int width, int height,
                  std::string& error) {
  const char* format = PictureFormat(path);
  if (!format) {
    error = PictureFormatMessage(path);
    return false;
  }
  return WriteEncodedPicture(path, format, rgb, width, height, error);
}
