// The building program's texture table without a GL context: slots by exact name, missing and
// refused files, animation rings, ".ANI" redirection, the transparency of black and magenta and
// the binds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "apps/brumin/fonts.h"
#include "apps/brumin/meshes.h"
#include "apps/brumin/textures.h"
#include "engine/files/bmp.h"
#include "tests/apps/brumin/brumin_fixture.h"
#include "tests/support/record_names.h"
#include "tools/sample_mesh.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_textures_test {

using brumin::LoadMeshTexture;
using brumin::LoadTextureByName;
using brumin::MeshTextureCount;
using brumin::MeshTextureTable;
using brumin_test::CallsOf;
using brumin_test::GlCall;
using brumin_test::Uploads;
using gfx_test::Bgr;

namespace {

class BruminTextures : public brumin_test::BruminBase {};

const brumin::TMeshTexture& Slot(int i) { return MeshTextureTable[i]; }

TEST_F(BruminTextures, SlotsFollowTheExactNameAndAMissingFileCopiesTheSlotBeforeIt) {
  WriteBmp("gfx/a.bmp", 4);
  WriteBmp("gfx_hi/b.bmp", 8);
  WriteBmp("ui/c.bmp", 16);
  WriteBmp("gfx/d.bmp", 4, {0, 0, 255});  // in gfx\ and gfx_hi\: gfx\ comes first
  WriteBmp("gfx_hi/d.bmp", 4, {255, 0, 0});
  struct Step {
    const char* name;
    uint16_t result;
    uint16_t count;  // MeshTextureCount after the request
  };
  const Step steps[] = {
      {"a.bmp", 1, 1},    {"a.bmp", 1, 1},     // the same name, the same slot
      {"A.BMP", 2, 2},                         // another letter case: a slot of its own (same file)
      {"b.bmp", 3, 3},    {"c.bmp", 4, 4},     // found in gfx_hi\ and in ui\  .
      {"gone.bmp", 0, 5},                      // the fifth request is missing: slot 5 is taken
      {"gone.bmp", 0, 5}, {"GONE.BMP", 0, 6},  // missing again: no further slot; another case is a new name
      {"d.bmp", 7, 7},    {"a.bmp", 1, 7},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(LoadTextureByName(s.name, false), s.result) << s.name;
    EXPECT_EQ(MeshTextureCount, s.count) << s.name;
  }
  EXPECT_EQ(Slot(2).FileName.str(), "A.BMP");
  EXPECT_EQ(Slot(3).Width, 8);
  EXPECT_EQ(Slot(4).Width, 16);
  // The missing texture's slot repeats slot 4, its name included.
  EXPECT_EQ(Slot(5).FileName.str(), "c.bmp");
  EXPECT_EQ(Slot(5).Width, 16);
  EXPECT_EQ(Slot(5).FrameNames[0], Slot(4).FrameNames[0]);
  // d.bmp is red in gfx\ and blue in gfx_hi\ .
  ASSERT_EQ(Slot(7).Pixels.size(), 48u);
  EXPECT_EQ(Slot(7).Pixels[0], 255);
  EXPECT_EQ(Slot(7).Pixels[2], 0);
  // Each request of a missing name (each outside a load) is logged, in order, under the log's heading.
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\nDatei gone.bmp nicht existent!\r\nDatei gone.bmp nicht existent!\r\n"
                   "Datei GONE.BMP nicht existent!\r\n");
  // GL names count from 3, one per upload; every frame of a slot holds its name.
  EXPECT_EQ(Slot(1).FrameNames[0], 3u);
  EXPECT_EQ(Slot(2).FrameNames[0], 4u);
  for (uint32_t name : Slot(3).FrameNames) EXPECT_EQ(name, 5u);
  EXPECT_EQ(Uploads().size(), 5u);
}

// A texture missing at one request is looked for again at the next, logged while it is missing,
// and takes no second slot however often it is asked for; a bitmap the author adds later is loaded
// into the slot its first miss took. Within one load a missing name is looked for once.
TEST_F(BruminTextures, AMissingTextureIsLookedForAgainAndLandsInTheSlotItsFirstMissTook) {
  WriteBmp("gfx/a.bmp", 4);
  ASSERT_EQ(LoadTextureByName("a.bmp", false), 1);
  std::string log = "Mesh3D-Fehlermeldungen:\r\n";
  for (int request = 0; request <= brumin::kMeshTextureSlots; ++request) {
    ASSERT_EQ(LoadTextureByName("late.bmp", true), 0);
    log += "Datei late.bmp nicht existent!\r\n";
  }
  EXPECT_EQ(MeshTextureCount, 2);
  EXPECT_EQ(Log(), log);
  {
    const brumin::KeptMeshLog load;
    EXPECT_EQ(LoadTextureByName("late.bmp", true), 0);
    EXPECT_EQ(LoadTextureByName("late.bmp", true), 0);
  }
  log += "Datei late.bmp nicht existent!\r\n";
  EXPECT_EQ(Log(), log);
  ASSERT_EQ(LoadTextureByName("b.bmp", false), 0);  // another miss after it: slot 3
  log += "Datei b.bmp nicht existent!\r\n";

  WriteBmp("gfx_hi/late.bmp", 8);
  EXPECT_EQ(LoadTextureByName("late.bmp", true), 2);
  EXPECT_EQ(LoadTextureByName("late.bmp", true), 2);
  EXPECT_EQ(MeshTextureCount, 3);
  EXPECT_EQ(Slot(2).FileName.str(), "late.bmp");
  EXPECT_EQ(Slot(2).Width, 8);
  EXPECT_EQ(Slot(2).Alpha, 1);
  EXPECT_NE(Slot(2).FrameNames[0], Slot(1).FrameNames[0]);
  EXPECT_EQ(Log(), log);  // found: no line
  WriteBmp("gfx/b.bmp", 4);
  EXPECT_EQ(LoadTextureByName("b.bmp", false), 3);
  EXPECT_EQ(MeshTextureCount, 3);
}

TEST_F(BruminTextures, NamesOfOneLengthFindOnlyTheirOwnSlot) {
  // Names of one length that differ in their first, middle or last character, and names that
  // begin or end like another, each take a slot of their own and find it again; so do long names
  // that share their last eight characters, or all but one of them.
  const char* names[] = {"ab1.bmp", "bb1.bmp", "ac1.bmp", "ab1.bmq", "ab1.bm", "b1.bmp", "xab1.bmp",
                         "xab2.bmp", "yab1.bmp",
                         "frame_a_lamp1.bmp", "frame_b_lamp1.bmp", "frame_a_lamp2.bmp", "grame_a_lamp1.bmp"};
  for (const char* name : names) WriteBmp(std::string("gfx/") + name, 4);
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(LoadTextureByName(names[i], false), i + 1) << names[i];
  for (size_t i = std::size(names); i-- > 0;) EXPECT_EQ(LoadTextureByName(names[i], false), i + 1) << names[i];
  EXPECT_EQ(MeshTextureCount, static_cast<uint16_t>(std::size(names)));
  EXPECT_EQ(Uploads().size(), std::size(names));
}

TEST_F(BruminTextures, MissingFirstTextureLeavesSlotOneEmpty) {
  EXPECT_EQ(LoadTextureByName("gone.bmp", true), 0);
  EXPECT_EQ(MeshTextureCount, 1);
  EXPECT_TRUE(Slot(1).FileName.empty());
  EXPECT_EQ(Slot(1).Width, 0);
  EXPECT_EQ(Slot(1).FrameNames[0], 0u);
  EXPECT_EQ(LoadTextureByName("", false), 0);  // an empty name names no file and takes no slot
  EXPECT_EQ(MeshTextureCount, 1);
}

TEST_F(BruminTextures, LogFileStaysInTheFolderCurrentAtStartAndStartsAfreshEachRun) {
  Write("logfile.txt", "old run\r\n");
  brumin::InitMeshUnit();
  EXPECT_FALSE(std::filesystem::exists(base_ + "logfile.txt"));
  const std::string elsewhere = testing_support::MakeTempFolder("elsewhere");
  ASSERT_EQ(chdir(elsewhere.c_str()), 0);
  LoadTextureByName("gone.bmp", false);
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\nDatei gone.bmp nicht existent!\r\n");
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "logfile.txt"));
}

// The log's folder is the start folder by its whole name, however deep. A start folder that cannot be
// told (removed) leaves the log's name as it is: joined to "/" it named a file in the root folder,
// which the start removed and the textures' lines then filled.
TEST_F(BruminTextures, TheLogIsNeverTakenIntoTheRootFolder) {
  const std::string deep = testing_support::EnterDeepFolder(4200);
  brumin::InitMeshUnit();
  EXPECT_EQ(brumin::MeshLogFileName(), deep + "logfile.txt");
  ASSERT_EQ(chdir(base_.c_str()), 0);

  const std::string gone = testing_support::MakeTempFolder("gone");
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  brumin::InitMeshUnit();
  ASSERT_EQ(brumin::MeshLogFileName(), "logfile.txt");  // never a line into the root folder
  ASSERT_EQ(chdir(base_.c_str()), 0);
  LoadTextureByName("gone.bmp", false);
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\nDatei gone.bmp nicht existent!\r\n");
}

// A texture whose name is a pipe, a socket, a folder, a device or a link to one is logged as no
// regular file, not as missing; a stand-in whose name is one is said to be none too. A log whose
// name is something else stays as it is: the textures' lines are dropped after one warning, and
// nothing waits for a reader of a pipe.
TEST_F(BruminTextures, NamesThatAreNoRegularFilesAreSaidToBeNoneAndALogThatIsNoneIsSkipped) {
  const testing_support::OtherThanFiles others(base_ + "gfx/", ".bmp");
  std::string expected = "Mesh3D-Fehlermeldungen:\r\n";
  for (const auto& n : others.Nodes()) {
    SCOPED_TRACE(n.What);
    EXPECT_EQ(LoadTextureByName(n.Name, false), 0);
    expected += "gfx/" + n.Name + " is not a regular file\r\n";
  }
  EXPECT_EQ(Log(), expected);
  testing_support::Warnings().clear();
  ASSERT_EQ(symlink("socket.bmp", (base_ + "gfx/NOTEXTURE.BMP").c_str()), 0);
  WriteBmp("gfx/three.bmp", 3);  // a side under 4: the stand-in is asked for
  EXPECT_EQ(LoadTextureByName("three.bmp", false), 0);
  EXPECT_NE(std::find(Warnings().begin(), Warnings().end(),
                      "Mesh3D: LoadTextureByName: gfx/NOTEXTURE.BMP is not a regular file"),
            Warnings().end());

  std::filesystem::remove(base_ + "logfile.txt");
  ASSERT_EQ(mkfifo((base_ + "logfile.txt").c_str(), 0600), 0);
  testing_support::Warnings().clear();
  EXPECT_TRUE(testing_support::EndsWithoutWaitingOnPipe(base_ + "logfile.txt", [] {
    brumin::InitMeshUnit();
    EXPECT_EQ(LoadTextureByName("gone1.bmp", false), 0);
    EXPECT_EQ(LoadTextureByName("gone2.bmp", false), 0);
  }));
  EXPECT_EQ(Warnings(), std::vector<std::string>{base_ + "logfile.txt is not a regular file: no mesh log is kept"});
  EXPECT_TRUE(std::filesystem::is_fifo(base_ + "logfile.txt"));
}

// A mesh log the author made read-only (its owner's write bit off) is neither removed by the
// start's reset nor written by the textures that follow; a link to one is removed as a link, and
// the file behind it stays. Run as root too.
TEST_F(BruminTextures, AReadOnlyLogStaysWholeThroughTheResetAndTheMissingTextures) {
  namespace fs = std::filesystem;
  const std::string log = base_ + "logfile.txt";
  const struct {
    const char* what;
    bool link;
  } cases[] = {{"the log itself", false}, {"a link to it", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    const std::string file = c.link ? base_ + "kept.txt" : log;
    testing_support::WriteFileBytes(file, "the author's log\r\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (c.link) fs::create_symlink("kept.txt", log);
    const std::string before = testing_support::FileState(file);
    brumin::InitMeshUnit();
    EXPECT_EQ(LoadTextureByName("gone.bmp", false), 0);
    EXPECT_EQ(testing_support::FileState(file), before);
    if (c.link) {
      EXPECT_FALSE(fs::is_symlink(log));  // the link went at the reset; a new log took its name
      EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\nDatei gone.bmp nicht existent!\r\n");
    }
  }
}

TEST_F(BruminTextures, AllTwoHundredSlotsInUseRefuseANewNameOnly) {
  WriteBmp("gfx/real.bmp", 4);
  for (int i = 1; i <= brumin::kMeshTextureSlots; ++i) {
    const std::string name = i == 7 ? "real.bmp" : "missing" + std::to_string(i) + ".bmp";
    EXPECT_EQ(LoadTextureByName(name, false), i == 7 ? 7 : 0);
  }
  ASSERT_EQ(MeshTextureCount, brumin::kMeshTextureSlots);
  testing_support::Warnings().clear();
  WriteBmp("gfx/late.bmp", 4);
  EXPECT_EQ(LoadTextureByName("late.bmp", false), 0);
  EXPECT_EQ(LoadTextureByName("never.bmp", false), 0);
  EXPECT_EQ(MeshTextureCount, brumin::kMeshTextureSlots);
  EXPECT_EQ(Warnings().size(), 2u);
  EXPECT_EQ(LoadTextureByName("real.bmp", false), 7);  // known names still answer
  EXPECT_EQ(Log().find("late.bmp"), std::string::npos);
  // A reset empties every slot, the last one too, and the missing names are asked again.
  brumin::ResetMeshTextures(base_);
  EXPECT_EQ(MeshTextureCount, 0);
  for (int i = 0; i <= brumin::kMeshTextureSlots; ++i) {
    EXPECT_TRUE(Slot(i).FileName.empty() && Slot(i).Pixels.empty() && Slot(i).Width == 0 && Slot(i).Next == 0 &&
                Slot(i).FrameNames[0] == 0)
        << i;
  }
  WriteBmp("gfx/missing200.bmp", 4);
  EXPECT_EQ(LoadTextureByName("missing200.bmp", false), 1);
}

// Files that are no bitmap, or whose sides ask for more pixels than the file holds: refused with
// a warning, nothing uploaded, the slot keeps its name (a later request returns it).
TEST_F(BruminTextures, NonBitmapsAndShortOrLyingBitmapsAreRefusedBeforeTheUpload) {
  const std::string pixels48 = std::string(48, '\x40');  // 4 x 4 x 3 bytes
  std::string notBm = gfx_test::BmpBytes(4, 4, 24, pixels48);
  notBm[0] = 'X';
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"no BM type", notBm},
      {"one pixel byte short", gfx_test::BmpBytes(4, 4, 24, pixels48.substr(1))},
      {"sides far beyond the file", gfx_test::BmpBytes(2048, 2048, 24, pixels48)},
      {"empty file", ""},
  };
  uint16_t slot = 0;
  for (const Case& c : cases) {
    Uploads().clear();
    testing_support::Warnings().clear();
    const std::string name = "bad" + std::to_string(++slot) + ".bmp";
    Write("gfx/" + name, c.bytes);
    EXPECT_EQ(LoadTextureByName(name, true), 0) << c.what;
    EXPECT_EQ(MeshTextureCount, slot) << c.what;
    EXPECT_EQ(Slot(slot).FileName.str(), name) << c.what;
    EXPECT_EQ(Slot(slot).Width, 0) << c.what;
    EXPECT_TRUE(Slot(slot).Pixels.empty()) << c.what;
    EXPECT_TRUE(Uploads().empty()) << c.what;
    EXPECT_EQ(Warnings().size(), 1u) << c.what;
    EXPECT_EQ(LoadTextureByName(name, true), slot) << c.what;
  }
  EXPECT_EQ(Log(), "");  // refused files are not missing ones
}

// Genuine bitmaps whose sides pass GL's largest texture, when that is smaller than the engine
// reader's 2048, are refused before their pixels are read; those past the reader's 2048 lie outside
// the texture format and draw the placeholder, whatever GL would hold.
TEST_F(BruminTextures, SidesAboveGlsLargestTextureAreRefusedAndAboveTheReadersBoundDrawThePlaceholder) {
  const auto genuine = [](int32_t w, int32_t h) {
    return gfx_test::BmpBytes(w, h, 24, std::string(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, '\x40'));
  };
  static int32_t glLargest = 0;  // what GL says of its largest texture; 0: no answer (no context)
  GraGL.glGetIntegerv = [](uint32_t pname, int32_t* v) {
    if (pname == glk::MAX_TEXTURE_SIZE && glLargest > 0) *v = glLargest;
  };
  WriteBmp("gfx/NOTEXTURE.BMP", 4, {50, 100, 200});
  enum Outcome { kLoads, kRefused, kPlaceholder };
  struct Case {
    int32_t glLargest, width, height;
    Outcome outcome;
  };
  const Case cases[] = {
      {0, 2048, 4, kLoads},        {0, 4096, 4, kPlaceholder},     {0, 4, 4096, kPlaceholder},
      {16384, 4, 2048, kLoads},    {16384, 4096, 4, kPlaceholder},  // a larger GL keeps the reader's bound
      {1024, 1024, 4, kLoads},     {1024, 2048, 4, kRefused},      // a smaller GL sets the bound
  };
  uint16_t slot = 0;
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " with GL at " +
                             std::to_string(c.glLargest);
    glLargest = c.glLargest;
    Uploads().clear();
    testing_support::Warnings().clear();
    const std::string name = "big" + std::to_string(++slot) + ".bmp";
    Write("gfx/" + name, genuine(c.width, c.height));
    EXPECT_EQ(LoadTextureByName(name, false), c.outcome == kRefused ? 0 : slot) << what;
    EXPECT_EQ(Uploads().size(), c.outcome == kRefused ? 0u : 1u) << what;
    EXPECT_EQ(Slot(slot).FileName.str(), name) << what;
    switch (c.outcome) {
      case kLoads:
        EXPECT_EQ(Slot(slot).Width, c.width) << what;
        EXPECT_TRUE(Warnings().empty()) << what;
        break;
      case kPlaceholder:
        EXPECT_EQ(Slot(slot).Width, 4) << what;
        EXPECT_EQ(Warnings(), std::vector<std::string>{BitmapOutsideFormatWarning("gfx\\" + name)}) << what;
        break;
      case kRefused:
        EXPECT_TRUE(Slot(slot).Pixels.empty()) << what;
        ASSERT_EQ(Warnings().size(), 1u) << what;
        EXPECT_NE(Warnings()[0].find("more than the 1024"), std::string::npos) << Warnings()[0];
        break;
    }
  }
}

TEST_F(BruminTextures, PixelsComeFromByteFiftyFourWhateverTheHeaderSaysOfSizeAndOffset) {
  // 4 x 4 pixels, bottom row first; the file size field 0 and a pixel offset of 100.
  const std::string pixels = gfx_test::Pixels(4, 4, [](int32_t x, int32_t row) {
    return Bgr{static_cast<uint8_t>(10 * x), static_cast<uint8_t>(20 * row), 200};
  });
  std::string bytes = gfx_test::BmpBytes(4, 4, 24, pixels, 100);
  for (int i = 2; i < 6; ++i) bytes[static_cast<size_t>(i)] = 0;
  Write("gfx/odd.bmp", bytes);
  ASSERT_EQ(LoadTextureByName("odd.bmp", false), 1);
  std::vector<uint8_t> rgb;
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x)
      rgb.insert(rgb.end(), {200, static_cast<uint8_t>(20 * row), static_cast<uint8_t>(10 * x)});
  EXPECT_EQ(Slot(1).Pixels, rgb);
  ASSERT_EQ(Uploads().size(), 1u);
  EXPECT_EQ(Uploads()[0].components, 3);
  EXPECT_EQ(Uploads()[0].format, glk::RGB);
  EXPECT_EQ(Uploads()[0].pixels, rgb);
  // Rows reach GL unpadded.
  EXPECT_EQ(CallsOf("glPixelStorei"), (std::vector<GlCall>{{"glPixelStorei", {float(glk::UNPACK_ALIGNMENT), 1}}}));
}

// A bitmap outside the texture format (a side not a power of two up to 2048, a bit count other than
// 24, rows stored top-down) draws the placeholder gfx\NOTEXTURE.BMP in its slot, with the engine's
// own warning, so both programs say the same of one file; so does a side of 1 or 2, with a warning
// of its own. The files are whole for their bit count: the format is judged before the size.
// Without a placeholder it can draw, the slot has no picture.
TEST_F(BruminTextures, ABitmapOutsideTheTextureFormatDrawsThePlaceholderWithAWarning) {
  const auto warning = [](const std::string& name) {
    return "Mesh3D: LoadTextureByName: gfx\\" + name + " has a side under 4 pixels, NOTEXTURE.BMP is drawn instead";
  };
  // A whole file: rows padded to 4 bytes, a palette before the pixels of 8 bits or fewer, as many
  // rows as the height says whichever way they run. A lying header gets a 4 x 4 file's 48 bytes; a
  // file cut within the headers ends in the width, whose two low bytes it holds.
  enum Body { kWhole, kLying, kCutInTheHeaders };
  const auto bytes = [](int32_t width, int32_t height, uint16_t bits, Body body) {
    const size_t palette = bits <= 8 ? size_t{4} << bits : 0;
    const size_t row = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    const size_t size = body == kWhole ? palette + row * static_cast<size_t>(std::abs(height)) : 48;
    const std::string file =
        gfx_test::BmpBytes(width, height, bits, std::string(size, '\x37'), static_cast<uint32_t>(54 + palette));
    return body == kCutInTheHeaders ? file.substr(0, 20) : file;
  };
  WriteBmp("gfx/NOTEXTURE.BMP", 4, {50, 100, 200});
  const struct {
    const char* name;
    int32_t width, height;
    uint16_t bits;
    bool underFour;  // the side warning; otherwise the engine reader's
    Body body = kWhole;
  } cases[] = {
      {"tiny.bmp", 2, 2, 24, true},        {"thin.bmp", 8, 1, 24, true},      {"narrow.bmp", 1, 4, 24, true},
      {"three.bmp", 3, 3, 24, false},      {"deep.bmp", 64, 64, 32, false},   {"deep4.bmp", 4, 4, 32, false},
      {"wide.bmp", 48, 64, 24, false},     {"tall.bmp", 64, 48, 24, false},   {"six.bmp", 6, 6, 24, false},
      {"odd.bmp", 2047, 4, 24, false},     {"paletted.bmp", 64, 64, 8, false}, {"hicolour.bmp", 16, 16, 16, false},
      {"topdown.bmp", 64, -64, 24, false}, {"nowidth.bmp", 0, 4, 24, false},
      {"vast.bmp", 65536, 65536, 24, false, kLying},  // sides whose product passes 32 bits
      {"cut.bmp", 4, 4, 24, false, kCutInTheHeaders},  // read as 4 x 0
  };
  uint16_t slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Uploads().clear();
    testing_support::Warnings().clear();
    Write(std::string("gfx/") + c.name, bytes(c.width, c.height, c.bits, c.body));
    const std::string expected = c.underFour ? warning(c.name) : BitmapOutsideFormatWarning(std::string("gfx\\") + c.name);
    EXPECT_EQ(LoadTextureByName(c.name, false), ++slot);
    EXPECT_EQ(Slot(slot).FileName.str(), c.name);
    EXPECT_EQ(Slot(slot).Width, 4);
    EXPECT_EQ(Slot(slot).Height, 4);
    ASSERT_EQ(Slot(slot).Pixels.size(), 48u);
    EXPECT_EQ((std::vector<uint8_t>(Slot(slot).Pixels.begin(), Slot(slot).Pixels.begin() + 3)),
              (std::vector<uint8_t>{200, 100, 50}));
    EXPECT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(Warnings(), std::vector<std::string>{expected});
    EXPECT_EQ(LoadTextureByName(c.name, false), slot);  // found again by its name
    // The engine's reader refuses the same files with the same words, and takes those of a side
    // under 4 as they are.
    testing_support::Warnings().clear();
    TBMP engine;
    ASSERT_TRUE(engine.GetInfoOfFile(std::string("gfx\\") + c.name));
    EXPECT_EQ(Warnings(), c.underFour ? std::vector<std::string>{} : std::vector<std::string>{expected});
  }
  EXPECT_EQ(Log(), "");  // not missing
  // In the format, the same sides load as they are.
  Write("gfx/fine.bmp", bytes(64, 64, 24, kWhole));
  Uploads().clear();
  testing_support::Warnings().clear();
  EXPECT_EQ(LoadTextureByName("fine.bmp", false), ++slot);
  EXPECT_EQ(Slot(slot).Width, 64);
  EXPECT_TRUE(Warnings().empty());
  EXPECT_EQ(Uploads().size(), 1u);

  // The placeholder under 4 itself, then none at all: no picture.
  Write("gfx/NOTEXTURE.BMP", gfx_test::SolidBmp(2, 2, {1, 2, 3}));
  Write("gfx/small1.bmp", gfx_test::SolidBmp(2, 2, {1, 2, 3}));
  Uploads().clear();
  testing_support::Warnings().clear();
  EXPECT_EQ(LoadTextureByName("small1.bmp", false), 0);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{warning("small1.bmp"), warning("NOTEXTURE.BMP")}));
  std::filesystem::remove(base_ + "gfx/NOTEXTURE.BMP");
  Write("gfx/small2.bmp", gfx_test::SolidBmp(2, 2, {1, 2, 3}));
  testing_support::Warnings().clear();
  EXPECT_EQ(LoadTextureByName("small2.bmp", false), 0);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{warning("small2.bmp"),
                                                  "Mesh3D: LoadTextureByName: gfx\\NOTEXTURE.BMP not found"}));
  EXPECT_TRUE(Uploads().empty());
  EXPECT_EQ(Slot(slot + 2).Width, 0);
}

TEST_F(BruminTextures, AlphaModeMakesPureBlackAndPureMagentaTransparent) {
  struct Case {
    Bgr pixel;
    std::vector<uint8_t> opaque, alpha;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}},                  // black
      {{255, 0, 255}, {255, 0, 255}, {0, 0, 0, 0}},          // magenta
      {{0, 0, 1}, {1, 0, 0}, {1, 0, 0, 255}},                // nearly black
      {{255, 1, 255}, {255, 1, 255}, {255, 1, 255, 255}},    // nearly magenta
      {{254, 0, 255}, {255, 0, 254}, {255, 0, 254, 255}},
      {{30, 20, 10}, {10, 20, 30}, {10, 20, 30, 255}},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (bool alpha : {false, true}) {
      const std::string name = "p" + std::to_string(++n) + ".bmp";
      Write("gfx/" + name, gfx_test::SolidBmp(4, 4, c.pixel));
      const uint16_t slot = LoadTextureByName(name, alpha);
      ASSERT_NE(slot, 0);
      const std::vector<uint8_t>& pixel = alpha ? c.alpha : c.opaque;
      std::vector<uint8_t> all;
      for (int i = 0; i < 16; ++i) all.insert(all.end(), pixel.begin(), pixel.end());
      EXPECT_EQ(Slot(slot).Pixels, all) << n;
      EXPECT_EQ(Slot(slot).Alpha, alpha ? 1 : 0);
      EXPECT_EQ(Uploads().back().components, alpha ? 4 : 3);
      EXPECT_EQ(Uploads().back().format, alpha ? glk::RGBA : glk::RGB);
    }
  }
}

TEST_F(BruminTextures, AniFilesRedirectToTheTextureOnTheirThirdLine) {
  WriteBmp("gfx/flag1.bmp", 4);
  Write("gfx/flag.ani", "QZ ANI\r\n1\r\nflag1.bmp\r\nflag2.bmp\r\n");
  Write("gfx/lf.ANI", "a\nb\nflag1.bmp\n");  // LF line ends
  Write("gfx/self.ani", "x\r\ny\r\nself.ani\r\n");
  Write("gfx/two.ani", "only\r\ntwo lines\r\n");
  struct Step {
    const char* name;
    uint16_t result;
    uint16_t count;
    size_t warnings;
  };
  const Step steps[] = {
      {"flag.ani", 1, 1, 0},       // loads flag1.bmp
      {"FLAG.Ani", 1, 1, 0},       // any case, the same third line
      {"lf.ANI", 1, 1, 0},
      {"flag1.bmp", 1, 1, 0},      // the slot is flag1.bmp's own
      {"nothere.ani", 0, 1, 1},    // no file: a warning, no slot
      {"self.ani", 0, 1, 1},       // names itself: given up with a warning
      {"two.ani", 0, 1, 0},        // no third line: names nothing
  };
  for (const Step& s : steps) {
    testing_support::Warnings().clear();
    EXPECT_EQ(LoadTextureByName(s.name, false), s.result) << s.name;
    EXPECT_EQ(MeshTextureCount, s.count) << s.name;
    EXPECT_EQ(Warnings().size(), s.warnings) << s.name;
  }
  testing_support::Warnings().clear();
  LoadTextureByName("nothere.ani", false);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"nothere.ani not found!"});
  EXPECT_EQ(Slot(1).FileName.str(), "flag1.bmp");
}

// An ".ANI" file is read again by every load after a change: one rewritten between two requests
// redirects to its new third line, along a chain too, and a list that names it again after a
// missing frame's log line finds the same texture.
TEST_F(BruminTextures, AniFileRewrittenBetweenRequestsRedirectsToItsNewTarget) {
  WriteBmp("gfx/a1.bmp", 4);
  WriteBmp("gfx/a2.bmp", 4);
  Write("gfx/hop.ani", "x\r\ny\r\nflag.ani\r\n");
  Write("gfx/flag.ani", "x\r\ny\r\na1.bmp\r\n");
  EXPECT_EQ(LoadTextureByName("hop.ani", false), 1);
  Write("gfx/flag.ani", "x\r\ny\r\na2.bmp\r\n");
  EXPECT_EQ(LoadTextureByName("hop.ani", false), 2);
  EXPECT_EQ(LoadTextureByName("flag.ani", false), 2);
  Write("gfx/list.lst", "hop.ani\r\ngone.bmp\r\nflag.ani\r\nhop.ani\r\na1.bmp\r\n");
  EXPECT_EQ(LoadMeshTexture("list.lst", false), 2);
  EXPECT_EQ(MeshTextureCount, 3);  // gone.bmp took slot 3
  EXPECT_EQ(Slot(2).Next, 1);      // the last frame, a1.bmp, follows a2.bmp
  EXPECT_EQ(Slot(1).Next, 2);
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\nDatei gone.bmp nicht existent!\r\n");
}

// A list that names ".ANI" files again and again within its one load: one that is not there is
// warned about at every line, one named in any case redirects at every line, and a file made after
// the load is found by the next request.
TEST_F(BruminTextures, AListNamingAniFilesAgainFindsThemAtEveryLine) {
  WriteBmp("gfx/a1.bmp", 4);
  WriteBmp("gfx/a2.bmp", 4);
  Write("gfx/hop.ani", "x\r\ny\r\nflag.ani\r\n");
  Write("gfx/flag.ani", "x\r\ny\r\na1.bmp\r\n");
  Write("gfx/list.lst", "none.ani\r\nHOP.ANI\r\nnone.ani\r\nflag.ani\r\nNone.Ani\r\nhop.ani\r\na2.bmp\r\n");
  testing_support::Warnings().clear();
  EXPECT_EQ(LoadMeshTexture("list.lst", false), 1);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"none.ani not found!", "none.ani not found!", "None.Ani not found!"}));
  EXPECT_EQ(MeshTextureCount, 2);
  EXPECT_EQ(Slot(1).Next, 2);  // a1.bmp three times, then a2.bmp
  EXPECT_EQ(Slot(2).Next, 1);
  Write("gfx/none.ani", "x\r\ny\r\na2.bmp\r\n");
  EXPECT_EQ(LoadTextureByName("NONE.ani", false), 2);
}

// Files are read in blocks of 4,096 bytes: a line end on either side of a block's edge, a CR LF
// split by it and a first line far longer than a block leave the third line as it is.
TEST_F(BruminTextures, AniThirdLineIsFoundWhereverTheLineEndsMeetTheFilesBlocks) {
  WriteBmp("gfx/a1.bmp", 4);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string x4095(4095, 'x');
  const Case cases[] = {
      {"CR LF split by the edge", x4095 + "\r\ny\r\na1.bmp\r\n"},
      {"CR last in the block", x4095 + "\ry\ra1.bmp"},
      {"LF last in the block", x4095 + "\ny\na1.bmp\n"},
      {"CR first in the block", x4095 + "x\r\ny\r\na1.bmp"},
      {"third line across the edge", std::string(4090, 'x') + "\r\ny\r\na1.bmp\r\n"},
      {"first line of three blocks", std::string(3 * 4096 + 7, 'x') + "\r\ny\r\na1.bmp\r\nz\r\n"},
  };
  for (const Case& c : cases) {
    Write("gfx/edge.ani", c.bytes);
    EXPECT_EQ(LoadTextureByName("edge.ani", false), 1) << c.what;
  }
  EXPECT_EQ(MeshTextureCount, 1);
}

TEST_F(BruminTextures, ThreeFrameListFormsARingAndIsFoundAgainByNameInAnyCase) {
  for (int i = 1; i <= 3; ++i) WriteBmp("gfx/lamp" + std::to_string(i) + ".bmp", 4);
  WriteBmp("gfx/single.bmp", 4);
  Write("gfx/lamp.lst", "; a lamp\r\nlamp1.bmp\r\n\r\nlamp2.bmp\r\n;lamp9.bmp\r\nlamp3.bmp");
  ASSERT_EQ(LoadMeshTexture("single.bmp", false), 1);
  const uint16_t first = LoadMeshTexture("lamp.lst", false);
  ASSERT_EQ(first, 2);
  EXPECT_EQ(MeshTextureCount, 4);
  EXPECT_EQ(Slot(2).Next, 3);
  EXPECT_EQ(Slot(3).Next, 4);
  EXPECT_EQ(Slot(4).Next, 2);
  for (int s = 2; s <= 4; ++s) EXPECT_EQ(Slot(s).ListName.str(), "LAMP.LST");
  EXPECT_TRUE(Slot(1).ListName.empty());
  EXPECT_EQ(Slot(1).Next, 0);
  // The list is not read again: it is found by the frames' list name.
  std::remove((base_ + "gfx/lamp.lst").c_str());
  EXPECT_EQ(LoadMeshTexture("Lamp.Lst", false), 2);
  EXPECT_EQ(MeshTextureCount, 4);
  // A bitmap name leaves the ring's name behind.
  EXPECT_EQ(LoadMeshTexture("lamp2.bmp", false), 3);
  EXPECT_TRUE(Slot(3).ListName.empty());
}

// Files written on this system end their lines with LF alone: a frame list and an ".ANI" file give
// what their CR LF originals give.
TEST_F(BruminTextures, ListsAndAniFilesWithLfLineEndsGiveWhatTheirCrLfOriginalsGive) {
  for (int i = 1; i <= 3; ++i) WriteBmp("gfx/lamp" + std::to_string(i) + ".bmp", 4);
  const std::string list = "; a lamp\r\nlamp1.bmp\r\n\r\nlamp2.bmp\r\n;lamp9.bmp\r\nlamp3.bmp\r\n";
  const std::string ani = "QZ ANI\r\n1\r\nlamp2.bmp\r\nlamp3.bmp\r\n";
  Write("gfx/crlf.lst", list);
  Write("gfx/lf.lst", testing_support::LfOnly(list));
  Write("gfx/crlf.ani", ani);
  Write("gfx/lf.ani", testing_support::LfOnly(ani));
  const auto ring = [](uint16_t first) {
    std::vector<std::string> frames;
    for (uint16_t s = first; s != 0 && frames.size() < 5; s = Slot(s).Next) {
      frames.push_back(Slot(s).FileName.str());
      if (Slot(s).Next == first) break;
    }
    return frames;
  };
  const std::vector<std::string> lamps = {"lamp1.bmp", "lamp2.bmp", "lamp3.bmp"};
  EXPECT_EQ(ring(LoadMeshTexture("crlf.lst", false)), lamps);
  EXPECT_EQ(ring(LoadMeshTexture("lf.lst", false)), lamps);
  EXPECT_EQ(LoadTextureByName("crlf.ani", false), 2);
  EXPECT_EQ(LoadTextureByName("lf.ani", false), 2);
  EXPECT_EQ(MeshTextureCount, 3);
}

TEST_F(BruminTextures, ListsFoundNowhereOrWithoutALoadableFrameGiveZero) {
  WriteBmp("gfx_hi/hi1.bmp", 4);
  Write("gfx_hi/hi.lst", "hi1.bmp\r\n");               // only in gfx_hi\  .
  Write("gfx/comments.lst", "; nothing\r\n;\r\n");
  Write("gfx/gone.lst", "gone1.bmp\r\ngone2.bmp\r\n");
  Write("gfx/holey.lst", "hi1.bmp\r\ngone3.bmp\r\n");  // hi1.bmp is found in gfx_hi\ .
  struct Step {
    const char* name;
    uint16_t result;
    size_t warnings;
  };
  const Step steps[] = {
      {"hi.lst", 1, 0},
      {"nowhere.lst", 0, 1},
      {"comments.lst", 0, 1},
      {"gone.lst", 0, 1},  // both frames missing (logged, slots copied), no ring
  };
  for (const Step& s : steps) {
    testing_support::Warnings().clear();
    EXPECT_EQ(LoadMeshTexture(s.name, false), s.result) << s.name;
    EXPECT_EQ(Warnings().size(), s.warnings) << s.name;
  }
  EXPECT_EQ(Slot(1).Next, 1);  // a ring of one
  // A frame that cannot be loaded stays out of the ring.
  EXPECT_EQ(LoadMeshTexture("holey.lst", false), 1);
  EXPECT_EQ(Slot(1).Next, 1);
  EXPECT_EQ(Slot(1).ListName.str(), "HOLEY.LST");
  // A named pipe with a list's or a redirection's name is found nowhere, at once: not opened and
  // waited on for a writer. The list's is said to be no regular file; the redirection is looked
  // for in gfx only, where there is none.
  const struct {
    const char* pipe;
    uint16_t (*load)(const std::string&, bool);
    std::string warning;
  } pipes[] = {{"pipe.lst", LoadMeshTexture, "gfx_hi/pipe.lst is not a regular file"},
               {"pipe.ani", LoadTextureByName, "pipe.ani not found!"}};
  for (const auto& p : pipes) {
    const char* pipe = p.pipe;
    const auto load = p.load;
    SCOPED_TRACE(pipe);
    ASSERT_EQ(mkfifo((base_ + "gfx_hi/" + pipe).c_str(), 0600), 0);
    testing_support::Warnings().clear();
    EXPECT_TRUE(testing_support::EndsWithoutWaitingOnPipe(base_ + "gfx_hi/" + pipe,
                                                          [&] { EXPECT_EQ(load(pipe, false), 0); }));
    EXPECT_EQ(Warnings(), std::vector<std::string>{p.warning});
  }
}

// The walk along the rings takes any count at once: past the slots before its cycle, a count and
// that count plus a multiple of the cycle's length give the same slot, as the plain walk gives it.
TEST_F(BruminTextures, RingStepsOfAnyCountGiveTheSlotOfTheSameRemainderAtOnce) {
  const auto plain = [](uint16_t t, int64_t steps) {
    for (int64_t i = 0; i < steps && t != 0; ++i) t = t <= brumin::kMeshTextureSlots ? Slot(t).Next : 0;
    return t;
  };
  using Links = std::vector<std::pair<uint16_t, uint16_t>>;  // slot, next
  Links small = {{1, 2}, {2, 3}, {3, 1},  // a ring of three
                 {4, 5}, {5, 2},          // two slots leading into it
                 {6, 6},                  // a ring of one
                 {7, 8}, {8, 0},          // a list without a ring
                 {9, 300}};               // a link out of the table
  // Slots 1..100 lead into the ring of 101..200; and one ring through every slot, in a scrambled order.
  Links leadIn, whole;
  for (int k = 0; k < 200; ++k) {
    leadIn.push_back({static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k == 199 ? 101 : k + 2)});
    whole.push_back({static_cast<uint16_t>(k * 7 % 200 + 1), static_cast<uint16_t>((k + 1) * 7 % 200 + 1)});
  }
  constexpr int64_t kRounds = 1800000000;  // a multiple of every cycle length here
  for (const Links* links : {&small, &leadIn, &whole}) {
    for (int t = 0; t <= brumin::kMeshTextureSlots; ++t) MeshTextureTable[t].Next = 0;
    for (const auto& [slot, next] : *links) MeshTextureTable[slot].Next = next;
    for (const uint16_t start : {0, 1, 4, 6, 7, 9, 50, 100, 101, 150, 200, 201, 65535}) {
      for (int64_t n = -1; n <= 450; ++n) {
        ASSERT_EQ(brumin::RingSlotAfter(start, n), plain(start, n)) << "from " << start << ", " << n << " steps";
        if (n > 200) {
          int64_t walked = -1;
          ASSERT_EQ(brumin::RingSlotAfter(start, n + kRounds, &walked), plain(start, n)) << "from " << start << ", " << n;
          ASSERT_GE(walked, 0);
          ASSERT_LE(walked, 3 * (brumin::kMeshTextureSlots + 1)) << "from " << start << ", " << n;  // read, not walked
        }
      }
      ASSERT_EQ(brumin::RingSlotAfter(start, INT64_MAX), plain(start, INT64_MAX % 600 + 600)) << "from " << start;
    }
  }
}

// A ring holds at most one frame per slot: frame lines past the 200th are not read, with one
// warning. Comment lines (an overlong one too) and empty lines cost no frame and nothing kept.
TEST_F(BruminTextures, AFrameListIsReadNoFurtherThanTheFramesTheTableHolds) {
  WriteBmp("gfx/f.bmp", 4);
  WriteBmp("gfx/g.bmp", 4);
  WriteBmp("gfx/late.bmp", 4);
  std::string list = ";" + std::string(100000, 'c') + "\r\n\r\n";
  for (int i = 0; i < brumin::kMeshTextureSlots; ++i) list += (i % 2 ? "g.bmp" : "f.bmp") + std::string("\n;\n");
  list += "late.bmp\r\ngone.bmp\r\n";
  Write("gfx/many.lst", list);
  testing_support::Warnings().clear();
  const uint16_t first = LoadMeshTexture("many.lst", false);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(MeshTextureCount, 2);  // f.bmp and g.bmp: late.bmp was never asked for
  EXPECT_EQ(Slot(2).Next, 1);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], "Mesh3D: LoadMeshTexture: many.lst names more than 200 frames, the rest is not loaded");
  EXPECT_EQ(Log(), "");
  for (int s = 1; s <= 2; ++s) EXPECT_EQ(Slot(s).ListName.str(), "MANY.LST");
}

// One list load looks its frames up in folders it lists once: frames in any letter case and in
// any of the three folders are found, missing ones logged under one heading although the first
// of them makes the log file within the load, and a file made after the load is found by the next.
TEST_F(BruminTextures, AListFindsItsFramesAsSingleLoadsDo) {
  WriteBmp("gfx/Lamp1.BMP", 4);
  WriteBmp("gfx_hi/lamp2.bmp", 8);
  WriteBmp("ui/LAMP3.bmp", 16);
  Write("gfx/lamps.lst", "lamp1.bmp\r\ngone1.bmp\r\nLAMP2.BMP\r\ngone2.bmp\r\nlamp3.BMP\r\nlater.bmp\r\n");
  const uint16_t first = LoadMeshTexture("lamps.lst", false);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(MeshTextureCount, 6);
  EXPECT_EQ(Slot(1).Width, 4);
  EXPECT_EQ(Slot(3).Width, 8);
  EXPECT_EQ(Slot(5).Width, 16);
  EXPECT_EQ(Slot(1).Next, 3);
  EXPECT_EQ(Slot(3).Next, 5);
  EXPECT_EQ(Slot(5).Next, 1);
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\nDatei gone1.bmp nicht existent!\r\nDatei gone2.bmp nicht existent!\r\n"
                   "Datei later.bmp nicht existent!\r\n");
  WriteBmp("gfx/LATER.bmp", 4);
  Write("gfx/late.lst", "Later.bmp\r\n");
  EXPECT_EQ(LoadMeshTexture("late.lst", false), 7);
  EXPECT_EQ(Slot(7).Width, 4);
}

TEST_F(BruminTextures, BindsOnlyWhenSlotOrFrameChangeAndAgainAfterAnUpload) {
  WriteBmp("gfx/a.bmp", 4);
  WriteBmp("gfx/b.bmp", 4);
  ASSERT_EQ(LoadTextureByName("a.bmp", false), 1);  // GL name 3
  brumin_test::Calls().clear();
  const float tex2d = float(glk::TEXTURE_2D);
  struct Step {
    uint16_t slot;
    uint8_t frame;
    std::vector<GlCall> calls;
    bool on;
  };
  const Step steps[] = {
      {1, 1, {{"glEnable", {tex2d}}, {"glBindTexture", {3}}}, true},
      {1, 1, {}, true},
      {1, 2, {{"glEnable", {tex2d}}, {"glBindTexture", {3}}}, true},
      {0, 2, {{"glDisable", {tex2d}}}, false},
      {0, 2, {{"glDisable", {tex2d}}}, false},
      {1, 2, {{"glEnable", {tex2d}}, {"glBindTexture", {3}}}, true},
      {9, 1, {{"glDisable", {tex2d}}}, false},  // a slot not in use draws untextured
      {1, 0, {{"glEnable", {tex2d}}, {"glBindTexture", {3}}}, true},  // frame 0 counts as 1
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    brumin_test::Calls().clear();
    brumin::BindTexture(steps[i].slot, steps[i].frame);
    EXPECT_EQ(brumin_test::Calls(), steps[i].calls) << i;
    EXPECT_EQ(brumin::TexturingOn, steps[i].on) << i;
  }
  // An upload binds its own name: the same pair as before binds again.
  brumin::BindTexture(1, 1);
  ASSERT_EQ(LoadTextureByName("b.bmp", false), 2);
  brumin_test::Calls().clear();
  brumin::BindTexture(1, 1);
  EXPECT_EQ(CallsOf("glBindTexture"), (std::vector<GlCall>{{"glBindTexture", {3}}}));
}

TEST_F(BruminTextures, UploadRepeatsAndFiltersLinearly) {
  WriteBmp("gfx/a.bmp", 4);
  LoadTextureByName("a.bmp", true);
  const std::vector<GlCall> params = {
      {"glTexParameterf", {float(glk::TEXTURE_WRAP_S), float(glk::REPEAT)}},
      {"glTexParameterf", {float(glk::TEXTURE_WRAP_T), float(glk::REPEAT)}},
      {"glTexParameterf", {float(glk::TEXTURE_MAG_FILTER), float(glk::LINEAR)}},
      {"glTexParameterf", {float(glk::TEXTURE_MIN_FILTER), float(glk::LINEAR)}}};
  EXPECT_EQ(CallsOf("glTexParameterf"), params);
  EXPECT_EQ(CallsOf("glBindTexture"), (std::vector<GlCall>{{"glBindTexture", {3}}}));
}

// Names that meshes, frame lists, ".ANI" files and fonts give (Windows-1252) are looked for as the
// disk spells the same letters (a decoy under their bytes lies beside such a file, with a bitmap of
// another side), and by their bytes where the disk holds the file as a Windows-1252 system wrote it.
TEST_F(BruminTextures, NamesBeyondAsciiAreLookedForAsTheDiskSpellsThem) {
  const auto bitmaps = [&](const record_names::Spelling& s, const std::string& tail) {
    record_names::WriteNamedAndDecoy(base_ + "gfx/", s, tail,
                                     gfx_test::SolidBmp(record_names::kNamedSide, record_names::kNamedSide, {}),
                                     gfx_test::SolidBmp(record_names::kDecoySide, record_names::kDecoySide, {}));
  };
  WriteBmp("gfx/decoy.bmp", record_names::kDecoySide);
  platform::SetMessageBoxSink([](const std::string&, const std::string&) {});  // a font found nowhere
  const auto block = std::make_unique<brumin::TMeshBlock>();
  struct Join {
    const char* what;
    // Writes the files under the name and loads what names it; gives the slot of the bitmap read.
    std::function<uint16_t(const record_names::Spelling&)> load;
  };
  const Join joins[] = {
      {"a bitmap by name",
       [&](const record_names::Spelling& s) {
         bitmaps(s, ".bmp");
         return LoadTextureByName(s.record + ".bmp", false);
       }},
      {"a frame list and its frame",
       [&](const record_names::Spelling& s) {
         record_names::WriteNamedAndDecoy(base_ + "gfx/", s, ".lst", s.record + "-1.bmp\r\n", "decoy.bmp\r\n");
         bitmaps(s, "-1.bmp");
         return LoadMeshTexture(s.record + ".lst", false);
       }},
      {"an .ANI file and its texture",
       [&](const record_names::Spelling& s) {
         record_names::WriteNamedAndDecoy(base_ + "gfx/", s, ".ani", "QZ ANI\r\n1\r\n" + s.record + "-2.bmp\r\n",
                                          "QZ ANI\r\n1\r\ndecoy.bmp\r\n");
         bitmaps(s, "-2.bmp");
         return LoadTextureByName(s.record + ".ani", false);
       }},
      {"a texture of a mesh of the older layout",
       [&](const record_names::Spelling& s) {
         bitmaps(s, ".bmp");
         sample_mesh::LayoutMesh m;
         m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
         m.quads = {{{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 2, 3, 4}, 1}};
         m.textures = {{0, s.record + ".bmp"}};
         Write("buildings/" + s.disk + ".lay", m.Bytes());
         LoadMeshFile(*block, s.record + ".lay");
         return block->SlotAt(1);
       }},
      {"a texture of an msh2 mesh",
       [&](const record_names::Spelling& s) {
         bitmaps(s, ".bmp");
         sample_mesh::MeshFile m;
         m.textures = {{s.record + ".bmp", 0}};
         const uint8_t white[4] = {255, 255, 255, 255};
         m.AddBox(0, 0, 0, 1, 1, 1, white, 1, 0);
         Write("buildings/" + s.disk + ".msh2", m.Bytes());
         LoadMeshFile(*block, s.record + ".msh2");
         return block->SlotAt(1);
       }},
      {"a font's glyphs and picture",
       [&](const record_names::Spelling& s) {
         Write("ui/" + s.disk + ".fnt", std::string(7168, '\0'));
         bitmaps(s, ".bmp");
         brumin::TFont3D font{};
         try {
           brumin::LoadFont(font, s.record);
         } catch (const testing_support::FatalError&) {
           return uint16_t{0};  // no glyph table
         }
         return font.Slot;
       }},
  };
  char tag = 'A';  // each join names files of its own
  for (const Join& join : joins) {
    ++tag;
    for (const record_names::Spelling& s : record_names::LoadedSpellings()) {
      SCOPED_TRACE(std::string(join.what) + ", " + s.what);
      brumin::ResetMeshTextures(base_);
      testing_support::Warnings().clear();
      const uint16_t slot = join.load({s.what, tag + s.record, tag + s.disk});
      EXPECT_EQ(slot != 0 ? Slot(slot).Width : 0, record_names::kNamedSide);
      EXPECT_EQ(Warnings(), std::vector<std::string>{});
    }
  }
  platform::SetMessageBoxSink(nullptr);
}

}  // namespace

}  // namespace test_apps_brumin_textures_test
