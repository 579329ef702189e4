// Tile sheets: every header and pixel layout the reader takes, and files that must not hurt it.
#include "image/surface.h"
#include "runtime/runtime.h"
#include "tests/bitmap_files.h"
#include "tests/fixtures.h"

namespace {

class Bitmaps : public ScratchFolder {
 protected:
  // Loads the bytes as a sheet; returns the raised error's class and message, or "".
  std::string Load(const Bytes& bytes) {
    Write("sheet.bmp", bytes);
    sheet = Surface{};
    try {
      LoadBitmapFile(sheet, "sheet.bmp");
      return "";
    } catch (const RuntimeError& e) {
      return std::string(e.className) + ": " + e.message;
    }
  }
  std::vector<uint32_t> Row(int row, int columns) const {
    std::vector<uint32_t> values;
    for (int c = 0; c < columns; ++c) values.push_back(ReadPixel(sheet, row, c));
    return values;
  }
  Surface sheet;
};

using Values = std::vector<uint32_t>;

}  // namespace

TEST_F(Bitmaps, EightBitRowsAreStoredBottomUp) {
  // 3 x 2 pixels; rows padded to 4 bytes; the first stored row is the bottom one.
  ASSERT_EQ(Load(InfoBitmap(3, 2, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0})), "");
  EXPECT_EQ(sheet.width, 3);
  EXPECT_EQ(sheet.height, 2);
  EXPECT_EQ(sheet.bitsPerPixel, 8);
  EXPECT_EQ(Row(0, 3), (Values{4, 5, 6}));
  EXPECT_EQ(Row(1, 3), (Values{1, 2, 3}));
  EXPECT_EQ(sheet.palette[7 * 4 + 1], 7) << "the file's palette comes along";
}

TEST_F(Bitmaps, NegativeHeightIsStoredTopDown) {
  ASSERT_EQ(Load(InfoBitmap(3, -2, 8, 0, {1, 2, 3, 0, 4, 5, 6, 0})), "");
  EXPECT_EQ(sheet.height, 2);
  EXPECT_EQ(Row(0, 3), (Values{1, 2, 3}));
}

TEST_F(Bitmaps, CoreHeaderHasShortFieldsAndThreeBytePalette) {
  Bytes b = CoreBitmap(2, 2, 8);
  b[26 + 3 * 5 + 2] = 77;  // red of entry 5
  for (uint8_t v : {9, 8, 0, 0, 7, 6, 0, 0}) b.push_back(v);
  ASSERT_EQ(Load(b), "");
  EXPECT_EQ(Row(0, 2), (Values{7, 6}));
  EXPECT_EQ(Row(1, 2), (Values{9, 8}));
  EXPECT_EQ(sheet.palette[5 * 4 + 2], 77);
}

TEST_F(Bitmaps, OneAndFourBitPixelsReadByNibbleAndBit) {
  ASSERT_EQ(Load(InfoBitmap(4, 1, 4, 0, {0xAB, 0xCD, 0, 0})), "");
  EXPECT_EQ(Row(0, 5), (Values{0xA, 0xB, 0xC, 0xD, 0}));
  ASSERT_EQ(Load(InfoBitmap(10, 1, 1, 0, {0b10110000, 0b01000000, 0, 0})), "");
  EXPECT_EQ(Row(0, 10), (Values{1, 0, 1, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(Bitmaps, RunLengthsDecode) {
  // RLE8: a run, an absolute run (padded to even), end of line, a delta, end of picture.
  const Bytes rle8 = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 1, 9, 0, 1};
  ASSERT_EQ(Load(InfoBitmap(6, 3, 8, 1, rle8)), "");
  EXPECT_EQ(Row(2, 6), (Values{7, 7, 7, 1, 2, 3}));
  EXPECT_EQ(Row(1, 6), (Values{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Row(0, 6), (Values{0, 9, 0, 0, 0, 0}));
  // RLE4: a run alternates its two nibbles; an absolute run of 3 takes 2 bytes.
  const Bytes rle4 = {5, 0x12, 0, 3, 0x34, 0x50, 0, 1};
  ASSERT_EQ(Load(InfoBitmap(8, 1, 4, 2, rle4)), "");
  EXPECT_EQ(Row(0, 8), (Values{1, 2, 1, 2, 1, 3, 4, 5}));
}

TEST_F(Bitmaps, RunLengthsThatLeaveThePictureAreClipped) {
  // A run far past the row end, a line end, another long run, then a delta out of the picture.
  const Bytes wild = {255, 5, 0, 0, 200, 6, 0, 2, 0, 200, 9, 9};
  ASSERT_EQ(Load(InfoBitmap(4, 2, 8, 1, wild)), "");
  EXPECT_EQ(Row(1, 4), (Values{5, 5, 5, 5}));
  EXPECT_EQ(Row(0, 4), (Values{6, 6, 6, 6}));
  ASSERT_EQ(Load(InfoBitmap(4, 2, 4, 2, {0, 9, 0x77})), "");  // absolute run past the data
  EXPECT_EQ(Row(1, 2), (Values{7, 7}));
}

TEST_F(Bitmaps, OtherDepthsLoadButReadAsZero) {
  for (int bits : {0, 2, 7, 16, 24, 32, 64}) {
    const Bytes data(static_cast<size_t>(PaddedRowBytes(2, bits) * 2), 0xFF);
    ASSERT_EQ(Load(InfoBitmap(2, 2, bits, 0, data)), "") << bits;
    EXPECT_EQ(sheet.bitsPerPixel, bits);
    EXPECT_EQ(Row(0, 2), (Values{0, 0})) << bits;
  }
}

TEST_F(Bitmaps, ReadsOutsideTheSheetGiveZero) {
  ASSERT_EQ(Load(InfoBitmap(1, 1, 8, 0, {200, 0, 0, 0})), "");
  EXPECT_EQ(ReadPixel(sheet, 0, 0), 200u);
  for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {-1, 0}, {0, -1}, {31, 15}})
    EXPECT_EQ(ReadPixel(sheet, r, c), 0u);
  ASSERT_EQ(Load(InfoBitmap(0, 5, 8, 0, {})), "");
  EXPECT_EQ(ReadPixel(sheet, 0, 0), 0u);
  ASSERT_EQ(Load(InfoBitmap(-3, 5, 8, 0, {})), "");
  EXPECT_TRUE(sheet.pixels.empty());
}

TEST_F(Bitmaps, NotABitmapLoadsNothing) {
  ASSERT_EQ(Load({'G', 'I', 'F', '8', '9', 'a'}), "");
  EXPECT_EQ(sheet.bitsPerPixel, 0);
  EXPECT_TRUE(sheet.pixels.empty());
}

TEST_F(Bitmaps, FailuresGiveTheRuntimeTexts) {
  const std::string readError = "EReadError: Stream-Read-Fehler";
  EXPECT_EQ(Load({}), readError);
  EXPECT_EQ(Load({'B'}), readError);
  EXPECT_EQ(Load(InfoBitmap(4, 4, 8, 0, Bytes(15, 1))), readError) << "rows end early";
  Bytes pastEnd = InfoBitmap(4, 1, 8, 0, {1, 2, 3, 4});
  Put32(pastEnd, 10, 1u << 31);
  EXPECT_EQ(Load(pastEnd), readError) << "data offset past the end";
  // A few bytes that claim a huge picture spend no memory on it.
  EXPECT_EQ(Load(InfoBitmap(1 << 30, 1 << 30, 8, 0, {})), readError);
  EXPECT_EQ(Load(InfoBitmap(1 << 30, 1 << 30, 8, 1, {0, 1})),
            "EOutOfMemory: Zu wenig Arbeitsspeicher");
  sheet = Surface{};
  try {
    LoadBitmapFile(sheet, "absent.bmp");
    ADD_FAILURE();
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.className, "EFOpenError");
    EXPECT_EQ(e.message, "Datei absent.bmp kann nicht geöffnet werden");
  }
}

TEST_F(Bitmaps, ShortHeadersLoadWhatIsThere) {
  // Only "BM": every header field reads as 0, so the sheet has no pixels.
  EXPECT_EQ(Load({'B', 'M'}), "");
  EXPECT_TRUE(sheet.pixels.empty());
}
