// The one way the kit writes an output file. A regular file (new or existing) is written to a
// temporary file made exclusively beside it under a unique name and renamed over it once complete,
// so a failure or an interruption never leaves a part under the wanted name. `-` is standard
// output; a device or a named pipe is written directly, as a stream. A link is followed: a link to
// a regular file has its target replaced the same way (the link stays), a link to a device or
// pipe is written through, a link to nothing is refused, and so is another user's link in a
// shared folder (platform/links.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Open, Write, Commit. An output not committed is abandoned when it goes: its temporary removed.
class Output {
 public:
  Output() = default;
  ~Output() { Abandon(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens `name` for writing as described above. False with a one-line reason naming the file.
  bool Open(const std::string& name, std::string& error);
  bool Write(const void* bytes, size_t size, std::string& error);
  // Writes `bytes` over what was written at `offset`, then goes on at the end: for a header that
  // is known only at the end. Only a file written through a temporary can go back.
  bool Rewrite(uint64_t offset, const void* bytes, size_t size, std::string& error);
  // Closes the output; a temporary is renamed into place. False (the temporary removed) on failure.
  bool Commit(std::string& error);
  // Closes the output and removes its temporary, if any.
  void Abandon();
  // Closes the descriptor only, for a program that then writes the file by its name itself.
  void CloseDescriptor();

  const std::string& Name() const { return name_; }
  // The file being written; empty when written directly.
  const std::string& Temporary() const { return temporary_; }
  int Descriptor() const { return descriptor_; }
  bool IsStandardOutput() const { return standardOutput_; }

  // For the system half (output_posix.cpp, output_win32.cpp).
  bool OpenStream(const std::string& path, std::string& error);
  // `folder` is the target's folder held open (taken over), or -1 to go by paths.
  bool MakeTemporary(int folder, const std::string& target, unsigned mode, std::string& error);

 private:
  std::string name_;       // as the user gave it
  std::string target_;     // the file replaced at the end; empty when written directly
  std::string temporary_;  // the file being written; empty when written directly
  int descriptor_ = -1;
  int folder_ = -1;  // the temporary's folder, held open so it is found wherever it goes
  int slot_ = -1;    // the temporary's place in the table the interrupt handler empties
  bool standardOutput_ = false;
};

// Ends the encoder program, if any, and removes every unfinished temporary: for a command that is
// left by an exception.
void AbandonAllOutputs();

// True for a name of an open descriptor (/dev/stdout, /dev/fd/N): written through as it stands.
bool NamesADescriptor(const std::string& name);

// All of `bytes` into `name`, written whole or not at all (streams: as far as they take them).
bool WriteFileWhole(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
bool WriteFileWhole(const std::string& name, const uint8_t* bytes, size_t size, std::string& error);
