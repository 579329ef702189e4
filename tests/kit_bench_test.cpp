// zelvane-kit bench: its lines, and its command line. The figures themselves are never judged.
#include <cstdlib>
#include <regex>

#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

class KitBench : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    CopySampleShow();
  }
  int Run(const std::string& arguments) {
    const std::string command =
        std::string(ZELVANE_KIT) + " bench " + arguments + " > out.txt 2> err.txt";
    return WEXITSTATUS(std::system(command.c_str()));
  }
};

}  // namespace

TEST_F(KitBench, PrintsTheBestTimesOfTheWholeShow) {
  ASSERT_EQ(Run("--runs 1"), 0);
  EXPECT_TRUE(std::regex_match(ReadText("out.txt"),
                               std::regex("core [0-9]+\\.[0-9]{6}\npresent [0-9]+\\.[0-9]{6}\n"
                                          "draw [0-9]+\\.[0-9]{6}\ncopy [0-9]+\\.[0-9]{6}\n"
                                          "draw/copy [0-9]+\\.[0-9]{2}\n"
                                          "floor [0-9]+\\.[0-9]{6}\nframes 1930\n")))
      << ReadText("out.txt");
  EXPECT_EQ(ReadText("err.txt"), "");
}

TEST_F(KitBench, CommandLineAndFailures) {
  ASSERT_EQ(Run("--help"), 0);
  EXPECT_NE(ReadText("out.txt").find("Usage: zelvane-kit bench"), std::string::npos);
  for (const char* bad : {"--runs 0", "--runs x", "--runs", "--bogus", "1"})
    EXPECT_EQ(Run(bad), 2) << bad;

  // A show that fails is reported as the trace reports it, and no times are printed.
  fs::remove("kreis.frm");
  EXPECT_EQ(Run("--runs 1"), 1);
  EXPECT_EQ(ReadText("out.txt"), "");
  EXPECT_NE(ReadText("err.txt").find("Datei nicht gefunden."), std::string::npos);
}
