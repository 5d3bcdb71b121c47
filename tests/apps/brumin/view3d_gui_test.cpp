// The building editor's window driven under Xvfb: the page change builds the preview from the
// grids, the view shows its meshes and node spheres (pixels read back), right-drag steering, the
// name per language, the grids' rules and AutoBound.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/brumin/glwindow.h"
#include "apps/brumin/mainform.h"
#include "apps/brumin/textures.h"
#include "apps/brumin/view3d.h"
#include "tests/apps/brumin/form_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_view3d_gui_test {

using brumin_test::BruminForm;

namespace {

using gl_readback::ReadRgb;
using gl_readback::Rgb;

constexpr Rgb kSky{0, 0, 128};

// Draws one frame and reads the given pixels of it (from the bottom left).
std::vector<Rgb> DrawAndRead(brumin::MainForm& f, const std::vector<QPoint>& at) {
  std::vector<Rgb> got;
  f.OGLW->OnRedrawWorld = [&](brumin::TOpenGl&) {
    f.OGLWRedrawWorld();
    for (const QPoint& p : at) got.push_back(ReadRgb(p.x(), p.y()));
  };
  f.drawtimerTimer();
  return got;
}

TEST_F(BruminForm, PageChangeLoadsTheCheckedMeshRowAndTheViewShowsIt) {
  RunForm([](brumin::MainForm& f) {
    EXPECT_EQ(DrawAndRead(f, {{269, 217}})[0], kSky);
    f.SGrid_Meshes->setCell(1, 1, "'samplehouse.msh2'");
    f.SGrid_Meshes->setCell(3, 1, "-2");
    f.SGrid_Meshes->setCell(4, 1, "-40");
    f.SGrid_Meshes->setCell(6, 1, "30");
    f.MeshRowBoxes[1]->setChecked(true);
    (*f.PreviewBlocks)[1].ScriptPlacement.X = 500;  // a rebuild clears the script's placement
    f.Notebook->setCurrentIndex(7);
    const brumin::TPreviewBlock& block = (*f.PreviewBlocks)[1];
    ASSERT_TRUE(block.Loaded);
    EXPECT_GT(block.Mesh.VertexCount, 0);
    EXPECT_EQ(block.RowPlacement.Z, -40.0f);
    EXPECT_EQ(block.RowPlacement.Gier, 30.0f);
    EXPECT_EQ(block.ScriptPlacement.X, 0.0f);
    EXPECT_NE(DrawAndRead(f, {{269, 217}})[0], kSky);  // the house stands in front of the camera

    // Unchecked, the block keeps its mesh but is not drawn.
    f.MeshRowBoxes[1]->setChecked(false);
    f.Notebook->setCurrentIndex(0);
    EXPECT_FALSE(block.Loaded);
    EXPECT_GT(block.Mesh.VertexCount, 0);
    EXPECT_EQ(DrawAndRead(f, {{269, 217}})[0], kSky);
  });
}

// "Load it" on the sample house: the view shows the house's mesh row.
TEST_F(BruminForm, LoadItShowsTheLoadedBuildingInTheView) {
  RunForm([](brumin::MainForm& f) {
    const QPoint centre(269, 217);
    EXPECT_EQ(DrawAndRead(f, {centre})[0], kSky);
    ASSERT_GE(f.CB_Filenames->count(), 1);
    f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample house (samplehouse.bif)"));
    QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
    ASSERT_TRUE((*f.PreviewBlocks)[1].Loaded);
    EXPECT_NE(DrawAndRead(f, {centre})[0], kSky);
  });
}

// The sample house's wall bitmap missing at "Load it": its walls draw untextured and the log says
// so. Put into gfx\ afterwards, it is the walls' texture at the next "Load it", which logs nothing.
TEST_F(BruminForm, AWallBitmapAddedAfterALoadShowsAtTheNextLoad) {
  const std::string wall = base_ + "gfx/hwall.bmp", aside = base_ + "hwall.aside";
  ASSERT_EQ(std::rename(wall.c_str(), aside.c_str()), 0);
  RunForm([&](brumin::MainForm& f) {
    // The slot of the block's textures that holds the wall bitmap, 0 for none.
    const auto wallSlot = [&] {
      f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample house (samplehouse.bif)"));
      QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
      const brumin::TMeshBlock& mesh = (*f.PreviewBlocks)[1].Mesh;
      for (int k = 1; k <= mesh.TextureSlotCount; ++k) {
        const uint16_t slot = mesh.SlotAt(k);
        if (slot != 0 && brumin::MeshTextureTable[slot].FileName.str() == "hwall.bmp") return slot;
      }
      return uint16_t{0};
    };
    const std::string missing = "Datei hwall.bmp nicht existent!\r\n";
    EXPECT_EQ(wallSlot(), 0);
    const std::string log = testing_support::ReadFileBytes(brumin::MeshLogFileName());
    EXPECT_NE(log.find(missing), std::string::npos) << log;
    ASSERT_EQ(std::rename(aside.c_str(), wall.c_str()), 0);
    const uint16_t slot = wallSlot();
    ASSERT_NE(slot, 0);
    EXPECT_EQ(brumin::MeshTextureTable[slot].Width, 64);
    EXPECT_EQ(testing_support::ReadFileBytes(brumin::MeshLogFileName()), log);
  });
}

// "Load it" on the sample house, seen from the start camera with the page's switches as the load
// leaves them (nodes shown, smoking): the house takes a fair share of the view, and the box's
// bands, the smoke marker, the node spheres and their captions hide next to nothing of it. The
// frame is read once as drawn and once with the meshes alone, whose pixels not left in the sky's
// colour are the house's.
TEST_F(BruminForm, TheLoadedSampleHouseShowsUnhiddenFromTheStartCamera) {
  RunForm([](brumin::MainForm& f) {
    f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample house (samplehouse.bif)"));
    QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
    ASSERT_TRUE((*f.PreviewBlocks)[1].Loaded);
    EXPECT_TRUE(f.CB_ShowNodes->isChecked());
    EXPECT_TRUE(f.smoking->isChecked());
    const int w = f.OGLW->CachedWidth(), h = f.OGLW->CachedHeight();
    std::vector<uint8_t> whole, meshes;
    // The clock held: the spheres keep their turn, and the script, due at most in the first of the
    // frames, rests in the two that are read, so the vane stands alike in both.
    platform::SetTickSource([] { return uint32_t{100000}; });
    DrawAndRead(f, {});
    f.OGLW->OnRedrawWorld = [&](brumin::TOpenGl&) {
      f.OGLWRedrawWorld();
      whole = gl_readback::ReadFrame(w, h);
    };
    f.drawtimerTimer();
    f.OGLW->OnRedrawWorld = [&](brumin::TOpenGl&) {
      GraGL.glEnable(glk::TEXTURE_2D);
      brumin::DrawPreviewMeshes(*f.PreviewBlocks);
      meshes = gl_readback::ReadFrame(w, h);
    };
    f.drawtimerTimer();
    platform::SetTickSource(nullptr);
    EXPECT_EQ(f.L_Coords->text(), "X : 0.0 Y : 0.0 Z : 30.0 NICK : 0.0 GIER : 0.0 ROLL : 0.0");
    ASSERT_EQ(whole.size(), meshes.size());
    ASSERT_GT(w * h, 0);

    const auto rgb = [](const std::vector<uint8_t>& px, size_t i) { return Rgb{px[i], px[i + 1], px[i + 2]}; };
    int house = 0, unhidden = 0;
    for (size_t i = 0; i < meshes.size(); i += 4) {
      if (rgb(meshes, i) == kSky) continue;
      ++house;
      unhidden += rgb(whole, i) == rgb(meshes, i);
    }
    EXPECT_GT(house, w * h / 20);
    EXPECT_GE(unhidden, house * 97 / 100) << house - unhidden << " of the house's " << house << " pixels hidden";
    EXPECT_NE(whole, meshes);  // the bands and the markers are drawn
  });
}

uint32_t g_now = 0;

// The sample house comes with its script compiled: loaded, it turns the weather vane on its roof
// (mesh row 2) three degrees a frame, and the view shows the vane in another place.
TEST_F(BruminForm, TheSampleHousesScriptTurnsItsWeatherVane) {
  RunForm([](brumin::MainForm& f) {
    f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample house (samplehouse.bif)"));
    QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
    EXPECT_TRUE(brumin_test::Boxes().empty());
    ASSERT_FALSE(f.CodeStream.empty());
    const brumin::TPreviewBlock& vane = (*f.PreviewBlocks)[2];
    ASSERT_TRUE(vane.Loaded);
    EXPECT_GT(vane.Mesh.VertexCount, 0);
    // Look down at the vane from above it, so that its arrow shows against the roof.
    f.OGLW->glDriver->Observer.AugX = vane.RowPlacement.X;
    f.OGLW->glDriver->Observer.AugY = vane.RowPlacement.Y + 40.0L;
    f.OGLW->glDriver->Observer.AugZ = vane.RowPlacement.Z;
    f.OGLW->glDriver->Observer.Nick = 90.0L;
    g_now = 100000;
    platform::SetTickSource([] { return g_now; });
    std::vector<float> turns;
    std::vector<std::vector<Rgb>> pictures;
    std::vector<QPoint> ring;
    for (int a = 0; a < 360; a += 3)  // a ring crossed by the arrow, a little inside its tip
      ring.push_back(QPoint(269 + int(std::lround(12 * std::cos(a * M_PI / 180))),
                            217 + int(std::lround(12 * std::sin(a * M_PI / 180)))));
    for (int i = 0; i < 4; ++i) {
      g_now += 25;  // each frame more than 20 ms after the last run: the script runs in every one
      const int32_t frame = f.Frame;
      pictures.push_back(DrawAndRead(f, ring));
      turns.push_back(vane.ScriptPlacement.Gier);
      EXPECT_FLOAT_EQ(turns.back(), float(frame % 120) * 3.0f);
    }
    platform::SetTickSource(nullptr);
    for (size_t i = 1; i < turns.size(); ++i) EXPECT_NE(turns[i], turns[i - 1]);
    EXPECT_NE(pictures.front(), pictures.back());
  });
}

TEST_F(BruminForm, NodeSpheresShowInTheirKindsColourWhileNodesAreShown) {
  RunForm([](brumin::MainForm& f) {
    // A station node at the origin: its sphere (radius 2, lifted by 2) lies above the centre. It
    // links to a node the table does not hold, which is not followed.
    f.NodeStationBoxes[1]->setChecked(true);
    f.SGrid_Nodes->setCell(4, 1, "250");
    f.Notebook->setCurrentIndex(5);
    ASSERT_TRUE(f.PreviewNodes[1].Visible);
    EXPECT_EQ(f.PreviewNodes[1].Kind, 1);
    const QPoint sphere(269, 242);
    // The spheres turn with the tick counter: hold it where the sphere shows its face.
    platform::SetTickSource([] { return uint32_t{0}; });
    Rgb at = DrawAndRead(f, {sphere})[0];
    platform::SetTickSource(nullptr);
    EXPECT_EQ(at[0], 0);
    EXPECT_GT(at[1], 0);
    EXPECT_EQ(at[2], 0);
    f.CB_ShowNodes->setChecked(false);
    EXPECT_EQ(DrawAndRead(f, {sphere})[0], kSky);
    // The camera line is written every frame.
    EXPECT_EQ(f.L_Coords->text(), "X : 0.0 Y : 0.0 Z : 30.0 NICK : 0.0 GIER : 0.0 ROLL : 0.0");
  });
}

TEST_F(BruminForm, RightDragTurnsTheCameraFromTheViewCentre) {
  RunForm([](brumin::MainForm& f) {
    const QPoint centre(f.OGLW->CachedWidth() / 2, f.OGLW->CachedHeight() / 2);
    QTest::mousePress(f.OGLW, Qt::RightButton, Qt::NoModifier, centre);
    EXPECT_EQ(brumin::ViewCentreX, centre.x());
    EXPECT_EQ(brumin::ViewCentreY, centre.y());
    // The cursor jump may or may not bring a move of its own (late on a loaded machine); the skip
    // is used up either way.
    if (!QTest::qWaitFor([] { return !brumin::IgnoreMouseMove; }, 1000))
      QTest::mouseMove(f.OGLW, centre + QPoint(1, 1));
    EXPECT_FALSE(brumin::IgnoreMouseMove);
    EXPECT_EQ(f.OGLW->glDriver->Observer.Gier, 0.0L);
    QTest::mouseMove(f.OGLW, centre + QPoint(40, 0));
    QTest::mouseRelease(f.OGLW, Qt::RightButton, Qt::NoModifier, centre + QPoint(40, 0));
    EXPECT_EQ(f.OGLW->glDriver->Observer.Gier, 10.0L);
    EXPECT_TRUE(brumin::IgnoreMouseMove);  // recentred after the step
    DrawAndRead(f, {});
    EXPECT_EQ(f.L_Coords->text(), "X : 0.0 Y : 0.0 Z : 30.0 NICK : 0.0 GIER : 10.0 ROLL : 0.0");
  });
}

TEST_F(BruminForm, NamePerLanguageStaysInsideTheTable) {
  RunForm([](brumin::MainForm& f) {
    f.CB_Language->setCurrentIndex(1);
    f.E_BuildingName->setText("Rathaus");
    f.E_BuildingNameKeyUp();
    EXPECT_EQ(f.NameTable[1].Name.str(), "Rathaus");
    EXPECT_EQ(f.NameTable[1].Language.str(), "English");
    f.CB_Language->setCurrentIndex(0);
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_BuildingName->text(), "");
    f.CB_Language->setCurrentIndex(1);
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_BuildingName->text(), "Rathaus");

    // A language past the 20 entries takes an unused one; when every entry holds another
    // language's name, it neither stores nor shows a name.
    for (int i = 0; i < 25; ++i) f.CB_Language->addItem(QString("Lang%1").arg(i));
    f.CB_Language->setCurrentIndex(22);
    f.E_BuildingName->setText("Far");
    f.E_BuildingNameKeyUp();
    EXPECT_EQ(f.NameTable[0].Language.str(), "Lang20");
    EXPECT_EQ(f.NameTable[0].Name.str(), "Far");
    for (size_t i = 2; i < 20; ++i) f.NameTable[i] = {"Other", "x"};
    f.CB_Language->setCurrentIndex(23);
    f.E_BuildingName->setText("Farther");
    const auto before = f.NameTable;
    f.E_BuildingNameKeyUp();
    for (size_t i = 0; i < 20; ++i) {
      EXPECT_EQ(f.NameTable[i].Name.str(), before[i].Name.str()) << i;
      EXPECT_EQ(f.NameTable[i].Language.str(), before[i].Language.str()) << i;
    }
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_BuildingName->text(), "");
    // The combo takes no keys.
    f.CB_Language->setCurrentIndex(0);
    QTest::keyClick(f.CB_Language, Qt::Key_Down);
    EXPECT_EQ(f.CB_Language->currentIndex(), 0);
  });
}

TEST_F(BruminForm, GridRulesAutoBoundAndTheMeshChoice) {
  RunForm([this](brumin::MainForm& f) {
    // Cells that hold a row's controls cannot be selected.
    EXPECT_FALSE(f.SGrid_Ways->item(3, 1)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(f.SGrid_Ways->item(3, 6)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(f.SGrid_Ways->item(3, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(f.SGrid_Nodes->item(3, 6)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(f.SGrid_Nodes->item(3, 5)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(f.SGrid_Meshes->item(3, 1)->flags() & Qt::ItemIsSelectable);
    for (const char* ok : {"0", "9", ".", "\x08", "\r", "\x1b", "\x07"})
      EXPECT_TRUE(brumin::MainForm::SGrid_WaysKeyPress(QChar(ok[0]))) << int(ok[0]);
    for (const char* refused : {"a", "-", ",", " ", "+"})
      EXPECT_FALSE(brumin::MainForm::SGrid_WaysKeyPress(QChar(refused[0]))) << refused;
    EXPECT_EQ(f.SGrid_NodesGetEditMask(4, 1), "99");
    EXPECT_EQ(f.SGrid_NodesGetEditMask(3, 1), "");
    // Typed into a ways cell, only the digits arrive; a link cell takes two digits.
    f.Notebook->setCurrentIndex(4);
    f.SGrid_Ways->editItem(f.SGrid_Ways->item(2, 2));
    QLineEdit* editor = f.SGrid_Ways->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "x1y2");
    EXPECT_EQ(editor->text(), "12");
    f.Notebook->setCurrentIndex(5);
    f.SGrid_Nodes->editItem(f.SGrid_Nodes->item(3, 4));
    editor = f.SGrid_Nodes->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "1a23");
    EXPECT_EQ(editor->text(), "12");

    // AutoBound with no mesh leaves the author's box as it is.
    f.bbx[0]->setText("1.5");
    f.bbz[3]->setText("-2.5");
    f.btop->setText("7.0");
    f.AutoBoundB->click();
    EXPECT_EQ(f.bbx[0]->text(), "1.5");
    EXPECT_EQ(f.bbz[1]->text(), "0.0");
    EXPECT_EQ(f.bbz[3]->text(), "-2.5");
    EXPECT_EQ(f.btop->text(), "7.0");
    EXPECT_EQ(f.bbottom->text(), "0.0");

    // A double-click on a Mid row's file cell chooses its mesh.
    QString title;
    const std::string tower = base_ + "buildings/tower.msh2";
    brumin::SetFileDialogRunner([&](QFileDialog& dlg, QString& chosen) {
      title = dlg.windowTitle();
      chosen = QString::fromStdString(tower);
      return true;
    });
    const int row = 12;
    f.SGrid_MeshesMouseMove(QPoint(f.SGrid_Meshes->columnViewportPosition(1) + 5,
                                   f.SGrid_Meshes->rowViewportPosition(row) + 5));
    f.SGrid_MeshesDblClick();
    EXPECT_EQ(title, "Select mesh-file to open");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, row), "'tower.msh2'");
    EXPECT_TRUE(f.MeshRowBoxes[row]->isChecked());
    EXPECT_EQ(f.MeshPathMid, tower);
    EXPECT_TRUE(f.MeshPathNear.empty());
  });
}

}  // namespace

}  // namespace test_apps_brumin_view3d_gui_test
