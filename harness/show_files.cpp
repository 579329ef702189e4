/*
 * Names the show file behind a failed run by loading the files again with the show's own loaders
 * until one throws. FindRefusedFile goes through ShowFiles, Refuses loads one of them, and
 * ShowFileProblem puts the error into words; RunShow keeps the result in its Outcome, which
 * ReportOutcome and FailureSentence then turn into the printed line. The phrases "is missing" and
 * NoneThere are also compared as text to choose the advice, so a change of wording must be made
 * everywhere at once. File names are relative, so the current folder must stay the same from the
 * run to the report.
 */
#include "harness/show_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "image/surface.h"
#include "platform/platform.h"
#include "shapes/shapes.h"
#include "show/show.h"

namespace harness {
namespace {

// Looks for the first show file only. An empty folder is turned down first, since the joined path
// would then mean the current folder; the error_code overload gives false where the other would
// throw.
bool HoldsTheSample(const std::string& folder) {
  std::error_code ignored;
  return !folder.empty() &&
         std::filesystem::is_regular_file(std::filesystem::path(folder) / ShowFiles[0], ignored);
}

// Where a good copy of the show files is: the installed sample show, the folder the program came
// in (the Windows zip's, which holds them), or where a build from the sources has them.
std::string SampleFolder() {
#ifdef ZELVANE_SAMPLE_DIR
  if (HoldsTheSample(ZELVANE_SAMPLE_DIR)) return ZELVANE_SAMPLE_DIR;
#endif
  const std::string own = platform::ProgramFolder();
  if (HoldsTheSample(own)) return own;
#ifdef _WIN32
  return "the folder of the zip the program came in";
#else
  return "the assets/ folder of the sources";
#endif
}

// None of the seven names is in the folder at all: the show was started in the wrong one.
bool NoShowFileThere() {
  // symlink_status does not follow links, so a dangling link counts as a file that is there, and
  // so does a name that cannot be examined.
  for (const char* name : ShowFiles) {
    std::error_code error;
    if (std::filesystem::symlink_status(name, error).type() !=
        std::filesystem::file_type::not_found)
      return false;
  }
  return true;
}

}  // namespace

bool Refuses(const char* name, std::string& problem) {
  try {
    if (std::strcmp(name, ShowTileFile) == 0) {
      Surface sheet;
      LoadBitmapFile(sheet, name);
    } else {
      // The loaded points are never looked at, only whether loading throws. All calls share this
      // one object, so two threads must not be in here together.
      static PointSet scratch;
      LoadShape(scratch, name);
    }
    return false;
  } catch (const RuntimeError& error) {
    problem = ShowFileProblem(error);
  } catch (const std::bad_alloc&) {
    problem = "needs more memory than there is";
  }
  return true;
}

std::string ShowFileProblem(const RuntimeError& error) {
  switch (error.kind) {
    case ErrorKind::InOut:
      switch (error.ioCode) {
        case 2:
          return "is missing";
        case 3:
          return "leads nowhere (a link in a loop, or a name too long)";
        case 4:
          return "cannot be opened: too many files are open";
        case 5:
          return "cannot be read (no permission, or it is a folder or a pipe)";
        case 100:
          return "is empty or has an odd number of bytes";
        default:
          break;
      }
      break;
    case ErrorKind::FileOpen:
      return "is missing or cannot be read";
    case ErrorKind::Read:
      return "ends before the rows its header declares";
    case ErrorKind::OutOfMemory:
      // The figure repeats MaxSheetBytes in image/bmp.cpp; keep the two in step.
      return "declares a picture too big for memory (over 256 MiB of pixels)";
    case ErrorKind::NoExactValue:
      break;
  }
  // Reached by NoExactValue and by the I/O codes without a phrase of their own, so the error's own
  // message is added.
  return "cannot be read (" + error.message + ")";
}

bool FindRefusedFile(std::string& file, std::string& problem) {
  for (const char* name : ShowFiles) {
    if (!Refuses(name, problem)) continue;
    file = name;
    if (problem == "is missing" && NoShowFileThere()) problem = NoneThere;
    return true;
  }
  return false;
}

std::string FailureSentence(const Outcome& outcome, const std::string& folder) {
  if (!outcome.Failed()) return "";
  if (outcome.file.empty()) return "the show failed in " + folder;
  if (outcome.problem == NoneThere) {
    std::string names;
    for (const char* name : ShowFiles) names += std::string(names.empty() ? "" : ", ") + name;
    return "none of the seven show files (" + names + ") is in " + folder;
  }
  return "the show file '" + outcome.file + "' in " + folder + " " + outcome.problem;
}

int ReportOutcome(const char* command, const Outcome& outcome) {
  // Lines already printed must come out before the error when both streams go to the same place.
  std::fflush(stdout);
  if (!outcome.Failed()) return outcome.code;
  // If the current folder cannot be found, its name is left empty instead of an exception
  // replacing the report.
  std::error_code ignored;
  const std::string sentence =
      FailureSentence(outcome, std::filesystem::current_path(ignored).string());
  if (outcome.file.empty()) {
    std::fprintf(stderr, "zelvane-kit %s: %s (see its report above)\n", command, sentence.c_str());
    return outcome.code;
  }
  const std::string todo =
      outcome.problem == "is missing" || outcome.problem == NoneThere
          ? "run the kit in a folder that holds the seven show files, such as " + SampleFolder()
          : "replace it with a good copy, such as the one in " + SampleFolder();
  std::fprintf(stderr, "zelvane-kit %s: %s; %s\n", command, sentence.c_str(), todo.c_str());
  return outcome.code;
}

}  // namespace harness
