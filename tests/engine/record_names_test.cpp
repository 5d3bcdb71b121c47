// The engine's loaders find the files that records name with letters beyond ASCII: a name the
// record keeps in Windows-1252 is looked for as the disk spells the same letters (a decoy under the
// record's bytes lies beside such a file), and by the record's bytes where the disk holds the file
// as a Windows-1252 system wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "engine/base/statistics.h"
#include "engine/base/worldstate.h"
#include "engine/mesh/mesh.h"
#include "engine/render/fonts.h"
#include "engine/render/graphics.h"
#include "engine/render/texturefiles.h"
#include "engine/sound/samples.h"
#include "platform/platform.h"
#include "tests/support/gfx_test_files.h"
#include "tests/support/record_names.h"
#include "tests/support/test_support.h"
#include "tools/sample_mesh.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_record_names_test {

using gfx_test::WriteSolidBmp;
using testing_support::WriteFileBytes;

namespace {

using record_names::kDecoySide;
using record_names::kNamedSide;

// The side of a bitmap tells which file was read: the named one, the decoy its bytes would name,
// or the placeholder of a texture found nowhere.
constexpr int kPlaceholderSide = 16;

std::string Found(int side) {
  return side == kNamedSide ? "the named file" : side == kDecoySide ? "the decoy" : "no file";
}

class RecordNames : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = platform::CurrentDir();
    base_ = testing_support::MakeTempFolder("record-names");
    for (const char* sub : {"ui", "gfx", "gfx_hi", "buildings", "vehicles", "sfx"})
      std::filesystem::create_directory(base_ + sub);
    WriteSolidBmp(base_ + "gfx/NOTEXTURE.BMP", kPlaceholderSide);
    ASSERT_EQ(chdir(base_.c_str()), 0);
    InitTextureTable();
    savedInfo_ = InfoScreenData;  // the record store's blocks stay registered for later tests
    InitInfoScreen(InfoScreenData);
    Gra_ResetProcs();
    InitQzSound();
    testing_support::CaptureDebugger();
  }
  void TearDown() override {
    platform::SetDebuggerSink(nullptr);
    InitQzSound();
    InitTextureTable();
    InfoScreenData = savedInfo_;
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }
  // A bitmap as the spelling's file and the decoy under the record's bytes.
  void WriteBitmaps(const std::string& folder, const record_names::Spelling& s, const std::string& tail) {
    record_names::WriteNamedAndDecoy(base_ + folder, s, tail, gfx_test::SolidBmp(kNamedSide, kNamedSide, {}),
                                     gfx_test::SolidBmp(kDecoySide, kDecoySide, {}));
  }
  std::string oldDir_, base_;
  TInfoScreenData savedInfo_{};
};

TEST_F(RecordNames, LoadersLookForTheNamesAsTheDiskSpellsThem) {
  struct Join {
    const char* what;
    // Writes the files under the name (with the spelling's letters) and loads what names it;
    // gives the side of the bitmap read.
    std::function<int(const record_names::Spelling&)> load;
  };
  const Join joins[] = {
      {"a texture by name",
       [&](const record_names::Spelling& s) {
         WriteBitmaps("gfx/", s, ".bmp");
         return TextureTable[LoadTexture(s.record + ".bmp", 0, 0, true)].Width;
       }},
      {"a texture a mesh names",
       [&](const record_names::Spelling& s) {
         WriteBitmaps("buildings/", s, ".bmp");
         sample_mesh::MeshFile m;
         m.textures = {{s.record + ".bmp", 0}};
         const uint8_t white[4] = {255, 255, 255, 255};
         m.AddBox(0, 0, 0, 1, 1, 1, white, 1, 0);
         WriteFileBytes(base_ + "vehicles/box.msh2", m.Bytes());
         const auto mesh = std::make_unique<TMesh2>();
         LoadMesh2(*mesh, "vehicles\\", "box.msh2");
         return TextureTable[mesh->Polygons[0].Texture].Width;
       }},
      {"a frame list and the frame it names",
       [&](const record_names::Spelling& s) {
         record_names::WriteNamedAndDecoy(base_ + "gfx/", s, ".lst", s.record + "-1.bmp\r\n", "decoy.bmp\r\n");
         WriteSolidBmp(base_ + "gfx/decoy.bmp", kDecoySide);
         WriteBitmaps("gfx/", s, "-1.bmp");
         const TTextureEntry& list = TextureTable[LoadTexture(s.record + ".lst", 0, 0, true)];
         return list.FrameCount == 1 ? TextureTable[TextureFrames[list.FirstFrame]].Width : 0;
       }},
      {"a font's glyphs and picture",
       [&](const record_names::Spelling& s) {
         WriteFileBytes(base_ + "ui/" + s.disk + ".fnt", std::string(7168, '\0'));
         WriteBitmaps("ui/", s, ".bmp");
         TFont3D font{};
         try {
           LoadFont(font, s.record);
         } catch (const testing_support::FatalError&) {
           return 0;  // no glyph table
         }
         return static_cast<int>(font.XScale);
       }},
      {"a sound",
       [&](const record_names::Spelling& s) {
         // The rate stands in for the side.
         const auto wave = [](int side) { return MakeWaveFile(1, side * 1000, 8, std::string(800, 'A')); };
         record_names::WriteNamedAndDecoy(base_ + "sfx/", s, ".wav", wave(kNamedSide), wave(kDecoySide));
         SoundSystem.Enabled = 1;
         RegisterSample(1, s.record + ".wav", 0, 0, false);
         EnsureSampleLoaded(1);
         return SoundSamples[1].Loaded ? SoundSamples[1].SampleRate / 1000 : 0;
       }},
  };
  char tag = 'A';  // each join names files of its own
  for (const Join& join : joins) {
    ++tag;
    for (const record_names::Spelling& s : record_names::LoadedSpellings()) {
      SCOPED_TRACE(std::string(join.what) + ", " + s.what);
      InitTextureTable();
      testing_support::Warnings().clear();
      EXPECT_EQ(Found(join.load({s.what, tag + s.record, tag + s.disk})), Found(kNamedSide));
      EXPECT_EQ(testing_support::Warnings(), std::vector<std::string>{});
    }
  }
}

}  // namespace

}  // namespace test_engine_record_names_test
