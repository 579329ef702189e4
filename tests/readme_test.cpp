// The README's troubleshooting table gives every German text the show's report can end with.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "tests/fixtures.h"

namespace {

std::string MessageOf(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const RuntimeError& error) {
    return error.message;
  }
  return "";
}

}  // namespace

TEST(Readme, TroubleshootingGivesEveryReportText) {
  const std::string readme = ReadText(std::string(ZELVANE_ASSETS) + "/../README.md");
  ASSERT_NE(readme.find("## Troubleshooting"), std::string::npos);
  const std::string table = readme.substr(readme.find("## Troubleshooting"));
  struct Case {
    std::string message, row;  // the show's text, and how the table writes it
  };
  std::vector<Case> cases;
  // The I/O error codes a file can meet, and one the runtime has no text of its own for.
  for (int code : {2, 3, 4, 5, 100}) cases.push_back({InOutErrorText(code), InOutErrorText(code)});
  cases.push_back({InOutErrorText(32), "E/A-Fehler N"});
  cases.push_back({MessageOf([] { RaiseFileOpenError("01.bmp"); }), ""});
  cases.push_back({MessageOf([] { RaiseReadError(); }), ""});
  cases.push_back({MessageOf([] { RaiseOutOfMemory(); }), ""});
  cases.push_back({OutOfMemoryError().message, ""});
  for (Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_FALSE(c.message.empty());
    if (c.row.empty()) c.row = c.message;
    EXPECT_NE(table.find("| `" + c.row + ".` |"), std::string::npos);
  }
  EXPECT_NE(table.find("Anwendungsfehler"), std::string::npos);
  EXPECT_NE(table.find("`Exception CLASS in Modul PROGRAM bei ADDRESS.`"), std::string::npos);
}
