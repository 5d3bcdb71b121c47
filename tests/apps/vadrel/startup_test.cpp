#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "apps/vadrel/mainform.h"
#include "economy/step/tick.h"
#include "economy/windows/gamewindows.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "engine/files/repository.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"
#include "script/sdatabase.h"
#include "tests/support/editor_form.h"
#include "tests/support/test_support.h"
#include "tools/sample_gfx.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_vadrel_startup_test {

using testing_support::MakeTempFolder;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

std::vector<std::pair<std::string, std::string>> g_boxes;

class VadrelStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = platform::CurrentDir();
    base_ = MakeTempFolder("base");
    for (const char* sub : {"ui", "gfx", "vehicles"}) std::filesystem::create_directory(base_ + sub);
    WriteFileBytes(base_ + "ui/English.lgd", "HELLO\r\nHello\r\n@@\r\n^^\r\n");
    WriteFileBytes(base_ + "ui/Deutsch.lgd", "HELLO\r\nHallo\r\n@@\r\n^^\r\n");
    FreeLanguages();
    vadrel::FormUnitStart();
    std::string error;
    // The base folder holds no "newspaper" folder: the editor reads no news.
    ASSERT_TRUE(sample_gfx::WriteSampleGraphics(base_, error)) << error;
    // The ini names the base folder without its trailing '/'.
    WriteFileBytes(base_ + "vadrel.ini", base_.substr(0, base_.size() - 1) + "\r\n");
    ASSERT_EQ(chdir(base_.c_str()), 0);
    logFolder_ = MakeTempFolder("vlog");
    sys_test::SetLogFolder(logFolder_);
    g_boxes.clear();
    platform::SetMessageBoxSink([](const std::string& c, const std::string& t) { g_boxes.push_back({c, t}); });
  }
  void TearDown() override {
    platform::SetMessageBoxSink(nullptr);
    sys_hooks::ShowFatal = nullptr;  // installed by the form unit's start
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }
  std::string oldDir_, base_, logFolder_;
};

TEST_F(VadrelStartup, RunsTheMainLoopUntilTheWindowCloses) {
  vadrel::MainForm form;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, &form, [&form] {
    if (form.frames() >= 3) form.close();
  });
  closer.start(10);
  form.FormCreate();
  EXPECT_TRUE(form.terminated());
  EXPECT_EQ(form.failedStep(), 0);
  EXPECT_GT(form.frames(), 0u);
  EXPECT_EQ(form.windowTitle(), "Corvane Vadrel v10.0");
  EXPECT_TRUE(g_boxes.empty());

  const std::string base = base_.substr(0, base_.size() - 1) + "\\";
  EXPECT_EQ(Base_DIR, base);
  EXPECT_EQ(Work_DIR, base + "vehicles\\");
  // The log holds its head and the two folder lines, and no warning of the missing news file:
  // the test world runs no news, so none is read.
  EXPECT_EQ(ReadFileBytes(logFolder_ + "SYS_Debug.txt"),
            "Ostrel Debugfile\r\n0:Base_DIR=" + base + "\r\n0:Work_DIR=" + base + "vehicles\\\r\n");
  // The simulation's windows hang in the game's window tree; every hook of the step is installed
  // (the start-up's check warned about none).
  EXPECT_EQ(RootWindow, &GameRootWindow);
  EXPECT_EQ(MessageBox3D.Parent, &GameRootWindow);
  EXPECT_EQ(TrainListWindow.List, &TrainList);
  EXPECT_TRUE(step_hooks::AtDefault().empty());

  // Start values of the grids and the camera.
  EXPECT_EQ(form.SGrid_Meshes->cell(1, 0), "FILENAME");
  EXPECT_EQ(form.SGrid_Meshes->cell(1, 3), "NONE");
  EXPECT_EQ(form.SGrid_Meshes->cell(7, 5), "0.0");
  EXPECT_EQ(form.SGrid_Points->cell(3, 0), "Z");
  EXPECT_EQ(form.SGrid_Goods->cell(0, 11), "12");
  EXPECT_EQ(form.SGrid_SpecialVars->cell(1, 10), "False");
  EXPECT_EQ(form.lightcoords->cell(0, 51), "51");
  EXPECT_EQ(form.lightconel->cell(0, 3), "Light 3");
  EXPECT_EQ(form.lightconel->cell(2, 0), "Stencil");
  EXPECT_EQ(form.silcrcoord->cell(2, 1), "0.0");
  for (int k = 1; k <= 5; ++k) EXPECT_FALSE(form.MeshRowBoxes[k]->isChecked());
  // The language combo lists the loaded languages; English is current.
  ASSERT_EQ(form.CB_Language->count(), 2);
  EXPECT_EQ(form.CB_Language->itemText(0), "Deutsch");
  EXPECT_EQ(form.CB_Language->itemText(1), "English");
  EXPECT_EQ(form.CB_Language->currentIndex(), 0);
  EXPECT_EQ(CurrentLanguage->Name, "English");
  EXPECT_EQ(form.ScriptFileName, "NONE.MAS");
  EXPECT_FLOAT_EQ(Players[1].Camera.Gier, 140.0f);
  EXPECT_FLOAT_EQ(Players[1].Camera.Nick, -20.0f);
  EXPECT_EQ(GameTime, 0u);  // 500 simulation steps changed nothing
  // The test track: 4 rail and 3 road pieces, their ways finished for player 1 (the free build
  // mode of their completion is over), each piece's curved mesh with the texture loaded before its
  // curve.
  ASSERT_EQ(form.RailPieceCount, 4);
  ASSERT_EQ(form.RoadPieceCount, 3);
  EXPECT_EQ(FreeBuildMode, 0);
  const struct {
    const std::array<TCurvePiece, 11>& pieces;
    const std::array<TMesh2, 11>& meshes;
    int count;
    uint16_t texture;
  } curves[] = {{*form.RailPieces, *form.RailPieceMeshes, 4, StandardTextures[0]},
                {*form.RoadPieces, *form.RoadPieceMeshes, 3, StandardTextures[3]}};
  for (const auto& c : curves) {
    for (int k = 1; k <= c.count; ++k) {
      TWay w{};
      w.A_Read(c.pieces[k].Way.Index);
      EXPECT_EQ(w.State, 2);
      EXPECT_EQ(w.Owner, 1);
      // Bent in 5 segments of 6 vertices a point, with both end caps.
      EXPECT_EQ(c.meshes[k].VertexCount, 6 * 5 + 6 + 8);
      EXPECT_EQ(c.meshes[k].Polygon(1).Texture, c.texture);
    }
  }
  // The current directory is the base folder at the end of start-up.
  EXPECT_EQ(platform::CurrentDir() + "/", base_);
}

TEST_F(VadrelStartup, LoadsItsTexturesAndFontFromTheSampleData) {
  vadrel::MainForm form;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, &form, [&form] {
    if (form.frames() >= 2) form.close();
  });
  closer.start(10);
  form.FormCreate();
  ASSERT_EQ(form.failedStep(), 0);

  // Game textures from gfx_hi\, halved once at the default texture detail 2.
  struct Loaded {
    int32_t slot;
    const char* name;
    int32_t side;
  };
  const Loaded loaded[] = {
      {StandardTextures[0], "GLEIS1.BMP", 64},
      {StandardTextures[3], "STRASSE1.BMP", 64},
      {form.SmokeTexture, "SMOKESOURCE.BMP", 32},
      {form.GrassTexture, "NLGRASB.BMP", 64},
  };
  for (const Loaded& l : loaded) {
    ASSERT_GE(l.slot, kFirstGameTextureSlot) << l.name;
    const TTextureEntry& e = TextureTable[l.slot];
    EXPECT_EQ(e.Name.str(), l.name);
    EXPECT_EQ(e.Width, l.side) << l.name;
    EXPECT_EQ(e.Height, l.side) << l.name;
    EXPECT_NE(e.GLName, 0u) << l.name;
  }
  EXPECT_EQ(StandardTextures[0], kFirstGameTextureSlot);

  // The font: its picture is the first user-interface texture, colour-keyed, 256 x 256.
  EXPECT_EQ(form.NodeFont.Name.str(), "times");
  EXPECT_EQ(form.NodeFont.TextureSlot, 1);
  EXPECT_EQ(TextureTable[1].Name.str(), "TIMES.BMP");
  EXPECT_EQ(TextureTable[1].State, 1);
  EXPECT_FLOAT_EQ(form.NodeFont.XScale, 256.0f);
  EXPECT_FLOAT_EQ(form.NodeFont.YScale, 256.0f);
  EXPECT_GT(form.NodeFont.Glyphs[static_cast<unsigned char>('X')].Advance, 0.0f);

  // Nothing was warned about: the log holds only the two directory lines.
  const std::string base = base_.substr(0, base_.size() - 1) + "\\";
  EXPECT_EQ(ReadFileBytes(logFolder_ + "SYS_Debug.txt"),
            "Ostrel Debugfile\r\n0:Base_DIR=" + base + "\r\n0:Work_DIR=" + base + "vehicles\\\r\n");
  // The light of the start-up weather.
  EXPECT_FLOAT_EQ(LightScale, 3.3f);
  EXPECT_FLOAT_EQ(AmbientLight, 0.666f);
  EXPECT_GE(Gra_Counter(kGraCountSwaps), form.frames());
}

// A start-up that stopped leaves its window visible without frames, and closing the window is the
// end of the program (the application quits when its last window closes). The caption is set at
// step 11: a start-up stopped before it shows none.
void ExpectStoppedWindowThatClosesTheProgram(vadrel::MainForm& form) {
  editor_test::ExpectStoppedWindowThatClosesTheProgram(form);
  EXPECT_EQ(form.windowTitle() == "Corvane Vadrel v10.0", form.failedStep() > 11);
}

TEST_F(VadrelStartup, MissingWorkFolderStopsStartUpWithAMessageNamingIt) {
  std::filesystem::remove(base_ + "vehicles");
  vadrel::MainForm form;
  form.FormCreate();
  EXPECT_EQ(form.failedStep(), 10);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].second.find(base_ + "vehicles/"), std::string::npos) << g_boxes[0].second;
  ExpectStoppedWindowThatClosesTheProgram(form);
}

TEST_F(VadrelStartup, MissingBaseFolderStopsBeforeAnythingIsReadFromIt) {
  const std::string missing = base_ + "nowhere";
  WriteFileBytes(base_ + "vadrel.ini", missing + "\r\n");
  vadrel::MainForm form;
  form.FormCreate();
  EXPECT_EQ(form.failedStep(), 6);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].second.find(missing + "/"), std::string::npos) << g_boxes[0].second;
  EXPECT_EQ(Languages.Count, 0);
  ExpectStoppedWindowThatClosesTheProgram(form);
}

TEST_F(VadrelStartup, BaseFolderWithoutLanguageFilesStopsWithAMessageNamingItsFolder) {
  std::filesystem::remove(base_ + "ui/English.lgd");
  std::filesystem::remove(base_ + "ui/Deutsch.lgd");
  vadrel::MainForm form;
  form.FormCreate();
  EXPECT_EQ(form.failedStep(), 9);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].second, "No language file (*.lgd) in " + base_ + "ui/");
  ExpectStoppedWindowThatClosesTheProgram(form);
}

// A language folder without a language file that can be read stops the start-up with the message
// naming the folder; a file that cannot be read beside one that can is left out with a warning.
TEST_F(VadrelStartup, LanguageFolderWithoutAReadableFileStopsWithAMessageNamingItsFolder) {
  std::filesystem::remove(base_ + "ui/English.lgd");
  std::filesystem::remove(base_ + "ui/Deutsch.lgd");
  std::filesystem::create_symlink(base_ + "ui/nowhere.lgd", base_ + "ui/Broken.lgd");
  std::filesystem::create_symlink("Loop.lgd", base_ + "ui/Loop.lgd");
  {
    vadrel::MainForm form;
    form.FormCreate();
    EXPECT_EQ(form.failedStep(), 9);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].second, "No language file (*.lgd) in " + base_ + "ui/");
    EXPECT_EQ(Languages.Count, 0);
    ExpectStoppedWindowThatClosesTheProgram(form);
  }
  g_boxes.clear();
  WriteFileBytes(base_ + "ui/English.lgd", "HELLO\r\nHello\r\n@@\r\n^^\r\n");
  vadrel::MainForm form;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, &form, [&form] { form.close(); });
  closer.start(10);
  form.FormCreate();
  EXPECT_EQ(form.failedStep(), 0);
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_EQ(Languages.Count, 1);
  EXPECT_EQ(CurrentLanguage->Name, "English");
  const std::string log = ReadFileBytes(logFolder_ + "SYS_Debug.txt");
  EXPECT_NE(log.find("language: cannot be read, left out: " + base_.substr(0, base_.size() - 1) + "\\ui\\Loop.lgd"),
            std::string::npos)
      << log;
}

TEST_F(VadrelStartup, TheFormUnitsEndFreesTheLanguageTexts) {
  editor_test::ExpectUnitEndFreesTheLanguages(base_, vadrel::FormUnitEnd);
  vadrel::FormUnitStart();  // the registry the later tests of this process run on
}

// A file of the test world that cannot be read (here the rail's texture, an archive entry shorter
// than its directory says) stops start-up with the file layer's input/output error.
TEST_F(VadrelStartup, AnUnreadableTestWorldFileStopsStartUpWithTheInputOutputError) {
  for (const char* folder : {"gfx/", "gfx_hi/"}) std::filesystem::remove(base_ + folder + "gleis1.bmp");
  WriteFileBytes(base_ + "textures.arc", "BM");
  ASSERT_TRUE(xOpenArchive(base_ + "textures.arc", {{"gfx\\gleis1.bmp", 500, 0}}));
  vadrel::MainForm form;
  form.FormCreate();
  xCloseArchive();
  EXPECT_EQ(form.failedStep(), 17);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].second, "I/O error 5 (Input/output error): archive entry is short: GFX\\GLEIS1.BMP");
  // The window stays open without frames.
  EXPECT_FALSE(form.terminated());
  EXPECT_EQ(form.frames(), 0u);
  EXPECT_TRUE(form.isVisible());
}

class VadrelFailedStartup : public VadrelStartup, public ::testing::WithParamInterface<editor_test::FailedStart> {
 protected:
  void TearDown() override {
    xCloseArchive();
    VadrelStartup::TearDown();
  }
};

// After a failed step the window shows what start-up made of it, and none of it takes input: a
// page, a button, a grid or the view reached there would act on the controls and data of the
// steps that never ran. Every click leaves the program running and writes nothing; closing the
// window ends it.
TEST_P(VadrelFailedStartup, TheWindowTakesNoInputAndWritesNothingUntilItIsClosed) {
  GetParam().make(base_);
  vadrel::MainForm form;
  form.FormCreate();
  ASSERT_EQ(form.failedStep(), GetParam().step);
  ASSERT_EQ(g_boxes.size(), 1u);
  const std::vector<std::string> before = editor_test::FileTree(base_);
  const TPlacement camera = Players[1].Camera;
  int dialogs = 0;
  vadrel::SetFileDialogRunner([&](QFileDialog&, QString& chosen) {
    ++dialogs;
    chosen = QString::fromStdString(base_ + "gfx/anything.msh2");
    return true;
  });
  editor_test::ClickEverything(form, form.OGLW);
  vadrel::SetFileDialogRunner(nullptr);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(editor_test::FileTree(base_), before);
  EXPECT_EQ(std::memcmp(&Players[1].Camera, &camera, sizeof(camera)), 0);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(form.SGrid_Meshes->cell(1, k), form.failedStep() > 13 ? "NONE" : "") << k;
  ExpectStoppedWindowThatClosesTheProgram(form);
}

// Each start-up step that can fail, with how the base folder fails it.
std::vector<editor_test::FailedStart> VadrelStartFailures() {
  std::vector<editor_test::FailedStart> failures = editor_test::SharedStartFailures("vadrel.ini", "vehicles", 6, 9, 10);
  failures.push_back({"TestWorldFileUnreadable", 17, [](const std::string& base) {
                        for (const char* folder : {"gfx/", "gfx_hi/"}) std::filesystem::remove(base + folder + "gleis1.bmp");
                        WriteFileBytes(base + "textures.arc", "BM");
                        ASSERT_TRUE(xOpenArchive(base + "textures.arc", {{"gfx\\gleis1.bmp", 500, 0}}));
                      }});
  return failures;
}

INSTANTIATE_TEST_SUITE_P(EachStep, VadrelFailedStartup, ::testing::ValuesIn(VadrelStartFailures()),
                         editor_test::FailedStartName);

TEST_F(VadrelStartup, TheFormUnitsEndFreesTheScriptRegistry) {
  ASSERT_NE(ExtProcedures, nullptr);
  EXPECT_GT(ExtProcCount(), 0);
  vadrel::FormUnitEnd();
  EXPECT_EQ(ExtProcedures, nullptr);
  EXPECT_EQ(ExtVariables, nullptr);
  EXPECT_EQ(ExtProcCount(), 0);
  vadrel::FormUnitStart();  // the registry the later tests of this process run on
}

}  // namespace

}  // namespace test_apps_vadrel_startup_test
