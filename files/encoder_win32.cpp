#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/encoder.h"
#include "files/encoder_system.h"
#include "files/output.h"

namespace {

// One argument for cmd.exe: file names cannot hold double quotes, so plain quoting suffices.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

}  // namespace

namespace files {

const char PathListSeparator = ';';
const char* const ProgramSuffix = ".exe";

bool IsExecutable(const std::string&) {
  return true;
}

}  // namespace files

bool StartEncoder(const char* program, const std::vector<std::string>& arguments, Output& output,
                  Encoder& encoder, std::string& error) {
  std::string line = program;
  for (const std::string& argument : arguments) line.append(" ").append(Quoted(argument));
  // The file: protocol, so a name beginning with '-' is never taken for an option.
  if (output.IsStandardOutput()) {
    line += " pipe:1";
  } else {
    const std::string& name = output.Temporary().empty() ? output.Name() : output.Temporary();
    line.append(" ").append(Quoted(std::string("file:").append(name)));
    output.CloseDescriptor();
  }
  std::fflush(nullptr);
  std::FILE* pipe = _popen(line.c_str(), "wb");
  if (!pipe) {
    error = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return false;
  }
  encoder.pipe = pipe;
  encoder.started = true;
  return true;
}

bool FeedEncoder(Encoder& encoder, const uint8_t* bytes, size_t size) {
  return std::fwrite(bytes, 1, size, static_cast<std::FILE*>(encoder.pipe)) == size;
}

int FinishEncoder(Encoder& encoder, bool& broken) {
  auto* pipe = static_cast<std::FILE*>(encoder.pipe);
  if (std::fflush(pipe) != 0) broken = true;
  encoder.pipe = nullptr;
  return _pclose(pipe);
}

// The C runtime's pipe gives no process to end; the program sees its input end with the kit.
void EndEncoderNow() {}
