// zelvane-kit bench: its lines, and its command line. The figures themselves are never judged.
#include <regex>

#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

class KitBench : public SampleShowFolder {
 protected:
  KitResult Run(const std::string& arguments) { return RunKitWords("bench " + arguments); }
};

}  // namespace

TEST_F(KitBench, PrintsTheBestTimesOfTheWholeShow) {
  const KitResult run = Run("--runs 1");
  ASSERT_EQ(run.code, 0);
  EXPECT_TRUE(
      std::regex_match(run.out, std::regex("core [0-9]+\\.[0-9]{6}\npresent [0-9]+\\.[0-9]{6}\n"
                                           "draw [0-9]+\\.[0-9]{6}\ncopy [0-9]+\\.[0-9]{6}\n"
                                           "draw/copy [0-9]+\\.[0-9]{2}\n"
                                           "background-copies [0-9]+\\.[0-9]{6}\nframes 1930\n")))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(KitBench, CommandLineAndFailures) {
  const KitResult help = Run("--help");
  ASSERT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: zelvane-kit bench"), std::string::npos);
  for (const char* bad : {"--runs 0", "--runs x", "--runs", "--bogus", "1"})
    EXPECT_EQ(Run(bad).code, 2) << bad;

  // A show that fails is reported as the trace reports it, and no times are printed.
  fs::remove("kreis.frm");
  const KitResult failed = Run("--runs 1");
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("Datei nicht gefunden."), std::string::npos);
}
