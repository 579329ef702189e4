// The temporaries being written, in a table the interrupt handler can read: fixed slots, since a
// handler may not allocate or lock. A slot is Claimed only while its owner, with interruptions
// held back, makes the file; from then on it is Owned until the file is renamed or removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The longest path a slot holds, with its terminating zero.
constexpr size_t TemporaryPathLimit = 4097;

// A slot for a temporary about to be made as `name` in the folder open as `folder` (-1 where the
// name is a path of its own, on Windows); -1 when all are taken or the name is too long.
int ClaimTemporary(int folder, const std::string& name);
// The file is made: an interruption removes it from now on. `descriptor` is closed first where
// the system removes no open file (Windows).
void OwnTemporary(int slot, int descriptor);
// The descriptor is closed by its owner: the handler must not close it again.
void ForgetTemporaryDescriptor(int slot);
// The slot is free again (its file renamed into place or removed).
void ReleaseTemporary(int slot);

// Removes every owned temporary; how many it removed. Safe in a signal handler.
int RemoveTemporaries();
// Removes every owned temporary and frees every slot: for a command left by an exception.
void RemoveAllTemporaries();

// A name not yet used beside `target`: ".NAME.PID-START.XXXXXX.part", NAME cut so the whole stays
// a legal file name, PID and START the writing process's number and start time (so a later run
// can tell a dead writer's temporary from a live one's), XXXXXX random; `attempt` counts the tries
// after a name was taken.
std::string TemporaryName(const std::string& target, unsigned attempt);
// For a file name in `target`'s folder: whether it is a temporary of `target` as TemporaryName
// makes them, and the writer's number and start time.
bool IsTemporaryOf(const std::string& name, const std::string& target, uint64_t& process,
                   uint64_t& start);

// The folder part of `path` with its separator ("" for a bare name), and the rest.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
