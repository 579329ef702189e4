// The kit's picture files: what it writes reads back, and a failed write leaves nothing behind.
#include <filesystem>

#include "pictures/pictures.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

using PictureFiles = ScratchFolder;

TEST_F(PictureFiles, PngRoundTripsExactly) {
  // Five by three pixels of three bytes make 45. Unequal sides show a swapped width and height,
  // and as 37 is odd all 45 values differ, so a misplaced byte shows too.
  std::vector<uint8_t> rgb(5 * 3 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37);
  std::string error;
  ASSERT_TRUE(WritePng("p.png", rgb.data(), 5, 3, error)) << error;
  std::vector<uint8_t> back;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPicture("p.png", back, width, height, error)) << error;
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(back, rgb);
  EXPECT_FALSE(fs::exists("p.png.part"));
}

TEST_F(PictureFiles, FailedWritesLeaveNoFile) {
  std::string error;
  const uint8_t rgb[3] = {1, 2, 3};
  // The folder does not exist, so the write cannot begin; the error must name the path as the
  // caller gave it.
  EXPECT_FALSE(WritePng("missing/p.png", rgb, 1, 1, error));
  EXPECT_NE(error.find("missing/p.png"), std::string::npos) << error;
  fs::create_directory("taken.png");  // a folder where the file should go
  EXPECT_FALSE(WritePng("taken.png", rgb, 1, 1, error));
  // The target itself still exists as a folder, so only the temporary name beside it can show a
  // leftover.
  EXPECT_FALSE(fs::exists("taken.png.part"));
}

TEST_F(PictureFiles, UnreadablePicturesSayWhy) {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  EXPECT_FALSE(ReadPicture("nothing.png", rgb, width, height, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // This file opens and holds five bytes, so the message must blame its content, unlike that for
  // the absent file above.
  Write("text.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_FALSE(ReadPicture("text.png", rgb, width, height, error));
  EXPECT_NE(error.find("not a picture"), std::string::npos) << error;
}
