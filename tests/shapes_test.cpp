// Shape files as the show reads them, and the flight step.
#include "shapes/shapes.h"

#include <sys/stat.h>

#include <filesystem>

#include "runtime/runtime.h"
#include "tests/fixtures.h"

namespace {

// One PointSet lives through a whole test, so a second Load works on whatever the first one left
// in the slots.
class ShapeFiles : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    // 99 is neither of the depths the tests expect from a load (30 or 31), so a slot that
    // LoadShape skipped shows up in the checks on z.
    for (auto& p : set.points) p = ShapePoint{99, 99, 99};
  }
  // Loads and returns the raised error's code text, or "" when the load went through.
  std::string Load(const char* name) {
    try {
      LoadShape(set, name);
      return "";
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.className, "EInOutError");
      return e.message;
    }
  }
  PointSet set;
};

// Both bytes count up from their start and wrap at 256: with b1 = 100, record 155 holds 255 and
// record 156 holds 0.
Bytes Records(int n, uint8_t b1 = 100, uint8_t b2 = 200) {
  Bytes bytes;
  for (int i = 0; i < n; ++i) {
    bytes.push_back(static_cast<uint8_t>(b1 + i));
    bytes.push_back(static_cast<uint8_t>(b2 + i));
  }
  return bytes;
}

}  // namespace

TEST_F(ShapeFiles, OneRecordFillsEverySlot) {
  Write("one.frm", {128, 128});
  ASSERT_EQ(Load("one.frm"), "");
  EXPECT_EQ(set[0].z, 30);
  for (int i = 0; i < PointCapacity; ++i) {
    EXPECT_EQ(set[i].x, 0);
    EXPECT_EQ(set[i].y, 0);
    if (i > 0) {
      ASSERT_EQ(set[i].z, 31) << i;
    }
  }
}

TEST_F(ShapeFiles, ShortFilesRepeatCyclicallyOneStepFurther) {
  Write("three.frm", Records(3));
  ASSERT_EQ(Load("three.frm"), "");
  // Slot 4 repeats record 1, bytes 101 and 201: x = 128 - 101 = 27, y = 201 - 128 = 73, and depth
  // 31 because it is a repeat.
  for (int i = 0; i < PointCapacity; ++i) {
    ASSERT_EQ(set[i].x, 128 - (100 + i % 3)) << i;
    ASSERT_EQ(set[i].y, 200 + i % 3 - 128) << i;
    ASSERT_EQ(set[i].z, i < 3 ? 30 : 31) << i;
  }
}

TEST_F(ShapeFiles, FullAndOverlongFilesKeepTheirOwnDepth) {
  // An exact fit, one record too many, and far too many; none of them leaves a slot to be filled
  // by repeating, so depth 31 must not appear.
  for (int records : {4001, 4002, 5000}) {
    Bytes bytes = Records(records);
    if (records == 5000) bytes.push_back(1);  // an odd tail past the last slot is never read
    Write("full.frm", bytes);
    ASSERT_EQ(Load("full.frm"), "") << records;
    for (int i = 0; i < PointCapacity; ++i) {
      ASSERT_EQ(set[i].z, 30) << i;
      // The cast repeats the wrap in Records: for slot 200, 300 becomes 44, so x is 84.
      ASSERT_EQ(set[i].x, 128 - static_cast<uint8_t>(100 + i)) << i;
    }
  }
}

TEST_F(ShapeFiles, ByteExtremesMapAsMirroredX) {
  Write("edges.frm", {0, 0, 255, 255});
  ASSERT_EQ(Load("edges.frm"), "");
  EXPECT_EQ(set[0].x, 128);
  EXPECT_EQ(set[0].y, -128);
  EXPECT_EQ(set[1].x, -127);
  EXPECT_EQ(set[1].y, 127);
}

TEST_F(ShapeFiles, FailuresGiveTheRuntimeTexts) {
  Write("empty.frm", {});
  Write("odd.frm", {1, 2, 3});
  std::filesystem::create_directory("folder.frm");
  struct Case {
    const char* name;
    const char* message;
  };
  // The order counts: odd.frm is the last case that stores a record, and the check of slot 0 after
  // the loop relies on the folder's failure leaving it alone.
  for (const Case c : {Case{"missing.frm", "Datei nicht gefunden"},
                       Case{"nowhere/missing.frm", "Ungültiger Dateiname"},
                       Case{"empty.frm", "Versuch hinter dem Dateiende zu lesen"},
                       Case{"odd.frm", "Versuch hinter dem Dateiende zu lesen"},
                       Case{"folder.frm", "Dateizugriff verweigert"}})
    EXPECT_EQ(Load(c.name), c.message) << c.name;
  // The records before the cut-off byte were already stored.
  EXPECT_EQ(set[0].x, 127);
  EXPECT_EQ(set[0].y, 2 - 128);
}

TEST_F(ShapeFiles, ReadOnlyFilesLoad) {
  Write("locked.frm", {128, 128});
  chmod("locked.frm", 0444);
  EXPECT_EQ(Load("locked.frm"), "");
}

TEST_F(ShapeFiles, UnreadableFilesAreAccessDenied) {
  Write("secret.frm", {128, 128});
  chmod("secret.frm", 0);
  const ModesCount modes;
  EXPECT_EQ(Load("secret.frm"), "Dateizugriff verweigert");
}

TEST(InOutErrors, OtherCodesAreNumbered) {
  // Code 4 has a text of its own; 32 shows the numbered fallback.
  EXPECT_EQ(InOutErrorText(4), "Zu viele geöffnete Dateien");
  EXPECT_EQ(InOutErrorText(32), "E/A-Fehler 32");
}

TEST(Flight, DepthsWalkNearerAndWrap) {
  PointSet set;
  // Each depth drops by one, and a result of 0 or less becomes 255: 2 gives 1, while 1, 0 and -5
  // all give 255.
  const int before[] = {1, 2, 255, 0, -5, -128};
  const int after[] = {255, 1, 254, 255, 255, 255};
  for (auto& p : set.points) p = ShapePoint{3, 4, 100};
  for (int i = 0; i < 6; ++i) set[i].z = before[i];
  AdvanceFlight(set);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set[i].z, after[i]) << before[i];
  // The last slot moves as well, from 100 to 99, and x stays as it was.
  EXPECT_EQ(set[4000].z, 99);
  EXPECT_EQ(set[4000].x, 3);
}
