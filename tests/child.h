// A program a test starts as a child process: its command, folder, environment, standard streams
// and limits; whether it runs, stopping and continuing it, signals, and its end, awaited with a
// limit. Killed if it still runs when the Child goes.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct ChildLaunch {
  std::vector<std::string> command;      // [0]: a path, or a name looked up in PATH
  std::string argv0;                     // what the program sees as its name; empty: command[0]
  std::string folder;                    // where it starts; empty: the current folder
  std::vector<std::string> environment;  // "NAME=value" sets, "NAME" alone unsets
  std::string input = "/dev/null";       // empty: descriptor 0 closed
  std::string output = "/dev/null";      // empty: descriptor 1 closed
  std::string errors = "/dev/null";      // empty: descriptor 2 closed
  bool appendErrors = false;             // to what `errors` holds already, else it is emptied
  int outputDescriptor = -1;             // instead of `output`, when not -1
  bool ignorePipeSignal = false;
  rlim_t addressSpace = 0;  // bytes, 0 for no limit
  rlim_t processes = 0;     // 0 for no limit
  bool asNobody = false;    // as user and group 65534 when root
};

// What the child's exit means when it could not start: a stream's file would not open (125), it
// could not become nobody (124), the folder is not there (126), the program could not run (127).
class Child {
 public:
  explicit Child(const ChildLaunch& launch);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // Stops the program; false once it has ended.
  bool Pause();
  void Resume();
  void Signal(int number);
  // The exit code (128 + the signal's number when a signal ended it), or -1 when it did not end
  // within `limit` (then it is killed).
  int WaitForEnd(std::chrono::milliseconds limit);
  // What it wrote to `errors` so far.
  std::string Errors() const;

 private:
  void Record(int status);
  std::string errors_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};
