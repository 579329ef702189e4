/*
 * Carries an output from Open to Commit or Abandon by one of two routes: standard output and
 * streams are written directly, a regular file through a temporary that Commit renames over its
 * target. An empty temporary_ marks the direct route. The temporary also has a slot in a table
 * shared with the interrupt handler, claimed before the file exists and released only once it is
 * renamed or removed.
 */
#include "files/output.h"

#include <cerrno>
#include <cstdio>

#include "files/encoder.h"
#include "files/interrupt.h"
#include "files/output_system.h"
#include "files/system.h"
#include "files/temporaries.h"

using files::Reason;

bool Output::OpenStream(const std::string& path, std::string& error) {
  target_.clear();
  descriptor_ = files::OpenForWriting(path);
  if (descriptor_ < 0) {
    error = "cannot write '" + name_ + "': " + Reason(errno);
    return false;
  }
  return true;
}

bool Output::MakeTemporary(int folder, const std::string& target, unsigned mode,
                           std::string& error) {
  target_ = target;
  folder_ = folder;
  files::RemoveDeadTemporaries(folder_, target_);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string path = TemporaryName(target_, attempt);
    const std::string name = files::NameInFolder(path);
    // Covers one attempt, from the claim until the members are set; a waiting interruption gets
    // its turn between attempts.
    const HeldInterrupts held;
    const int slot = ClaimTemporary(folder_, name);
    if (slot < 0) {
      error = "cannot write '" + name_ + "': " +
              (name.size() >= TemporaryPathLimit ? Reason(ENAMETOOLONG) : "too many files at once");
      Abandon();
      return false;
    }
    const int descriptor = files::CreateExclusive(folder_, path, mode);
    const int openError = errno;
    if (descriptor < 0) {
      ReleaseTemporary(slot);
      // Only a name already taken is worth another attempt; any other error would meet the next
      // name too.
      if (openError == EEXIST) continue;
      error = "cannot write '" + name_ + "': " + Reason(openError);
      Abandon();
      return false;
    }
    OwnTemporary(slot, descriptor);
    descriptor_ = descriptor;
    slot_ = slot;
    temporary_ = path;
    // Where the handler has a thread of its own, holding does nothing, so its cleanup may have
    // begun during the claim.
    if (Interrupted()) {
      Abandon();
      error = "interrupted";
      return false;
    }
    return true;
  }
  error = "cannot write '" + name_ + "': no unused temporary name beside it";
  Abandon();
  return false;
}

bool Output::Open(const std::string& name, std::string& error) {
  Abandon();
  name_ = name;
  target_.clear();
  standardOutput_ = false;
  if (name.empty()) {
    error = "cannot write '': " + Reason(ENOENT);
    return false;
  }
  if (name == "-") {
    // Text still buffered in stdout must go out before bytes written straight to descriptor 1.
    std::fflush(stdout);
    files::PrepareStandardOutput();
    descriptor_ = 1;
    standardOutput_ = true;
    return true;
  }
  return files::OpenNamedOutput(*this, name, error);
}

bool Output::Rewrite(uint64_t offset, const void* bytes, size_t size, std::string& error) {
  if (temporary_.empty()) {
    error = "cannot go back in '" + name_ + "', a stream";
    return false;
  }
  if (!files::Seek(descriptor_, static_cast<int64_t>(offset), false)) {
    error = "cannot write '" + name_ + "': " + Reason(errno);
    return false;
  }
  if (!Write(bytes, size, error)) return false;
  // Write goes on from the descriptor's position, so without this the next one would overwrite
  // what follows the header.
  if (!files::Seek(descriptor_, 0, true)) {
    error = "cannot write '" + name_ + "': " + Reason(errno);
    return false;
  }
  return true;
}

bool Output::Write(const void* bytes, size_t size, std::string& error) {
  const auto* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const long n = files::WriteSome(descriptor_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write '" + name_ + "': " + Reason(errno);
      return false;
    }
    // No progress counts as an error, or the loop might never end.
    if (n == 0) {
      error = "cannot write '" + name_ + "': " + Reason(EIO);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Output::CloseDescriptor() {
  // Forgotten before the close, since the number may then be given to another file.
  ForgetTemporaryDescriptor(slot_);
  if (descriptor_ >= 0 && !standardOutput_) files::CloseDescriptor(descriptor_);
  descriptor_ = -1;
}

// Resets what it lets go of, so a second call, such as the destructor's after a failed Commit,
// finds no temporary to remove.
void Output::Abandon() {
  CloseDescriptor();
  if (!temporary_.empty()) files::RemoveFile(folder_, temporary_);
  temporary_.clear();
  ReleaseTemporary(slot_);
  slot_ = -1;
  files::CloseFolder(folder_);
  folder_ = -1;
}

bool Output::Commit(std::string& error) {
  if (standardOutput_) {
    descriptor_ = -1;
    standardOutput_ = false;
    return true;
  }
  ForgetTemporaryDescriptor(slot_);
  // A delayed write error may show only at the close, so it is checked before the target is
  // replaced. The descriptor is already -1 after CloseDescriptor.
  const bool closed = descriptor_ < 0 || files::CloseDescriptor(descriptor_);
  const int closeError = errno;
  descriptor_ = -1;
  if (!closed) {
    error = "cannot write '" + name_ + "': " + Reason(closeError);
    Abandon();
    return false;
  }
  if (temporary_.empty()) return true;
  std::string why;
  if (!files::PutInPlace(folder_, temporary_, target_, why)) {
    error = "cannot write '" + name_ + "': " + why;
    Abandon();
    return false;
  }
  temporary_.clear();
  ReleaseTemporary(slot_);
  slot_ = -1;
  files::CloseFolder(folder_);
  folder_ = -1;
  return true;
}

void AbandonAllOutputs() {
  // The encoder goes first, so that it is not still writing into a temporary being removed.
  EndEncoderNow();
  RemoveAllTemporaries();
}

bool WriteFileWhole(const std::string& name, const uint8_t* bytes, size_t size,
                    std::string& error) {
  Output out;
  // When a step fails, the destructor of `out` abandons the temporary.
  return out.Open(name, error) && out.Write(bytes, size, error) && out.Commit(error);
}

bool WriteFileWhole(const std::string& name, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  return WriteFileWhole(name, bytes.data(), bytes.size(), error);
}
