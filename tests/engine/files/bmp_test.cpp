/*
 * Tests bitmap loading and texture pixel conversion. ConvertTexturePixels, TBMP::Halve and
 * CheckShrinkFactor get hand-built buffers. The file routines read bitmaps that helpers write into
 * a fresh temporary folder, with debugger output captured so each test can check its warnings
 * exactly. A load calls GetInfoOfFile for the header and sides, then ReadPixels into the caller's
 * buffer, either by reopening the file by name or through a TBMPFile handle filled by the header
 * read. One test checks that both ways give identical results, archive entries included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/files/bmp.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"
#include "tests/support/gfx_test_files.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_files_bmp_test {

using gfx_test::Bgr;
using gfx_test::BmpBytes;
using gfx_test::Pixels;
using testing_support::FatalError;
using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

namespace {


class BmpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("bmp");
    // Routes debugger output into testing_support::Warnings so the tests can inspect it; TearDown
    // detaches the sink again.
    testing_support::CaptureDebugger();
  }
  void TearDown() override { platform::SetDebuggerSink(nullptr); }
  std::string folder_;
};

// ---- Pixel states ----

struct PixelCase {
  const char* what;
  uint8_t state;
  Bgr in;
  std::vector<uint8_t> pixel;  // R, G, B (and A)
  int32_t word;                // -1: no word for this state
};

TEST(TexturePixels, EachStateConvertsByItsRule) {
  // Worked state-0 row: red 8, green 16 and blue 24 keep their top five bits as 1, 2 and 3.
  // Green's 2 is shifted into six bits as 4, so the word is 1<<11 | 4<<5 | 3 = 0x0883.
  const PixelCase cases[] = {
      {"state 0 white", 0, {255, 255, 255}, {255, 255, 255}, 0xFFDF},
      {"state 0 red", 0, {0, 0, 255}, {255, 0, 0}, 0xF800},
      {"state 0 green keeps five bits, shifted into six", 0, {0, 255, 0}, {0, 255, 0}, 0x07C0},
      {"state 0 low bits dropped", 0, {24, 16, 8}, {8, 16, 24}, 0x0883},
      {"state 1 magenta becomes transparent grey", 1, {255, 0, 255}, {100, 100, 100, 0}, 0x318C},
      {"state 1 white", 1, {255, 255, 255}, {255, 255, 255, 255}, 0xFFFF},
      {"state 1 nearly magenta stays opaque", 1, {255, 0, 254}, {254, 0, 255, 255}, 0xFC1F},
      {"state 1 black", 1, {0, 0, 0}, {0, 0, 0, 255}, 0x8000},
      {"state 2 alpha from red", 2, {20, 10, 200}, {0, 0, 0, 200}, -1},
      {"state 2 black is transparent", 2, {0, 0, 0}, {0, 0, 0, 0}, -1},
      {"state 2 no red but green", 2, {0, 1, 0}, {0, 0, 0, 5}, -1},
      {"state 2 no red but blue", 2, {7, 0, 0}, {0, 0, 0, 5}, -1},
      {"state 3 red byte spans two channels", 3, {0, 0, 255}, {252, 12, 0, 0}, -1},
      {"state 3 all bits set", 3, {255, 255, 255}, {252, 252, 252, 252}, -1},
      {"state 3 alpha in the blue byte", 3, {0xFC, 0, 0}, {0, 0, 0, 252}, -1},
  };
  for (const PixelCase& c : cases) {
    // Cases list colours as Bgr, blue first, matching the file's byte order; the expected pixels
    // are listed red first.
    uint8_t bgr[3] = {c.in.b, c.in.g, c.in.r};
    uint8_t pixel[4] = {};
    uint16_t word = 0;
    // The word pointer is passed only for states that have a expected word, otherwise nullptr.
    ConvertTexturePixels(c.state, bgr, 1, pixel, c.word >= 0 ? &word : nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + c.pixel.size()), c.pixel) << c.what;
    if (c.word >= 0) {
      EXPECT_EQ(word, c.word) << c.what;
    }
  }
}

TEST(TexturePixels, AlphaFromRedLooksOnlyAtItsOwnPixel) {
  // A black pixel followed by a blue one: the byte after the first pixel is not its own.
  const uint8_t bgr[6] = {0, 0, 0, 255, 0, 0};
  uint8_t pixels[8] = {};
  // Two pixels in one call. The byte after the black pixel is the blue pixel's 255, so the first
  // alpha stays 0 only if each pixel's alpha comes from its own three bytes.
  ConvertTexturePixels(2, bgr, 2, pixels, nullptr);
  EXPECT_EQ(pixels[3], 0);
  EXPECT_EQ(pixels[7], 5);
}

// ---- Halving ----

struct HalveCase {
  const char* what;
  bool colourKey;
  Bgr block[4];  // the 2 x 2 block at the first two rows and columns
  Bgr expected;
};

TEST(BmpHalving, TwoByTwoBlocksAverageOrKeepTheColourKey) {
  // Magenta, the colour key.
  const Bgr m = {255, 0, 255};
  const HalveCase cases[] = {
      {"plain average truncates", false, {{10, 20, 30}, {11, 21, 31}, {12, 22, 32}, {14, 24, 34}}, {11, 21, 31}},
      {"without the key magenta is averaged", false, {m, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {63, 0, 63}},
      {"one magenta is left out", true, {m, {30, 60, 90}, {31, 61, 91}, {33, 63, 93}}, {31, 61, 91}},
      {"two magenta give magenta", true, {m, {30, 60, 90}, m, {33, 63, 93}}, m},
      {"three magenta give magenta", true, {m, m, {1, 2, 3}, m}, m},
      {"four magenta give magenta", true, {m, m, m, m}, m},
      {"no magenta averages all four", true, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {4, 4, 4}}, {1, 1, 1}},
  };
  for (const HalveCase& c : cases) {
    TBMP bmp;
    bmp.Width = 8;
    bmp.Height = 8;
    // Every byte outside the 2 x 2 block is 77, so only the block feeds the first output pixel.
    std::vector<uint8_t> buf(8 * 8 * 3, 77);
    const int index[4] = {0, 1, 8, 9};  // (row 0, col 0), (0, 1), (1, 0), (1, 1)
    for (int k = 0; k < 4; ++k) std::memcpy(&buf[index[k] * 3], &c.block[k], 3);
    // One halving step. Worked rows: (10 + 11 + 12 + 14) / 4 = 47 / 4, truncated to 11. Unkeyed
    // magenta gives 255 / 4 = 63. With the key, one magenta among three averages only the others:
    // (30 + 31 + 33) / 3 = 31.
    bmp.Halve(buf.data(), buf.size(), 1, c.colourKey);
    EXPECT_EQ(bmp.Width, 4) << c.what;
    EXPECT_EQ(bmp.Height, 4) << c.what;
    EXPECT_EQ(buf[0], c.expected.b) << c.what;
    EXPECT_EQ(buf[1], c.expected.g) << c.what;
    EXPECT_EQ(buf[2], c.expected.r) << c.what;
  }
}

TEST(BmpHalving, PacksTheHalfImageInRowOrderOverRepeatedSteps) {
  // Every source byte tells its place; after two halvings each output pixel is the mean of a
  // 4 x 4 source block, found at row r, column c of the quarter-size image.
  TBMP bmp;
  bmp.Width = 16;
  bmp.Height = 16;
  std::vector<uint8_t> buf(16 * 16 * 3);
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      // Blue holds 8 times the column and green 16 times the row, so each mean shows which source
      // block fed the output pixel.
      buf[(row * 16 + col) * 3] = static_cast<uint8_t>(col * 8);
      buf[(row * 16 + col) * 3 + 1] = static_cast<uint8_t>(row * 16);
      buf[(row * 16 + col) * 3 + 2] = static_cast<uint8_t>(row * 16 + col);
    }
  bmp.Halve(buf.data(), buf.size(), 2, false);
  ASSERT_EQ(bmp.Width, 4);
  ASSERT_EQ(bmp.Height, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Means of 4 consecutive values starting at 4c (columns) and 4r (rows), truncated twice.
      const int colMean = ((8 * (4 * c) + 8 * (4 * c + 1)) / 2 + (8 * (4 * c + 2) + 8 * (4 * c + 3)) / 2) / 2;
      // Example for c = 1: columns 4 to 7 give 32, 40, 48 and 56. The pairwise means are 36 and
      // 52, and their mean is 44.
      const int rowMean = ((16 * (4 * r) + 16 * (4 * r + 1)) / 2 + (16 * (4 * r + 2) + 16 * (4 * r + 3)) / 2) / 2;
      EXPECT_EQ(buf[(r * 4 + c) * 3], colMean) << r << "," << c;
      EXPECT_EQ(buf[(r * 4 + c) * 3 + 1], rowMean) << r << "," << c;
    }
}

TEST(BmpHalving, BufferSmallerThanTheBitmapIsLeftAlone) {
  TBMP bmp;
  bmp.Width = 8;
  bmp.Height = 8;
  std::vector<uint8_t> buf(8 * 4 * 3, 9);
  // An 8 x 8 bitmap needs 192 bytes; given 96, Halve must leave both the sides and every byte
  // unchanged.
  bmp.Halve(buf.data(), buf.size(), 1, false);
  EXPECT_EQ(bmp.Width, 8);
  EXPECT_EQ(buf, std::vector<uint8_t>(8 * 4 * 3, 9));
}

// ---- Shrink rules ----

TEST_F(BmpFiles, ShrinkFactorIsLoweredUntilBothSidesStayAtLeastFour) {
  struct Case {
    int32_t width, height;
    uint8_t shrink;
    uint8_t checked;
    size_t warnings;
  };
  // Worked rows: 8 x 8 at factor 2 would be 2 x 2, so the factor drops once to 1, giving 4 x 4 and
  // one warning. 2048 x 2048 at 255 drops to 9, where 2048 >> 9 = 4, with one warning per step:
  // 246 in all.
  const Case cases[] = {
      {256, 128, 2, 2, 0}, {8, 8, 2, 1, 1}, {2048, 4, 3, 0, 3}, {4, 4, 0, 0, 0}, {2048, 2048, 255, 9, 246},
  };
  for (const Case& c : cases) {
    testing_support::Warnings().clear();
    TBMP bmp;
    bmp.Width = c.width;
    bmp.Height = c.height;
    bmp.Name = "gfx\\X.BMP";
    EXPECT_EQ(bmp.CheckShrinkFactor(c.shrink), c.checked) << c.width << "x" << c.height;
    ASSERT_EQ(testing_support::Warnings().size(), c.warnings) << c.width << "x" << c.height;
    for (const std::string& w : testing_support::Warnings())
      EXPECT_EQ(w, "INFO: TBMP: CheckShrinkFactor: The Bitmap will be to small!gfx\\X.BMP");
    // ShrunkWidth and ShrunkHeight apply the lowered factor, not the one passed in.
    EXPECT_EQ(bmp.ShrunkWidth(c.shrink), c.width >> c.checked);
    EXPECT_EQ(bmp.ShrunkHeight(c.shrink), c.height >> c.checked);
  }
}

TEST_F(BmpFiles, SideBelowFourIsFatalWhateverTheShrink) {
  for (int32_t side : {1, 2}) {
    TBMP bmp;
    bmp.Width = side;
    bmp.Height = 16;
    // The fatal stop reaches the test as a FatalError exception, so arriving at ADD_FAILURE means
    // no stop happened.
    try {
      bmp.CheckShrinkFactor(0);
      ADD_FAILURE() << "no fatal stop for side " << side;
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "FATAL ERROR: ERROR: TBMP: CheckShrinkFactor: The Bitmap is to small! PROGRAM TERMINATES!");
    }
  }
}

// ---- Header ----

TEST_F(BmpFiles, RefusedHeadersAreWarnedAndReadAsFourByFour) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each refused header still lets GetInfoOfFile return true, with the sides forced to 4 x 4 and
  // an error line naming the path as the first warning.
  const Case cases[] = {
      {"4096 wide", BmpBytes(4096, 4, 24, "")},
      {"300 wide", BmpBytes(300, 4, 24, "")},
      {"8 bits a pixel", BmpBytes(8, 8, 8, "")},
      {"top-down (negative height)", BmpBytes(8, -8, 24, "")},
      {"zero width", BmpBytes(0, 8, 24, "")},
      {"file shorter than its headers", std::string("BM\x10\x00", 4)},
  };
  for (const Case& c : cases) {
    testing_support::Warnings().clear();
    const std::string path = folder_ + "bad.bmp";
    WriteFileBytes(path, c.bytes);
    TBMP bmp;
    ASSERT_TRUE(bmp.GetInfoOfFile(path)) << c.what;
    EXPECT_EQ(bmp.Width, 4) << c.what;
    EXPECT_EQ(bmp.Height, 4) << c.what;
    EXPECT_EQ(bmp.Name, path);
    ASSERT_FALSE(testing_support::Warnings().empty()) << c.what;
    EXPECT_EQ(testing_support::Warnings()[0],
              "ERROR: TBMP: GetInfoOfFile: The Bitmap is to big, have wrong size or have not 24 Bit: " + path)
        << c.what;
  }
}

TEST_F(BmpFiles, GoodHeaderGivesItsSidesAndMissingFileGivesFalse) {
  WriteFileBytes(folder_ + "long.bmp", BmpBytes(2048, 4, 24, ""));
  TBMP bmp;
  ASSERT_TRUE(bmp.GetInfoOfFile(folder_ + "long.bmp"));
  EXPECT_EQ(bmp.Width, 2048);
  EXPECT_EQ(bmp.Height, 4);
  EXPECT_TRUE(testing_support::Warnings().empty());
  TBMP none;
  // A missing file returns false and, unlike a bad header, logs nothing.
  EXPECT_FALSE(none.GetInfoOfFile(folder_ + "none.bmp"));
  EXPECT_TRUE(testing_support::Warnings().empty());
}

// ---- Pixels ----

TEST_F(BmpFiles, PixelsStartAtOffset54WhateverTheHeaderSays) {
  const std::string pixels = Pixels(4, 4, [](int32_t x, int32_t row) {
    return Bgr{static_cast<uint8_t>(x), static_cast<uint8_t>(row), 200};
  });
  // The extra 1000 makes the header disagree about where pixels start; ReadPixels still returns
  // the bytes from 54 on.
  WriteFileBytes(folder_ + "p.bmp", BmpBytes(4, 4, 24, pixels, 1000));
  TBMP bmp;
  ASSERT_TRUE(bmp.GetInfoOfFile(folder_ + "p.bmp"));
  // 4 x 4 pixels at 3 bytes each is 48 bytes; rows of 12 bytes need no padding to a multiple of
  // four.
  std::vector<uint8_t> buf(48);
  ASSERT_TRUE(bmp.ReadPixels(folder_ + "p.bmp", buf.data(), buf.size()));
  EXPECT_EQ(std::string(buf.begin(), buf.end()), pixels);
  EXPECT_TRUE(testing_support::Warnings().empty());
}

TEST_F(BmpFiles, ShortFileIsFilledWithBlackAndWarned) {
  // Only 30 of the 48 pixel bytes are present. The buffer, prefilled with 0xEE, must get those 30
  // and then 18 zero bytes, with one warning.
  WriteFileBytes(folder_ + "short.bmp", BmpBytes(4, 4, 24, std::string(30, '\x55')));
  TBMP bmp;
  ASSERT_TRUE(bmp.GetInfoOfFile(folder_ + "short.bmp"));
  std::vector<uint8_t> buf(48, 0xEE);
  ASSERT_TRUE(bmp.ReadPixels(folder_ + "short.bmp", buf.data(), buf.size()));
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 30), std::vector<uint8_t>(30, 0x55));
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 30, buf.end()), std::vector<uint8_t>(18, 0));
  ASSERT_EQ(testing_support::Warnings().size(), 1u);
  EXPECT_EQ(testing_support::Warnings()[0],
            "WARNING: TBMP: ReadPixels: The Bitmap file is too short, missing pixels are black: " + folder_ + "short.bmp");
}

TEST_F(BmpFiles, ReadPixelsNeverWritesPastItsBufferAndMissingFileGivesFalse) {
  WriteFileBytes(folder_ + "p.bmp", gfx_test::SolidBmp(8, 8, {1, 2, 3}));
  TBMP bmp;
  ASSERT_TRUE(bmp.GetInfoOfFile(folder_ + "p.bmp"));
  std::vector<uint8_t> small(10);
  // Ten bytes hold three pixels and the first byte of a fourth. small[9] is that fourth pixel's
  // blue byte, 1 in the solid colour, and the buffer's end bounds the read.
  ASSERT_TRUE(bmp.ReadPixels(folder_ + "p.bmp", small.data(), small.size()));
  EXPECT_EQ(small[9], 1);
  EXPECT_FALSE(bmp.ReadPixels(folder_ + "gone.bmp", small.data(), small.size()));
}

// A bitmap whose path passes 255 characters (a deep base folder) is read whole by every routine:
// its header, its size, its pixels through one handle and through a fresh open. A warning about
// such a file names its whole path.
TEST_F(BmpFiles, ABitmapUnderALongPathIsReadWhole) {
  const std::string pixels = Pixels(4, 4, [](int32_t x, int32_t row) {
    return Bgr{static_cast<uint8_t>(x), static_cast<uint8_t>(row), 90};
  });
  for (const size_t length : {size_t{254}, size_t{255}, size_t{256}, size_t{300}}) {
    SCOPED_TRACE(length);
    // The folder path is length - 6 characters, and "p.bmp" adds five, so the whole path is length
    // - 1. The four lengths straddle 255.
    const std::string path = testing_support::MakeDeepFolder(length - 6) + "p.bmp";
    ASSERT_EQ(path.size(), length - 1);
    WriteFileBytes(path, BmpBytes(4, 4, 24, pixels));
    TBMP bmp;
    // Every entry point is called on the same deep path: header, pixel check, handle-filling info
    // read and both pixel reads.
    ASSERT_TRUE(bmp.ReadHeader(path));
    EXPECT_EQ(bmp.Type, kBmpType);
    EXPECT_EQ(bmp.Width, 4);
    EXPECT_TRUE(bmp.PixelsInFile(path));
    TBMPFile file;
    ASSERT_TRUE(bmp.GetInfoOfFile(path, file));
    std::vector<uint8_t> once(48), fresh(48);
    ASSERT_TRUE(bmp.ReadPixels(file, path, once.data(), once.size()));
    ASSERT_TRUE(bmp.ReadPixels(path, fresh.data(), fresh.size()));
    EXPECT_EQ(std::string(once.begin(), once.end()), pixels);
    EXPECT_EQ(fresh, once);
    EXPECT_TRUE(testing_support::Warnings().empty());

    // Rewritten with 8 bits a pixel, the header is refused, and the single warning must carry the
    // whole long path.
    WriteFileBytes(path, BmpBytes(4, 4, 8, pixels));
    ASSERT_TRUE(bmp.GetInfoOfFile(path));
    EXPECT_EQ(testing_support::Warnings(), std::vector<std::string>{BitmapOutsideFormatWarning(path)});
    testing_support::Warnings().clear();
  }
}

// What one read of a bitmap gives: the header's fields, the pixel bytes (the buffer is filled with
// 0xEE first) and the warnings, in order.
struct BmpRead {
  bool info = false, pixels = false;
  int32_t width = 0, height = 0;
  uint16_t type = 0;
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<std::string> warnings;
  // The defaulted equality compares every field, so one differing warning or byte fails the
  // comparison.
  bool operator==(const BmpRead&) const = default;
};

// The texture load's read through one handle gives what the read that opens the file twice gives:
// files of every length around the headers and the handle's own buffer, a bad header, a name
// that is no file, and an entry of an archive.
TEST_F(BmpFiles, OneHandleReadsWhatTwoOpensRead) {
  struct Case {
    const char* what;
    std::string bytes;  // the file's bytes
    size_t room;        // the pixel buffer's size
  };
  const auto ramp = [](int32_t side) {
    return Pixels(side, side, [](int32_t x, int32_t row) {
      return Bgr{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(row * 3), static_cast<uint8_t>(x + row)};
    });
  };
  const Case cases[] = {
      {"4 x 4", BmpBytes(4, 4, 24, ramp(4)), 48},
      {"16 x 16, within the handle's buffer", BmpBytes(16, 16, 24, ramp(16)), 768},
      {"64 x 64, past the handle's buffer", BmpBytes(64, 64, 24, ramp(64)), 64 * 64 * 3},
      {"pixel buffer smaller than the bitmap", BmpBytes(64, 64, 24, ramp(64)), 1000},
      {"short of pixels", BmpBytes(32, 32, 24, ramp(32).substr(0, 2000)), 32 * 32 * 3},
      {"headers only", BmpBytes(8, 8, 24, ""), 192},
      {"shorter than its headers", std::string("BM\x10\x00\x00", 5), 48},
      {"empty file", std::string(), 48},
      {"8 bits a pixel, taken as 4 x 4", BmpBytes(8, 8, 8, std::string(64, '\x33')), 48},
  };
  // oneHandle picks the load path: the handle-filling GetInfoOfFile with ReadPixels on that
  // handle, or the by-name pair that opens the file again.
  const auto read = [&](const std::string& path, size_t room, bool oneHandle) {
    testing_support::Warnings().clear();
    BmpRead r;
    TBMP bmp;
    r.bytes.assign(room, 0xEE);
    if (oneHandle) {
      TBMPFile file;
      r.info = bmp.GetInfoOfFile(path, file);
      r.pixels = bmp.ReadPixels(file, path, r.bytes.data(), r.bytes.size());
    } else {
      r.info = bmp.GetInfoOfFile(path);
      r.pixels = bmp.ReadPixels(path, r.bytes.data(), r.bytes.size());
    }
    r.width = bmp.Width;
    r.height = bmp.Height;
    r.type = bmp.Type;
    r.name = bmp.Name;
    r.warnings = testing_support::Warnings();
    return r;
  };
  for (const Case& c : cases) {
    const std::string path = folder_ + "one.bmp";
    WriteFileBytes(path, c.bytes);
    const BmpRead twice = read(path, c.room, false);
    // The by-name read must report success for every case, bad and empty files included, before it
    // serves as the reference.
    EXPECT_TRUE(twice.info && twice.pixels) << c.what;
    EXPECT_EQ(read(path, c.room, true), twice) << c.what;
  }
  // No file: both say so and touch nothing.
  const BmpRead none = read(folder_ + "none.bmp", 48, true);
  EXPECT_FALSE(none.info || none.pixels);
  EXPECT_EQ(none, read(folder_ + "none.bmp", 48, false));

  // A handle left by another file's headers reads the pixels of the file it is asked for.
  WriteFileBytes(folder_ + "a.bmp", BmpBytes(4, 4, 24, ramp(4)));
  WriteFileBytes(folder_ + "b.bmp", BmpBytes(4, 4, 24, std::string(48, '\x42')));
  TBMP bmp;
  TBMPFile file;
  ASSERT_TRUE(bmp.GetInfoOfFile(folder_ + "a.bmp", file));
  std::vector<uint8_t> got(48);
  // The handle was filled from a.bmp but the path names b.bmp, and b's 0x42 bytes must come back.
  ASSERT_TRUE(bmp.ReadPixels(file, folder_ + "b.bmp", got.data(), got.size()));
  EXPECT_EQ(got, std::vector<uint8_t>(48, 0x42));

  // An archive entry (not on disk), whole and cut short.
  const std::string entry = BmpBytes(8, 8, 24, ramp(8));
  for (const uint32_t size : {static_cast<uint32_t>(entry.size()), 100u}) {
    // The entry is scrambled with key 0 and stored after a four-byte prefix, matching offset 4
    // given to xOpenArchive. The second pass keeps only 100 bytes, 46 of them pixel bytes.
    std::string scrambled = entry.substr(0, size);
    xScramble(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 0);
    WriteFileBytes(folder_ + "data.arc", "PAD!" + scrambled);
    ASSERT_TRUE(xOpenArchive(folder_ + "data.arc", {{"ARCHIVED\\ENTRY.BMP", size, 4}}));
    // The entry is registered in upper case but looked up in lower case. Its pixels start at byte
    // 54, so the first byte read must equal entry[54].
    const BmpRead twice = read("archived\\entry.bmp", 192, false);
    EXPECT_TRUE(twice.info && twice.pixels) << size;
    EXPECT_EQ(twice.bytes[0], entry[54]) << size;
    EXPECT_EQ(read("archived\\entry.bmp", 192, true), twice) << size;
    // The archive is closed before the next pass, which opens it again with the shorter entry.
    xCloseArchive();
  }
}

}  // namespace

}  // namespace test_engine_files_bmp_test
