/*
 * Shares compressors and their buffers between threads through one mutex-guarded list, from which
 * the set returned last is taken first.
 */
#include "pictures/deflate_buffers.h"

#include <libdeflate.h>

#include <mutex>
#include <new>

namespace {

struct Pool {
  std::mutex mutex;
  std::vector<std::unique_ptr<DeflateBuffers>> idle;
};

Pool& Idle() {
  static Pool pool;
  return pool;
}

}  // namespace

DeflateBuffers::~DeflateBuffers() {
  libdeflate_free_compressor(compressor);
}

PooledDeflate::PooledDeflate() {
  {
    Pool& pool = Idle();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.idle.empty()) {
      buffers_ = std::move(pool.idle.back());
      pool.idle.pop_back();
    }
  }
  // Runs after the lock is released, so other threads need not wait for the allocation.
  if (!buffers_) buffers_ = std::make_unique<DeflateBuffers>();
  if (!buffers_->compressor) {
    buffers_->compressor = libdeflate_alloc_compressor(1);
    // The destructor does not run after this throw, so no set without a compressor reaches the
    // pool.
    if (!buffers_->compressor) throw std::bad_alloc();
  }
}

PooledDeflate::~PooledDeflate() {
  Pool& pool = Idle();
  std::lock_guard<std::mutex> lock(pool.mutex);
  // An exception leaving a destructor would end the program.
  try {
    pool.idle.push_back(std::move(buffers_));
  } catch (const std::bad_alloc&) {
    // No room to keep it: it goes with this.
  }
}
