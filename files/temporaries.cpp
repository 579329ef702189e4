#include "files/temporaries.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "files/system.h"

namespace {

enum SlotState : int { Free = 0, Claimed = 1, Owned = 2 };
constexpr int SlotCount = 64;
struct Slot {
  std::atomic<int> state{Free};
  std::atomic<int> descriptor{-1};
  char path[TemporaryPathLimit];
};
Slot Slots[SlotCount];

}  // namespace

int ClaimTemporary(const std::string& path) {
  if (path.size() >= TemporaryPathLimit) return -1;
  for (int i = 0; i < SlotCount; ++i) {
    int expected = Free;
    if (Slots[i].state.compare_exchange_strong(expected, Claimed)) {
      std::memcpy(Slots[i].path, path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

void OwnTemporary(int slot, int descriptor) {
  Slots[slot].descriptor.store(descriptor);
  Slots[slot].state.store(Owned);
}

void ForgetTemporaryDescriptor(int slot) {
  if (slot >= 0) Slots[slot].descriptor.store(-1);
}

void ReleaseTemporary(int slot) {
  if (slot < 0) return;
  Slots[slot].descriptor.store(-1);
  Slots[slot].state.store(Free);
}

int RemoveTemporaries() {
  int removed = 0;
  for (Slot& slot : Slots) {
    while (slot.state.load() == Claimed) {
    }
    if (slot.state.load() != Owned) continue;
    removed += files::RemoveTemporaryFile(slot.path, slot.descriptor.exchange(-1));
  }
  return removed;
}

void RemoveAllTemporaries() {
  RemoveTemporaries();
  for (Slot& slot : Slots) {
    slot.descriptor.store(-1);
    slot.state.store(Free);
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(files::FolderSeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  return path.substr(FolderOf(path).size());
}

std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto now =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const uint64_t process = files::ProcessId();
  uint64_t mix = now ^ (process << 32) ^ (uint64_t{counter++} << 16) ^ attempt;
  mix ^= mix >> 33, mix *= 0xff51afd7ed558ccdULL, mix ^= mix >> 33;
  char suffix[9];
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 8; ++i, mix /= 36) suffix[i] = digits[mix % 36];
  suffix[8] = '\0';
  const std::string base = BaseNameOf(target).substr(0, 200);
  return FolderOf(target) + "." + base + "." + suffix + ".part";
}
