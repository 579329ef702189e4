/*
 * Keeps a fixed table of temporaries and makes and recognizes their names. A slot passes through
 * ClaimTemporary, OwnTemporary and ReleaseTemporary in that order, its atomic state telling
 * RemoveTemporaries which files to remove. TemporaryName and IsTemporaryOf share one prefix, so
 * they must change together.
 */
#include "files/temporaries.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "files/system.h"

namespace {

enum SlotState : int { Free = 0, Claimed = 1, Owned = 2 };
constexpr int SlotCount = 64;
// folder and name are plain fields: they are written only while the slot is Claimed and read only
// once it is Owned.
struct Slot {
  std::atomic<int> state{Free};
  std::atomic<int> descriptor{-1};
  int folder = -1;
  char name[TemporaryPathLimit];
};
Slot Slots[SlotCount];

}  // namespace

int ClaimTemporary(int folder, const std::string& name) {
  if (name.size() >= TemporaryPathLimit) return -1;
  for (int i = 0; i < SlotCount; ++i) {
    int expected = Free;
    // The exchange succeeds for one thread only, so two writers never share a slot.
    if (Slots[i].state.compare_exchange_strong(expected, Claimed)) {
      Slots[i].folder = folder;
      std::memcpy(Slots[i].name, name.c_str(), name.size() + 1);
      return i;
    }
  }
  return -1;
}

void OwnTemporary(int slot, int descriptor) {
  // Stored before the state, so whoever sees Owned also sees the descriptor.
  Slots[slot].descriptor.store(descriptor);
  Slots[slot].state.store(Owned);
}

void ForgetTemporaryDescriptor(int slot) {
  if (slot >= 0) Slots[slot].descriptor.store(-1);
}

void ReleaseTemporary(int slot) {
  if (slot < 0) return;
  // Cleared while the slot is still taken; after Free it could wipe the next owner's descriptor.
  Slots[slot].descriptor.store(-1);
  Slots[slot].state.store(Free);
}

int RemoveTemporaries() {
  int removed = 0;
  for (Slot& slot : Slots) {
    // Waits for the owner to reach Owned or Free. A handler that interrupted the owner on its own
    // thread would wait here forever.
    while (slot.state.load() == Claimed) {
    }
    if (slot.state.load() != Owned) continue;
    // The exchange takes the descriptor out of the slot, so a second call cannot close it again.
    removed += files::RemoveTemporaryFile(slot.folder, slot.name, slot.descriptor.exchange(-1));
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

namespace {

// The part of a temporary's name before the writer's number: ".NAME.".
std::string TemporaryPrefix(const std::string& target) {
  std::string prefix = ".";
  // With the name cut to 200 bytes the whole is at most 255: 202 here, two numbers of up to 20
  // digits, and 13 for the dash, dot, suffix and ending.
  return prefix.append(BaseNameOf(target), 0, 200).append(".");
}

}  // namespace

std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto now =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const uint64_t process = files::ProcessId();
  // The counter tells apart calls that fall in the same clock tick.
  uint64_t mix = now ^ (process << 32) ^ (uint64_t{counter++} << 16) ^ attempt;
  mix ^= mix >> 33, mix *= 0xff51afd7ed558ccdULL, mix ^= mix >> 33;
  char suffix[7];
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 6; ++i, mix /= 36) suffix[i] = digits[mix % 36];
  suffix[6] = '\0';
  std::string name = FolderOf(target);
  name.append(TemporaryPrefix(target)).append(std::to_string(process)).append("-");
  return name.append(std::to_string(files::ProcessStart()))
      .append(".")
      .append(suffix)
      .append(".part");
}

bool IsTemporaryOf(const std::string& name, const std::string& target, uint64_t& process,
                   uint64_t& start) {
  const std::string prefix = TemporaryPrefix(target), suffix = ".part";
  // The length check keeps prefix and suffix from overlapping, so the length of the middle cannot
  // wrap below zero.
  if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  // PID-START.XXXXXX between them.
  const std::string middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = middle.find('-'), dot = middle.find('.');
  // In 123-456.ab12cd the dash is at 3 and the dot at 7, leaving six characters. Both numbers need
  // at least one digit.
  if (dash == 0 || dash == std::string::npos || dot == std::string::npos || dot < dash + 2 ||
      middle.size() - dot - 1 != 6)
    return false;
  // Overwritten before the digits are checked, so the caller may use them only when the result is
  // true.
  process = start = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (i == dash) continue;
    const char c = middle[i];
    if (c < '0' || c > '9') return false;
    uint64_t& value = i < dash ? process : start;
    // Refuses a number before value * 10 + 9 could overflow and pass for another process.
    if (value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}
