// The error report's offset names the raise site: looked up in this program's own symbol table
// (nm), it lies inside the function that raised, also when the raise is the function's last
// instruction and the next function follows right after it. Linux only: /proc, nm and the
// loader's program headers.
#if defined(__linux__)
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/surface.h"
#include "runtime/errors.h"
#include "shapes/shapes.h"
#include "tests/fixtures.h"

// Outside any namespace, with names the symbol table shows plainly. Each ends with its raise, so
// the return address lies past its last byte.
[[noreturn]] __attribute__((noinline)) void RaiseSiteEndsWithReadError() {
  RaiseReadError();
}
[[noreturn]] __attribute__((noinline)) void RaiseSiteEndsWithInOutError(int code) {
  RaiseInOutError(code);
}
__attribute__((noinline)) int RaiseSiteNeighbour(int x) {
  return x * 3 + 1;
}

namespace {

// The function of this program whose bytes hold `offset` (from its load address), by the
// addresses and sizes `nm` lists; empty if none does.
std::string FunctionAt(uintptr_t offset) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "(no /proc/self/exe)";
  self[n] = '\0';
  const std::string command = std::string("nm -C -S --defined-only '") + self + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "(nm did not start)";
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    unsigned long long start = 0, size = 0;
    char type = 0;
    int used = 0;
    if (std::sscanf(line, "%llx %llx %c %n", &start, &size, &type, &used) != 3) continue;
    if (type != 't' && type != 'T' && type != 'w' && type != 'W') continue;
    if (start <= offset && offset < start + size) {
      std::string name(line + used);
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      return name;
    }
  }
  return "";
}

// The load bias of this program: what its symbol table's addresses are moved by in memory.
uintptr_t ProgramBias() {
  uintptr_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = info->dlpi_addr;
        return 1;  // the first entry is the program itself
      },
      &bias);
  return bias;
}

// Runs `raise`, which must throw the runtime's error, and gives the function that the offset in
// its report lies in.
std::string RaisingFunction(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const RuntimeError& error) {
    const std::string report = ErrorReportText(error);
    const size_t at = report.find(" bei ");
    if (at == std::string::npos) return "(report '" + report + "')";
    const uintptr_t offset = std::stoul(report.substr(at + 5, 8), nullptr, 16);
    // A program that is not position-independent lists its addresses as they are in memory.
    return FunctionAt(ProgramBias() == 0 ? reinterpret_cast<uintptr_t>(error.address) : offset);
  }
  return "(nothing raised)";
}

}  // namespace

TEST(RaiseSite, LiesInTheRaisingFunctionWhenTheRaiseIsItsLastInstruction) {
  EXPECT_EQ(RaisingFunction([] { RaiseSiteEndsWithReadError(); }), "RaiseSiteEndsWithReadError()");
  EXPECT_EQ(RaisingFunction([] { RaiseSiteEndsWithInOutError(2); }),
            "RaiseSiteEndsWithInOutError(int)");
  EXPECT_EQ(RaiseSiteNeighbour(1), 4);
}

class RaiseSiteOfReaders : public ScratchFolder {};

// The show's readers: the report names the reading code, not whatever follows it.
TEST_F(RaiseSiteOfReaders, LieInTheShapeAndTileSheetReaders) {
  Write("odd.frm", Bytes{1, 2, 3});
  Write("cut.bmp", Bytes{'B'});
  const struct {
    const char* what;
    std::function<void()> raise;
    // The start of the name the site must lie in; an unoptimised build keeps the reader's own
    // helpers apart, so either may be named.
    std::vector<std::string> functions;
  } cases[] = {
      {"missing shape",
       [] {
         PointSet set;
         LoadShape(set, "missing.frm");
       },
       {"(anonymous namespace)::FailLoad"}},
      {"odd-sized shape",
       [] {
         PointSet set;
         LoadShape(set, "odd.frm");
       },
       {"(anonymous namespace)::FailLoad"}},
      {"missing sheet",
       [] {
         Surface s;
         LoadBitmapFile(s, "missing.bmp");
       },
       {"LoadBitmapFile"}},
      {"cut sheet",
       [] {
         Surface s;
         LoadBitmapFile(s, "cut.bmp");
       },
       {"LoadBitmapFile", "(anonymous namespace)::ReadExactly"}},
  };
  for (const auto& c : cases) {
    const std::string function = RaisingFunction(c.raise);
    EXPECT_TRUE(std::any_of(c.functions.begin(), c.functions.end(),
                            [&](const std::string& f) { return function.rfind(f, 0) == 0; }))
        << c.what << ": raised in '" << function << "'";
  }
}

#endif  // __linux__
