/*
 * Turns a failed run of the show into one English line that names the file at fault and what to
 * do. RunShowForKit runs the show and, on ExitShowFailed, calls ExplainShowFailure, which loads
 * the show files again one by one until a reader refuses one. ShowFileProblem words the error from
 * its German message or, failing that, its class name. The diagnosis reads the current folder
 * afresh, so it must run before the folder or its files change.
 */
#include "kit/show_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "image/surface.h"
#include "kit/exit_codes.h"
#include "shapes/shapes.h"
#include "show/show.h"

namespace {

// Where a good copy of the show files is.
std::string SampleFolder() {
#ifdef ZELVANE_SAMPLE_DIR
  std::error_code ignored;
  // The folder fixed at build time may be gone when the kit runs, so it is named only while one of
  // the show files is still found in it.
  if (std::filesystem::is_regular_file(std::filesystem::path(ZELVANE_SAMPLE_DIR) / "quorl.frm",
                                       ignored))
    return ZELVANE_SAMPLE_DIR;
#endif
  return "the checkout's assets/";
}

// The show's own reader on `name`; false with the problem when it refuses the file.
bool Refuses(const char* name, std::string& problem) {
  try {
    if (std::strcmp(name, "01.bmp") == 0) {
      Surface sheet;
      LoadBitmapFile(sheet, name);
    } else {
      // Only the success of the load matters; the points are overwritten by the next shape.
      static PointSet scratch;
      LoadShape(scratch, name);
    }
    // The file loaded, so `problem` stays as the caller left it; true is returned only after a
    // catch has filled it.
    return false;
  } catch (const RuntimeError& error) {
    problem = ShowFileProblem(error);
  } catch (const std::bad_alloc&) {
    problem = "needs more memory than there is";
  }
  return true;
}

}  // namespace

std::string ShowFileProblem(const RuntimeError& error) {
  const std::string& m = error.message;
  // ExplainShowFailure compares with this exact text to choose its advice, so the two must change
  // together.
  if (m == "Datei nicht gefunden") return "is missing";
  if (m == "Ungültiger Dateiname") return "leads nowhere (a link in a loop, or a name too long)";
  if (m == "Zu viele geöffnete Dateien") return "cannot be opened: too many files are open";
  if (m == "Dateizugriff verweigert")
    return "cannot be read (no permission, or it is a folder or a pipe)";
  if (m == "Versuch hinter dem Dateiende zu lesen") return "is empty or has an odd number of bytes";
  // Class names are tried after the messages, so an open error with a known text keeps its more
  // precise wording.
  if (!std::strcmp(error.className, "EFOpenError")) return "is missing or cannot be read";
  if (!std::strcmp(error.className, "EReadError"))
    return "ends before the rows its header declares";
  if (!std::strcmp(error.className, "EOutOfMemory"))
    return "declares a picture too big for memory (over 256 MiB of pixels)";
  return "cannot be read (" + m + ")";
}

void ExplainShowFailure(const char* command) {
  std::error_code ignored;
  const std::string folder = std::filesystem::current_path(ignored).string();
  for (const char* name : ShowFiles) {
    std::string problem;
    if (!Refuses(name, problem)) continue;
    const std::string todo =
        problem == "is missing"
            ? "run the kit in a folder that holds the seven show files, such as " + SampleFolder()
            : "replace it with a good copy, such as the one in " + SampleFolder();
    std::fprintf(stderr, "zelvane-kit %s: the show file '%s' in %s %s; %s\n", command, name,
                 folder.c_str(), problem.c_str(), todo.c_str());
    return;
  }
  // Reached when every show file loads, so the cause lies elsewhere and no file is blamed.
  std::fprintf(stderr, "zelvane-kit %s: the show failed in %s (see its report above)\n", command,
               folder.c_str());
}

int RunShowForKit(const char* command) {
  const int code = RunShowProgram();
  if (code == ExitShowFailed) {
    // Pushes out buffered output first, so the explanation on standard error does not overtake it.
    std::fflush(stdout);
    ExplainShowFailure(command);
  }
  return code;
}
