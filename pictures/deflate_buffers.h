// A libdeflate compressor and the buffers around it, kept between pictures: no fresh pages to
// fault in for each frame. Kept in a pool rather than one a thread, since MinGW runs a thread's
// thread_local destructors after its storage is gone (render's workers crashed as they ended).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct libdeflate_compressor;

struct DeflateBuffers {
  libdeflate_compressor* compressor = nullptr;  // at its fastest level
  std::vector<uint8_t> rows;                    // the filtered rows
  std::unique_ptr<uint8_t[]> packed;            // the deflated rows (pages touched as written)
  size_t packedSize = 0;
  DeflateBuffers() = default;
  DeflateBuffers(const DeflateBuffers&) = delete;
  DeflateBuffers& operator=(const DeflateBuffers&) = delete;
  ~DeflateBuffers();
};

// One idle set taken from the pool for as long as it lives (a new one when none is idle, as
// many as pictures are deflated at once), given back after. Throws std::bad_alloc.
class PooledDeflate {
 public:
  PooledDeflate();
  ~PooledDeflate();
  PooledDeflate(const PooledDeflate&) = delete;
  PooledDeflate& operator=(const PooledDeflate&) = delete;
  DeflateBuffers& operator*() const { return *buffers_; }
  DeflateBuffers* operator->() const { return buffers_.get(); }

 private:
  std::unique_ptr<DeflateBuffers> buffers_;
};
