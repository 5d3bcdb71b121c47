// The building editor started on a small base folder: its start-up, window, pages and their
// controls, the script names it registers, its first frames and the main loop's end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/brumin/glwindow.h"
#include "apps/brumin/mainform.h"
#include "engine/base/diagnostics.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "engine/render/graphics.h"
#include "script/interpreter.h"
#include "script/sdatabase.h"
#include "tests/apps/brumin/form_fixture.h"
#include "tests/support/gl_readback.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_mainform_test {

using brumin_test::BruminForm;
using brumin_test::Boxes;
using brumin_test::Find;

namespace {

using gl_readback::ReadRgb;
using gl_readback::Rgb;

// A grid cell in the grid's own coordinates.
QRect Cell(const platform::StringGrid* g, int col, int row) {
  // columnViewportPosition and rowViewportPosition count from the viewport, which lies inside the
  // frame; adding frameWidth moves the cell into the grid widget's coordinates, the ones the row
  // controls' geometry is compared in below. With a frame of 1 and column 1 at viewport x 34, the
  // cell starts at x 35.
  return QRect(g->frameWidth() + g->columnViewportPosition(col), g->frameWidth() + g->rowViewportPosition(row),
               g->columnWidth(col), g->rowHeight(row));
}

// Gathers the item texts in their order, so a whole list is checked in one comparison; an empty
// box gives an empty list.
QStringList Items(const QComboBox* c) {
  QStringList items;
  for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
  return items;
}

TEST_F(BruminForm, StartsOnTheBaseFolderAndRunsUntilTheWindowCloses) {
  // base_ ends in '/', while the editor keeps its folder names with a backslash at the end, so
  // only the last character is swapped: "/tmp/b/" becomes "/tmp/b\".
  const std::string base = base_.substr(0, base_.size() - 1) + "\\";
  RunForm(
      [&](brumin::MainForm& f) {
        EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0");
        EXPECT_EQ(f.size(), QSize(1016, 546));
        EXPECT_TRUE(f.isVisible());
        // Base_DIR and Work_DIR keep the backslash form; the current folder is checked against the
        // forward-slash form, and CurrentDir has no separator at its end, so one is added before
        // comparing.
        EXPECT_EQ(Base_DIR, base);
        EXPECT_EQ(Work_DIR, base + "buildings\\");
        EXPECT_EQ(platform::CurrentDir() + "/", base_ + "buildings/");
        // The languages in the order of the language list; the first is selected, English current.
        EXPECT_EQ(Items(f.CB_Language), (QStringList{"Deutsch", "English"}));
        EXPECT_EQ(f.CB_Language->currentIndex(), 0);
        EXPECT_EQ(CurrentLanguage->Name, "English");
        EXPECT_TRUE(f.ScriptSaved);
        EXPECT_TRUE(f.CodeStream.empty());
        EXPECT_TRUE(f.MeshPathNear.empty() && f.MeshPathMid.empty() && f.MeshPathFar.empty());
        // The preview slots are used from 1 to 10; slot 0 is not part of the check.
        for (int k = 1; k <= 10; ++k) EXPECT_FALSE((*f.PreviewBlocks)[static_cast<size_t>(k)].Loaded) << k;
        // The markers take the first texture slots, the label font's picture the next.
        EXPECT_EQ(f.SphereTexture, 1u);
        EXPECT_EQ(f.SmokeTexture, 2u);
        EXPECT_EQ(f.TextFont.Name.str(), "times");
        EXPECT_EQ(f.TextFont.Slot, 3u);
        EXPECT_EQ(f.OGLW->geometry(), QRect(0, 0, 538, 434));
        // By the time the callback runs, the start-up has already initialised the view's driver,
        // while the draw timer is not running.
        EXPECT_TRUE(f.OGLW->glDriver->Initialized());
        EXPECT_FALSE(f.drawtimer->isActive());
        // Every redraw counts in the script's frame counter.
        EXPECT_GE(static_cast<unsigned long>(f.Frame), f.frames());
        EXPECT_FALSE(f.terminated());
      },
      3);
  EXPECT_TRUE(Boxes().empty());
}

// On the sample data the debug log holds its header and the simulation unit's start line, and a
// preview block that holds a mesh is drawn at its row placement.
TEST_F(BruminForm, StartsWithItsTwoLogLinesAndDrawsALoadedPreviewMesh) {
  // The log is read before this test makes its own form; the expected bytes include the CR LF at
  // the end of each line.
  const std::string log = SYS_DebugFileName();
  EXPECT_EQ(testing_support::ReadFileBytes(log), "Ostrel Debugfile (initialized by SYS)\r\nGameplay Initialization\r\n");
  brumin::MainForm form;
  Rgb centre{};
  // The handler wraps the form's own redraw and samples after it; (269, 217) is the middle of the
  // 538 by 434 view, 538 / 2 and 434 / 2.
  form.OGLW->OnRedrawWorld = [&](brumin::TOpenGl&) {
    form.OGLWRedrawWorld();
    centre = ReadRgb(269, 217);
  };
  RunForm(
      form,
      [&](brumin::MainForm& f) {
        // The stored sky value 0x800000 reads back as blue 128.
        EXPECT_EQ(centre, (Rgb{0, 0, 128}));  // nothing loaded: the sky
        // Slot 1 is the first of the 1-based preview slots.
        brumin::TPreviewBlock& block = (*f.PreviewBlocks)[1];
        brumin::LoadMeshFile(block.Mesh, "samplehouse.msh2");
        ASSERT_GT(block.Mesh.VertexCount, 0);
        block.RowPlacement = {0.0f, -2.0f, -40.0f, 0.0f, 30.0f, 0.0f};
        block.Loaded = true;
        // The timer handler is called directly, so a frame is drawn at once instead of waiting for
        // the timer, which the previous test shows is not running.
        f.drawtimerTimer();
        EXPECT_NE(centre, (Rgb{0, 0, 128}));  // the house stands in front of the camera
      },
      2);
  // Start-up and drawing warned about nothing: the log still holds its two lines.
  EXPECT_EQ(testing_support::ReadFileBytes(log), "Ostrel Debugfile (initialized by SYS)\r\nGameplay Initialization\r\n");
}

// FormCreate runs the main loop and only returns when it ends, so the timer below has to close the
// form from inside that loop.
TEST_F(BruminForm, FormCloseEndsTheMainLoopAfterItsPass) {
  brumin::MainForm form;
  unsigned long framesAtClose = 0;
  QTimer timer;
  // Fires every 5 ms while the loop runs; it waits for at least two frames, then closes once, and
  // the terminated() guard stops a second close on later ticks.
  QObject::connect(&timer, &QTimer::timeout, &form, [&] {
    if (form.frames() < 2 || form.terminated()) return;
    framesAtClose = form.frames();
    form.FormClose();
  });
  timer.start(5);
  form.FormCreate();
  EXPECT_TRUE(form.terminated());
  // The frame count at close equals the final one: no further frame was counted after the pass in
  // which FormClose came.
  EXPECT_EQ(form.frames(), framesAtClose);
}

// The view's stored settings: the first frame (made when the driver starts) is cleared black, the
// later ones navy, the sky colour the form stores.
TEST_F(BruminForm, ViewIsBlackOnTheFirstFrameAndNavyFromTheSecondOn) {
  brumin::MainForm form;
  const brumin::TOpenGl& gl = *form.OGLW->glDriver;
  // These are the settings the form stores, read before it runs.
  EXPECT_EQ(gl.ColorBits, 32);
  // 64 is more than displays offer; the pixel-format test in the GL window tests shows the deepest
  // available depth is then asked for.
  EXPECT_EQ(gl.DepthBits, 64);
  EXPECT_EQ(gl.DisplayRect.pwidth, 538);
  EXPECT_EQ(gl.DisplayRect.pheight, 434);
  EXPECT_EQ(gl.Perspective.NearClipping, 10.0);
  EXPECT_EQ(gl.Perspective.FarClipping, 10000.0);
  // The aspect ratio stays 1.3333 and is not derived from the 538 by 434 view, which would give
  // about 1.2396.
  EXPECT_EQ(gl.Perspective.AspectRatio, 1.3333);
  EXPECT_EQ(gl.SkyColor.Value, 0x800000u);
  EXPECT_EQ(gl.Observer.AugZ, 30.0L);
  EXPECT_FALSE(gl.Fog.FogActive);
  std::vector<Rgb> frames;
  form.OGLW->OnRedrawWorld = [&](brumin::TOpenGl&) {
    form.OGLWRedrawWorld();
    frames.push_back(ReadRgb(269, 217));
  };
  RunForm(form, [](brumin::MainForm&) {}, 3);
  // At least four frames: how many redraws happen depends on how many loop passes ran.
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[0], (Rgb{0, 0, 0}));
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], (Rgb{0, 0, 128})) << i;
  // Frame counts every redraw, including the first black one the driver makes when it starts.
  EXPECT_EQ(form.Frame, static_cast<int32_t>(frames.size()));
}

TEST_F(BruminForm, NotebookHasItsEightPagesInOrder) {
  RunForm([](brumin::MainForm& f) {
    const QStringList want = {"General", "Bounding box", "Script", "Points", "Ways", "Nodes", "Sound", "Meshes"};
    ASSERT_EQ(f.Notebook->count(), want.size());
    for (int i = 0; i < want.size(); ++i) {
      EXPECT_EQ(f.Notebook->tabText(i), want[i]);
      // Each page's object name equals its tab text, which lets the lookup by page name further
      // down find the page.
      EXPECT_EQ(f.Notebook->widget(i)->objectName(), want[i]);
    }
    // Only the notebook's width is fixed here, at 478.
    EXPECT_EQ(f.Notebook->geometry().width(), 478);
    // Each control is on its page.
    const struct {
      const char* page;
      const char* control;
    } placed[] = {
        {"General", "CB_Language"},   {"General", "E_BuildingName"}, {"General", "CB_BuildingType"},
        {"General", "Startyear"},     {"General", "minwealth"},      {"General", "smoketp"},
        {"General", "CB_WayInvisible"}, {"General", "mdepotspeed"},  {"General", "CitySp"},
        {"Bounding box", "bbz4"},     {"Bounding box", "front3"},    {"Bounding box", "AutoBoundB"},
        {"Script", "srcmemo"},        {"Script", "SaveSB"},          {"Points", "SGrid_Points"},
        {"Points", "generatorpoint"}, {"Ways", "SGrid_Ways"},        {"Ways", "WayTypeBox20"},
        {"Nodes", "SGrid_Nodes"},     {"Nodes", "NodeScriptedBox100"}, {"Nodes", "Panel_Protected"},
        {"Sound", "E_Sound15M"},      {"Sound", "Button_LoadSound"}, {"Meshes", "SGrid_Meshes"},
        {"Meshes", "MeshRowBox30"},
    };
    // findChild searches recursively, so a control inside a group box or scroll area on its page
    // still counts as placed there.
    for (const auto& p : placed) {
      QWidget* page = Find<QWidget>(*f.Notebook, p.page);
      ASSERT_NE(page, nullptr);
      EXPECT_NE(page->findChild<QWidget*>(p.control), nullptr) << p.page << ": " << p.control;
    }
  });
}

TEST_F(BruminForm, GeneralPageControls) {
  RunForm([](brumin::MainForm& f) {
    // The accent is written as a universal character name and decoded from UTF-8, so the source
    // stays ASCII.
    EXPECT_EQ(f.CB_Language->toolTip(), QString::fromUtf8("Select a language for the building\u00B4s name"));
    EXPECT_FALSE(f.CB_Language->isEditable());
    EXPECT_EQ(f.E_BuildingName->toolTip(), "Name of building in selected language (max. 40 chars)");
    EXPECT_EQ(Items(f.CB_BuildingType),
              (QStringList{"House", "Industry", "Station", "Bridge", "Pillar", "Attraction", "Deco", "Depot", "Tunnel",
                           "Airport", "Marketplace", "Public", "Church", "Pseudoindustry"}));
    EXPECT_EQ(f.CB_BuildingType->maxVisibleItems(), 20);
    EXPECT_EQ(Items(f.wealth),
              (QStringList{"Poor", "Lower middle class", "Upper middle class", "Rich", "Students", "Military"}));
    EXPECT_EQ(Items(f.CB_Location), (QStringList{"Central", "Peripheral", "Outside", "Anywhere", "Coast"}));
    EXPECT_EQ(Items(f.CB_Placement), (QStringList{"Not at corner", "Only at corner", "Also at corner"}));
    EXPECT_EQ(Items(f.CB_Waytype), (QStringList{"None", "Rail", "Road"}));
    // The smoke-type list is checked by its size and two sample entries, index 1 and the last one,
    // index 8.
    EXPECT_EQ(Items(f.smoketp).size(), 9);
    EXPECT_EQ(f.smoketp->itemText(1), "Train-factory-Smoke");
    EXPECT_EQ(f.smoketp->itemText(8), "Reserved7");
    // These lists are fixed choices and start on their first item; CB_Style below is the one
    // general list that can be typed into.
    for (QComboBox* c : {f.CB_BuildingType, f.wealth, f.CB_Location, f.CB_Placement, f.CB_Waytype}) {
      EXPECT_FALSE(c->isEditable()) << c->objectName().toStdString();
      EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    }
    EXPECT_TRUE(f.CB_Style->isEditable());
    EXPECT_EQ(Items(f.CB_Style), (QStringList{"none", "classic", "chequerwork"}));
    EXPECT_EQ(f.CB_Style->currentText(), "none");

    // Each spin box with its range and starting value; costs and dcosts start at -1, which their
    // tooltip calls impossible.
    const struct {
      QSpinBox* spin;
      int minimum, maximum, value;
    } spins[] = {
        {f.SP_MinCitySize, 0, 2000000000, 0}, {f.minindust, 0, 2000000000, 0}, {f.minwealth, 0, 2000000000, 0},
        {f.inhmax, 0, 2000000000, 0},         {f.costs, -1, 2000000000, -1}, {f.dcosts, -1, 2000000000, -1},
        {f.Spin_Waypoint1, 0, 30, 0},         {f.Spin_Waypoint2, 0, 30, 0},  {f.entrynode, 0, 100, 0},
        {f.depotnode, 0, 100, 0},             {f.parkingslots, 0, 100, 0},   {f.generatorpoint, 1, 30, 1},
    };
    for (const auto& s : spins) {
      const std::string name = s.spin->objectName().toStdString();
      EXPECT_EQ(s.spin->minimum(), s.minimum) << name;
      EXPECT_EQ(s.spin->maximum(), s.maximum) << name;
      EXPECT_EQ(s.spin->value(), s.value) << name;
    }
    EXPECT_EQ(f.costs->toolTip(), "Costs to create building (-1 = impossible)");
    EXPECT_EQ(f.minindust->toolTip(), "Minimal size of the industry, till this building can be built");
    // The coordinate and speed fields start with the text "0.0", not with an empty text.
    for (QLineEdit* e : {f.smokeposx, f.smokeposy, f.smokeposz, f.slotl, f.mdepotspeed})
      EXPECT_EQ(e->text(), "0.0") << e->objectName().toStdString();

    const struct {
      QCheckBox* box;
      const char* text;
    } checks[] = {
        {f.fixedsize, "Building has got fixed size"}, {f.smoking, "Smoking"},
        {f.CB_Wayed, "Wayed"},                        {f.CB_WayInvisible, "Way is invisible"},
        {f.nirvdepot, "Nirvana-depot"},               {f.MapUni, "Only one building of this type per map"},
        {f.CitySp, "Cityspecific"},
    };
    for (const auto& c : checks) {
      EXPECT_EQ(c.box->text(), c.text);
      EXPECT_FALSE(c.box->isChecked()) << c.text;
    }
    // Captions of the page.
    QStringList labels;
    // Collects every label on the General page, however deeply nested; contains() is used, so the
    // order and any extra labels do not matter.
    for (const QLabel* l : f.Notebook->widget(0)->findChildren<QLabel*>()) labels << l->text();
    for (const char* caption : {"Name", "Type", "Startyear", "Endyear", "Minimal citysize", "minimal industrysize",
                                "storeys", "Wealth", "max. inhabitants", "Costs", "D.-Costs", "Style", "Location",
                                "Placement", "Smoke-creation-point", "X", "Waypoint 1", "Way type", "Exit node",
                                "Depot node", "Parking slots", "Slotlength", "Depotspeed"})
      EXPECT_TRUE(labels.contains(caption)) << caption;
    QStringList groups;
    for (const QGroupBox* g : f.Notebook->widget(0)->findChildren<QGroupBox*>()) groups << g->title();
    // The group boxes are compared as an exact list, so both their titles and the order they are
    // found in count.
    EXPECT_EQ(groups, (QStringList{"Smoke", "WAYED", "Depot-Settings"}));
  });
}

TEST_F(BruminForm, YearListsRunFrom1800To3000AndKeepTheirTexts) {
  RunForm([](brumin::MainForm& f) {
    for (QComboBox* years : {f.Startyear, f.Endyear}) {
      EXPECT_TRUE(years->isEditable());
      // 251 single years from 1800 to 2050, six entries from 2075 at index 251 to 2200 at 256,
      // then eight from 2300 at 257 to 3000 at 264.
      ASSERT_EQ(years->count(), 251 + 6 + 8);
      const struct {
        int index;
        const char* year;
      } at[] = {{0, "1800"}, {1, "1801"}, {250, "2050"}, {251, "2075"}, {256, "2200"}, {257, "2300"}, {264, "3000"}};
      for (const auto& a : at) EXPECT_EQ(years->itemText(a.index), a.year) << a.index;
    }
    // An editable list can show a text that is none of its items: the start year shows "0", which
    // the list does not contain.
    EXPECT_EQ(f.Startyear->currentText(), "0");
    EXPECT_EQ(f.Endyear->currentText(), "3000");
    EXPECT_EQ(f.Startyear->toolTip(), "First year of appearance");
  });
}

TEST_F(BruminForm, BoundingBoxScriptAndSoundPagesAndTheFilePanel) {
  RunForm([](brumin::MainForm& f) {
    // Builds the names bbx1 to bbz4 and front1 to front4 and finds each control by its object
    // name.
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      for (const char* axis : {"bbx", "bby", "bbz"})
        EXPECT_EQ(Find<QLineEdit>(f, (axis + n).c_str())->text(), "0.0") << axis << n;
      QCheckBox* front = Find<QCheckBox>(f, ("front" + n).c_str());
      EXPECT_EQ(front->text(), "Front");
      EXPECT_EQ(front->toolTip(), "Is this side a building-front?");
    }
    EXPECT_EQ(f.btop->text(), "0.0");
    EXPECT_EQ(f.bbottom->toolTip(), "Bottom Y-coordinate of the bounding-box");
    EXPECT_EQ(f.AutoBoundB->text(), "AutoBound");

    // Split on '\n', the memo gives exactly the template's 43 lines; a newline after the final
    // "End;" would add an empty 44th line.
    const QStringList lines = f.srcmemo->toPlainText().split('\n');
    EXPECT_EQ(lines, brumin::ScriptTemplate());
    ASSERT_EQ(lines.size(), 43);
    EXPECT_EQ(lines[0], "//standard procedures:");
    EXPECT_EQ(lines[29], "      Script_HeadOverNode = 3; //HeaveOverNode-Event");
    EXPECT_EQ(lines[41], "   If sparam1=Script_Display Then Display; {else...}");
    EXPECT_EQ(lines[42], "End;");
    EXPECT_EQ(f.srcmemo->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(f.srcmemo->palette().color(QPalette::Text), QColor(Qt::cyan));
    EXPECT_EQ(f.srcmemo->font().family(), "Courier New");
    EXPECT_EQ(f.CompileB->text(), "Compile");
    EXPECT_EQ(f.LoadSB->text(), "Load");
    EXPECT_EQ(f.SaveSB->text(), "Save");

    EXPECT_EQ(f.CB_Play15Minutes->text(), "Play sound everyl 15 minutes");
    EXPECT_EQ(f.E_Sound15M->text(), "");
    EXPECT_EQ(f.Button_LoadSound->text(), "...");

    EXPECT_EQ(f.Bn_Open->text(), "Open file");
    EXPECT_EQ(f.Bn_Save->text(), "Save file");
    EXPECT_FALSE(f.Bn_Save->isEnabled());
    EXPECT_EQ(f.Bn_SaveAs->text(), "Save file as");
    EXPECT_EQ(f.Bn_Loadit->text(), "Load it");
    // The file name list exists but is hidden when the form starts.
    EXPECT_FALSE(f.FileListBox_Buildingfilenames->isVisible());
    EXPECT_EQ(f.CB_ShowNodes->text(), "Show nodes");
    EXPECT_TRUE(f.CB_ShowNodes->isChecked());
    EXPECT_NE(Find<QLabel>(f, "L_Coords"), nullptr);
    EXPECT_EQ(f.ProtectedPanel->text(), "PROTECTED");
    EXPECT_TRUE(f.ProtectedPanel->font().bold());
    // The protected panel's place is pinned to the pixel.
    EXPECT_EQ(f.ProtectedPanel->geometry(), QRect(57, 25, 134, 101));
  });
}

TEST_F(BruminForm, GridsHoldTheirTextsAndEachRowItsControls) {
  RunForm([](brumin::MainForm& f) {
    // Points.
    EXPECT_EQ(f.SGrid_Points->columnCount(), 4);
    // Row 0 holds the headers, rows 1 to 30 the points.
    EXPECT_EQ(f.SGrid_Points->rowCount(), 31);
    // cell() takes the column first and the row second: cell(0, 30) is the row number of row 30.
    EXPECT_EQ(f.SGrid_Points->cell(1, 0), "X");
    EXPECT_EQ(f.SGrid_Points->cell(3, 0), "Z");
    EXPECT_EQ(f.SGrid_Points->cell(0, 30), "30");
    EXPECT_EQ(f.SGrid_Points->cell(2, 17), "0.0");

    // Ways: headers, row numbers, point cells, and each row's box and way-type choice on its cells.
    const QStringList wayHead = {"Used", "Point1", "Point2", "Point3", "Point4", "Way type"};
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(f.SGrid_Ways->cell(c, 0), wayHead[c - 1]);
    // Column 0 holds the row numbers; the seven widths add up to 423.
    const int wayWidths[] = {34, 38, 40, 40, 40, 39, 192};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(f.SGrid_Ways->columnWidth(c), wayWidths[c]);
    for (int k = 1; k <= 20; ++k) {
      EXPECT_EQ(f.SGrid_Ways->cell(0, k), QString::number(k));
      for (int c = 2; c <= 5; ++c) EXPECT_EQ(f.SGrid_Ways->cell(c, k), "0");
      // The row control arrays are indexed by grid row, from 1 to 20; element 0 is not used here.
      QCheckBox* used = f.WayUsedBoxes[static_cast<size_t>(k)];
      QComboBox* type = f.WayTypeBoxes[static_cast<size_t>(k)];
      ASSERT_TRUE(used && type) << k;
      EXPECT_EQ(used->objectName(), QString("WayUsedBox%1").arg(k));
      EXPECT_FALSE(used->isChecked());
      EXPECT_EQ(used->width(), 12);
      // The box is smaller than its cell (12 wide in a 34-wide column 1), so only its centre has
      // to lie in the cell.
      EXPECT_TRUE(Cell(f.SGrid_Ways, 1, k).contains(used->geometry().center())) << k;
      EXPECT_EQ(Items(type), (QStringList{"2-end-street", "4-end-street", "2-end-rail", "3-end-router", "4-end-router"}));
      EXPECT_EQ(type->currentIndex(), 0);
      EXPECT_FALSE(type->isEditable());
      EXPECT_EQ(type->geometry().topLeft(), Cell(f.SGrid_Ways, 6, k).topLeft()) << k;
      // The way-type list starts at the cell's corner and is one pixel narrower than its 192-wide
      // column.
      EXPECT_EQ(type->width(), 191);
    }
    // After setup the current cell is in column 2, the first point column.
    EXPECT_EQ(f.SGrid_Ways->currentColumn(), 2);

    // Nodes.
    const QStringList nodeHead = {"X", "Y", "Z", "Next1", "Next2", "Station", "Switcher", "Scripted"};
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(f.SGrid_Nodes->cell(c, 0), nodeHead[c - 1]);
    // 101 rows: the header and 100 nodes.
    EXPECT_EQ(f.SGrid_Nodes->rowCount(), 101);
    for (int k = 1; k <= 100; ++k) {
      EXPECT_EQ(f.SGrid_Nodes->cell(0, k), "Node " + QString::number(k));
      EXPECT_EQ(f.SGrid_Nodes->cell(3, k), "0.0");
      EXPECT_EQ(f.SGrid_Nodes->cell(5, k), "0");
      const std::array<QCheckBox*, 3> flags = {f.NodeStationBoxes[static_cast<size_t>(k)],
                                               f.NodeSwitcherBoxes[static_cast<size_t>(k)],
                                               f.NodeScriptedBoxes[static_cast<size_t>(k)]};
      for (int i = 0; i < 3; ++i) {
        ASSERT_NE(flags[i], nullptr) << k;
        EXPECT_FALSE(flags[i]->isChecked());
        // The three flags sit in columns 6, 7 and 8, the Station, Switcher and Scripted columns.
        EXPECT_TRUE(Cell(f.SGrid_Nodes, 6 + i, k).contains(flags[i]->geometry().center())) << k << " " << i;
      }
    }
    // The object names carry the row number without padding.
    EXPECT_EQ(f.NodeSwitcherBoxes[7]->objectName(), "NodeSwitcherBox7");

    // Meshes.
    const QStringList meshHead = {"FILENAME", "X", "Y", "Z", "NICK", "GIER", "ROLL"};
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(f.SGrid_Meshes->cell(c, 0), meshHead[c - 1]);
    const struct {
      int row;
      const char* title;
    } titles[] = {{1, "Near1"}, {10, "Near10"}, {11, "Mid1"}, {20, "Mid10"}, {21, "Far1"}, {30, "Far10"}};
    // Rows 1 to 10 are Near1 to Near10, 11 to 20 Mid1 to Mid10, 21 to 30 Far1 to Far10.
    for (const auto& t : titles) EXPECT_EQ(f.SGrid_Meshes->cell(0, t.row), t.title);
    for (int k = 1; k <= 30; ++k) {
      EXPECT_EQ(f.SGrid_Meshes->cell(1, k), "NONE");
      EXPECT_EQ(f.SGrid_Meshes->cell(7, k), "0.0");
      QCheckBox* box = f.MeshRowBoxes[static_cast<size_t>(k)];
      ASSERT_NE(box, nullptr);
      // Every mesh row box has the same left edge, 49, inside column 0.
      EXPECT_EQ(box->geometry().left(), 49);
      EXPECT_EQ(box->size(), QSize(14, 14));
      EXPECT_TRUE(Cell(f.SGrid_Meshes, 0, k).contains(box->geometry().center())) << k;
    }

    // The long grids lie whole in their scroll boxes, so the row controls scroll with them.
    const struct {
      QScrollArea* box;
      platform::StringGrid* grid;
    } scrolled[] = {{f.ScrollBox_Ways, f.SGrid_Ways}, {f.ScrollBox_Nodes, f.SGrid_Nodes},
                    {f.ScrollBox_Meshes, f.SGrid_Meshes}};
    for (const auto& s : scrolled) {
      EXPECT_EQ(s.box->widget(), s.grid);
      // The grid is at least as tall as the bottom of its last row, so it never scrolls itself;
      // only the scroll box does, and the row controls move with it.
      EXPECT_GE(s.grid->height(), Cell(s.grid, 0, s.grid->rowCount() - 1).bottom());
    }
    // The node grid is taller than its viewport, so its scroll box really scrolls.
    EXPECT_GT(f.SGrid_Nodes->height(), f.ScrollBox_Nodes->viewport()->height());
  });
}

// "frame" and the seven host procedures, registered after the script units' own names; each
// takes its arguments from the script stack, the function leaves its one result.
TEST_F(BruminForm, RegistersTheFrameVariableAndTheHostProcedures) {
  // Taken before the form starts, so the seven entries the form registers are the ones that follow
  // this count.
  const int32_t before = ExtProcCount();
  RunForm([before](brumin::MainForm& f) {
    const struct {
      const char* name;
      int32_t params, isFunction;
      const char* result;
    } procs[] = {{"SETROTATION", 4, 0, ""}, {"SETPOSITION", 4, 0, ""}, {"SETNICK", 2, 0, ""},
                 {"SETGIER", 2, 0, ""},     {"SETROLL", 2, 0, ""},     {"SETTEXTURE", 3, 0, ""},
                 {"GETPRODUCITY", 0, 1, "FLOAT"}};
    ASSERT_EQ(ExtProcCount(), before + 7);
    for (int32_t i = 0; i < 7; ++i) {
      TSExtProcedure* p = ExtProc(before + i);
      EXPECT_EQ(p->Name, procs[i].name);
      EXPECT_EQ(p->ParamCount, procs[i].params) << p->Name;
      EXPECT_EQ(p->IsFunction, procs[i].isFunction) << p->Name;
      EXPECT_EQ(p->ResultType, procs[i].result) << p->Name;
      // Arguments in, nothing left behind (the function's result apart).
      const int32_t depth = StackDepth;
      // The first argument is pushed as an integer and the rest as floats; all three of
      // SETTEXTURE's are integers.
      for (int32_t a = 0; a < p->ParamCount; ++a) {
        if (a == 0 || std::string(p->Name) == "SETTEXTURE")
          PushInt(1);
        else
          PushFloat(2.5f);
      }
      p->Address();
      // The depth after the call is the depth before plus IsFunction, 0 for a procedure and 1 for
      // the function.
      EXPECT_EQ(StackDepth, depth + p->IsFunction) << p->Name;
      if (p->IsFunction) {
        // GETPRODUCITY takes no arguments and leaves 1.0.
        EXPECT_EQ(PopFloat(), 1.0f);
      }
      EXPECT_FALSE(ScriptErrorFlag) << p->Name;
    }
    // FRAME is the last external variable registered.
    TQzVariantP* frame = ExtVar(ExtVarCount() - 1);
    EXPECT_EQ(frame->Name, "FRAME");
    // The variable points at the form's own Frame, so the script reads its current value: 41 after
    // the assignment.
    EXPECT_EQ(frame->HostPtr, &f.Frame);
    f.Frame = 41;
    EXPECT_EQ(frame->GetInteger(), 41);
  });
}

TEST_F(BruminForm, MissingWorkFolderStopsStartUpWithAMessageNamingIt) {
  // Without the work folder, start-up stops at step 5 with one message naming the folder.
  std::filesystem::remove_all(base_ + "buildings");
  brumin::MainForm form;
  form.FormCreate();
  EXPECT_EQ(form.failedStep(), 5);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].second, "I/O error 2 (No such file or directory): " + base_ + "buildings/");
  editor_test::ExpectStoppedWindowThatClosesTheProgram(form);
  // The title differs from the one a full start-up shows.
  EXPECT_NE(form.windowTitle(), "Corvane Brumin v8.0");
}

// A languages folder that is a file, or that holds only language files that cannot be read (a link
// to nothing, a loop of links), stops the start-up with the message naming the folder.
TEST_F(BruminForm, LanguageFolderWithoutAReadableFileStopsWithAMessageNamingItsFolder) {
  // The first way of failing: a plain file takes the place of the languages folder.
  const auto noFile = [this] {
    std::filesystem::remove_all(base_ + "ui");
    testing_support::WriteFileBytes(base_ + "ui", "not a folder");
  };
  const auto unreadable = [this] {
    std::filesystem::remove_all(base_ + "ui");
    std::filesystem::create_directory(base_ + "ui");
    // One language file is a link to a file that does not exist, the other a relative link to
    // itself; neither can be opened.
    std::filesystem::create_symlink(base_ + "ui/nowhere.lgd", base_ + "ui/Broken.lgd");
    std::filesystem::create_symlink("Loop.lgd", base_ + "ui/Loop.lgd");
  };
  for (const auto& make : {std::function<void()>(noFile), std::function<void()>(unreadable)}) {
    make();
    Boxes().clear();
    // Frees the languages of any earlier start, so the count of 0 below belongs to this start
    // alone.
    FreeLanguages();
    brumin::MainForm form;
    form.FormCreate();
    EXPECT_EQ(form.failedStep(), 3);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "No language file (*.lgd) in " + base_ + "ui/");
    EXPECT_EQ(Languages.Count, 0);
    // After this failure the window is still shown and is closed before the next case.
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.windowTitle(), "Corvane Brumin v8.0");
    form.close();
  }
}

TEST_F(BruminForm, TheFormUnitsEndFreesTheLanguageTexts) {
  // The shared check is given this test's base folder and the form unit's end routine.
  editor_test::ExpectUnitEndFreesTheLanguages(base_, brumin::FormUnitEnd);
}

TEST_F(BruminForm, MissingBaseFolderStopsBeforeAnythingIsReadFromIt) {
  // The ini's first line names a base folder that does not exist.
  testing_support::WriteFileBytes(base_ + "brumin.ini", base_ + "nowhere\r\n");
  brumin::MainForm form;
  form.FormCreate();
  EXPECT_EQ(form.failedStep(), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].second.find(base_ + "nowhere/"), std::string::npos) << Boxes()[0].second;
  // Step 1 failed before anything was read: no languages are loaded and the view's driver was
  // never initialised.
  EXPECT_EQ(Languages.Count, 0);
  EXPECT_FALSE(form.OGLW->glDriver->Initialized());
  form.close();
}

// A relative base folder in the ini, "." or a sub-folder of the start folder, starts the editor as
// the folder's full name does: the work folder becoming the current one leaves it where it was.
TEST_F(BruminForm, RelativeBaseFolderStartsAsItsFullName) {
  // The sample base is moved into a new folder as "Base", so it can be named relative to two
  // different start folders.
  const std::string start = testing_support::MakeTempFolder("bstart");
  std::filesystem::rename(base_.substr(0, base_.size() - 1), start + "Base");
  const struct {
    std::string from;
    const char* line;
  } cases[] = {{start + "Base/", "."}, {start, "Base"}};
  // Entering Base once gives its full name as CurrentDir reports it; the backslash matches the
  // form of Base_DIR.
  ASSERT_EQ(chdir((start + "Base").c_str()), 0);
  const std::string base = platform::CurrentDir() + "\\";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case starts from its own folder, because the start before it left the work folder as
    // the current one.
    ASSERT_EQ(chdir(c.from.c_str()), 0);
    testing_support::WriteFileBytes(c.from + "brumin.ini", std::string(c.line) + "\r\n");
    // Languages are freed and the form unit is restarted, so each case reads the ini afresh.
    FreeLanguages();
    brumin::FormUnitStart();
    RunForm([&](brumin::MainForm& f) {
      EXPECT_EQ(Base_DIR, base);
      EXPECT_EQ(Work_DIR, base + "buildings\\");
      // DiskPath turns Work_DIR into the forward-slash form CurrentDir is compared in.
      EXPECT_EQ(platform::CurrentDir() + "/", platform::DiskPath(Work_DIR));
      EXPECT_EQ(f.CB_Filenames->count(), 1);  // the sample house
      EXPECT_TRUE(Boxes().empty());
    });
  }
}

// The fixture with one parameter per start-up step that can fail.
class BruminFailedStartup : public BruminForm, public ::testing::WithParamInterface<editor_test::FailedStart> {};

// After a failed step the window shows what start-up made of it, and none of it takes input: a
// page, a button, a grid or the view reached there would act on the controls and data of the
// steps that never ran. Every click leaves the program running and writes nothing; closing the
// window ends it.
TEST_P(BruminFailedStartup, TheWindowTakesNoInputAndWritesNothingUntilItIsClosed) {
  // Damages the base folder so that start-up fails at the step this parameter names.
  GetParam().make(base_);
  brumin::MainForm form;
  form.FormCreate();
  ASSERT_EQ(form.failedStep(), GetParam().step);
  ASSERT_EQ(Boxes().size(), 1u);
  // A snapshot of the files and the observer, to show afterwards that no click changed either.
  const std::vector<std::string> before = editor_test::FileTree(base_);
  const brumin::TObserver observer = form.OGLW->glDriver->Observer;
  int dialogs = 0;
  // The runner would answer any file dialog with a file; a count of 0 shows no click opened one.
  brumin::SetFileDialogRunner([&](QFileDialog&, QString& chosen) {
    ++dialogs;
    chosen = QString::fromStdString(base_ + "buildings/anything.bif");
    return true;
  });
  // Clicks every control of the form, the GL panel included.
  editor_test::ClickEverything(form, form.OGLW->Panel());
  EXPECT_EQ(dialogs, 0);
  // Still only the start-up's message: no click showed another.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(editor_test::FileTree(base_), before);
  const brumin::TObserver& now = form.OGLW->glDriver->Observer;
  EXPECT_TRUE(now.AugX == observer.AugX && now.AugY == observer.AugY && now.AugZ == observer.AugZ &&
              now.Nick == observer.Nick && now.Gier == observer.Gier && now.Roll == observer.Roll);
  editor_test::ExpectStoppedWindowThatClosesTheProgram(form);
  // Closing the window ends the program.
  EXPECT_TRUE(form.terminated());
}

// Each start-up step that can fail, with how the base folder fails it.
INSTANTIATE_TEST_SUITE_P(EachStep, BruminFailedStartup,
                         ::testing::ValuesIn(editor_test::SharedStartFailures("brumin.ini", "buildings", 1, 3, 5)),
                         editor_test::FailedStartName);

}  // namespace

}  // namespace test_apps_brumin_mainform_test
