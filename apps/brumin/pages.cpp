// The controls of the building editor's window: the notebook with its eight pages, the camera
// text and the node switch below the 3D view, and the building files along the bottom. The
// per-row controls of the ways and nodes grids are laid over the grid cells at start-up.
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <initializer_list>

#include "apps/brumin/mainform.h"
#include "apps/common/controls.h"
#include "apps/common/names.h"

namespace brumin {

using namespace appcommon;  // the control makers

namespace {

// Upper bound of the count spins on the General page; it stays below the largest 32-bit int
// (2147483647), the top of the range a QSpinBox can hold.
constexpr int kMaxCount = 2000000000;

// A spin edit with its caption in front of it.
QSpinBox* MakeLabeledSpin(QWidget* parent, const QString& caption, const char* name, int minimum, int maximum,
                          int value, int x, int y, int labelWidth, int spinWidth) {
  // The caption takes labelWidth pixels from x and the spin starts where it ends: "Minimal
  // citysize" at x 6 with a 110 px caption puts its spin at x 116, 110 wide, ending at 226, clear
  // of the second column at 236.
  MakeLabel(parent, caption, x, y, labelWidth);
  return MakeSpin(parent, name, minimum, maximum, value, x + labelWidth, y, spinWidth);
}

// A combo box with its caption in front of it.
QComboBox* MakeLabeledCombo(QWidget* parent, const QString& caption, const char* name, const QStringList& items,
                            int x, int y, int labelWidth, int comboWidth) {
  // Laid out as in MakeLabeledSpin: "Type" at x 6 with a 40 px caption puts its combo at 46, 150
  // wide, ending at 196, before "Wealth" at 206.
  MakeLabel(parent, caption, x, y, labelWidth);
  return MakeCombo(parent, name, items, x + labelWidth, y, comboWidth);
}

// An editable combo box showing `text`; its list offers its own items alone.
QComboBox* MakeTextCombo(QWidget* parent, const char* name, const QStringList& items, const QString& text, int x,
                         int y, int w) {
  // The combo is made empty and made editable before its items go in, so the items land in an
  // editable list.
  QComboBox* c = MakeCombo(parent, name, {}, x, y, w);
  c->setEditable(true);
  // Qt adds the edit's text to the list at Return. Added, a loaded style holding a tab or a line
  // break stayed in the list past the next load, and picked there it came in as a text the program
  // set, which no field judges.
  c->setInsertPolicy(QComboBox::NoInsert);
  appcommon::KeepOneLine(c->lineEdit());
  c->addItems(items);
  // Adding items to an empty combo makes the first one current and shows it in the edit, so the
  // text is set afterwards: Startyear, with no items, shows "0", and CB_Style shows "none", which
  // is also its first item.
  c->setEditText(text);
  return c;
}

// A grid at its full size inside a scroll box: the grid does not scroll itself, so controls laid
// over its cells move with them.
platform::StringGrid* MakeScrolledGrid(QWidget* page, const char* boxName, QScrollArea*& box, const char* gridName,
                                       int cols, int rows, std::initializer_list<int> widths) {
  // The box takes the page area from (4, 4), 462 by 440, and owns the grid once setWidget runs
  // below, which is why the grid is made with no parent and an empty rectangle.
  box = new QScrollArea(page);
  box->setObjectName(boxName);
  box->setGeometry(4, 4, 462, 440);
  platform::StringGrid* g = MakeGrid(nullptr, gridName, cols, rows, 1, 1, QRect());
  SetColumnWidths(g, widths);
  // The grid is sized to all its cells, so its own scroll bars would have nothing to scroll; the
  // box's bars move it instead.
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The size is the frame on both sides plus every column and row: the Ways widths add to 423 px,
  // the Nodes widths to 410 and the Meshes widths to 424, each plus twice the frame width.
  int w = 2 * g->frameWidth(), h = 2 * g->frameWidth();
  for (int c = 0; c < cols; ++c) w += g->columnWidth(c);
  for (int r = 0; r < rows; ++r) h += g->rowHeight(r);
  // At this size every cell lies in the grid's viewport and the viewport never scrolls, so the
  // cell positions CellRect reads stay fixed for the controls laid over them.
  g->resize(w, h);
  box->setWidget(g);
  return g;
}

// A cell of a grid in the grid's own coordinates.
QRect CellRect(const platform::StringGrid* g, int col, int row) {
  // Viewport positions are measured from the viewport, which sits inside the frame, so the frame
  // width is added on both axes to place a child of the grid itself. The result is a snapshot, so
  // the grid must already have its final column widths and row heights.
  return QRect(g->frameWidth() + g->columnViewportPosition(col), g->frameWidth() + g->rowViewportPosition(row),
               g->columnWidth(col), g->rowHeight(row));
}

// Both roles are set because a check box fills its background with Window while a combo's field
// paints with Base; without setAutoFillBackground a child does not paint its Window colour and the
// grid beneath shows through.
void MakeWhite(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::Base, Qt::white);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// A check box without caption over a grid cell.
QCheckBox* MakeCellBox(platform::StringGrid* g, const QString& name, const QRect& geometry) {
  // Parented to the grid, the box moves with its cell when the scroll box scrolls; show() is
  // needed because a child added to a widget that is already visible stays hidden until shown.
  auto* box = new QCheckBox(g);
  box->setObjectName(name);
  MakeWhite(box);
  box->setGeometry(geometry);
  box->show();
  return box;
}

}  // namespace

// The text the script editor holds at start; buildScriptPage joins the lines with '\n'. Each call
// builds a new list.
QStringList ScriptTemplate() {
  return {
      "//standard procedures:",
      "defineproc setrotation,setposition,setnick,setgier,setroll;",
      "defineproc settexture;",
      "",
      "//extended procedures:",
      "defineproc SetTrainSpeed,SetTrainSollSpeed,SetTrainSpeedNormal,",
      "           ActivateDepotScript,DisableDepotScript,LoadTrain,",
      "           SaveTrain,SaveBuilding,DebugProc,AllowEnter,ForbidEnter,",
      "           AllowLeave,ForbidLeave,LockNode,UnLockNode;",
      "",
      "definevar frame,sparam1,sparam2,sparam3,sparam4,",
      "          bvar1,bvar2,bvar3,bvar4;",
      "",
      "//Frame is the actual frame-counter-value, readonly",
      "//Sparam1-4 are read-/writeable variables for communication",
      "//with the mainprogram. Sparam1 contains the event to handle,",
      "//for example Script_Display. The other 3 variables contain",
      "//parameters. Put function-results always into SParam4.",
      "//BVar1-4 are read-/write-able variables owned buy the building itself.",
      "//You can backup the values in them through calling SaveBuilding,",
      "//then they are automatically restored on the next call of this script.",
      "",
      "Const Script_Display      = 0; //Display-Handling",
      "      //Parameters: NONE",
      "      Script_Rooter       = 1; //Rooter-Handling",
      "      //Parameters: Sparam2=Node; Sparam3=Train-Index",
      "      //Result --> Sparam4, default is 1",
      "      Script_Update       = 2; //Update-Handling (50 fps)",
      "      //Parameters: NONE",
      "      Script_HeadOverNode = 3; //HeaveOverNode-Event",
      "      //Parameters: Sparam2=Node; Sparam3=Train-Index",
      "      Script_BackOverNode = 4; //BackOverNode-Event",
      "      //Parameters: Sparam2=Node; Sparam3=Train-Index",
      "      Script_OnSendOut = 5; //Called, when vehicle is send out",
      "      //Parameters: Sparam2=Trainindex",
      "",
      "    Procedure Display; //Display-handling",
      "    Begin",
      "    Ret;",
      "",
      "Begin",
      "   If sparam1=Script_Display Then Display; {else...}",
      "End;",
  };
}

// Notebook must exist before the page builders run, since each ends with addTab. The tab order is
// the call order, with Sound added inside buildGridPages, giving General, Bounding box, Script,
// Points, Ways, Nodes, Sound, Meshes. The notebook starts at x 538, right of the 3D view, whose
// coordinate line below spans x 4 to 534.
void MainForm::buildPages() {
  Notebook = new QTabWidget(this);
  Notebook->setObjectName("Notebook");
  Notebook->setGeometry(538, 0, 478, 508);
  // All eight tabs in one row across the notebook's width.
  Notebook->tabBar()->setStyleSheet("QTabBar::tab { padding: 4px 5px; }");
  buildGeneralPage();
  buildBoundingBoxPage();
  buildScriptPage();
  buildGridPages();

  // Below the 3D view.
  L_Coords = new QLabel(this);
  L_Coords->setObjectName("L_Coords");
  L_Coords->setGeometry(4, 438, 530, 18);
  CB_ShowNodes = MakeCheck(this, "CB_ShowNodes", "Show nodes", 4, 460, 120);
  CB_ShowNodes->setChecked(true);
  buildFilePanel();
}

// The page is built unparented and goes to the notebook through addTab at the end. Rows of
// controls lie 26 px apart (y 6, 32, 58 … 214) in two columns starting at x 6 and x 236, with the
// group boxes below from y 242.
void MainForm::buildGeneralPage() {
  auto* page = new QWidget();
  page->setObjectName("General");
  // The language combo starts with no items, unlike the other combos of the page.
  CB_Language = MakeCombo(page, "CB_Language", {}, 6, 6, 150);
  CB_Language->setToolTip("Select a language for the building\u00B4s name");
  MakeLabel(page, "Name", 164, 6, 36);
  E_BuildingName = MakeEdit(page, "E_BuildingName", "", 200, 6, 260);
  E_BuildingName->setToolTip("Name of building in selected language (max. 40 chars)");
  LimitTextControl(E_BuildingName, kLanguageNameLength);  // what the file keeps
  HoldNameToEntry(NameTable, CB_Language, E_BuildingName);

  CB_BuildingType = MakeLabeledCombo(page, "Type", "CB_BuildingType",
                                     {"House", "Industry", "Station", "Bridge", "Pillar", "Attraction", "Deco", "Depot",
                                      "Tunnel", "Airport", "Marketplace", "Public", "Church", "Pseudoindustry"},
                                     6, 32, 40, 150);
  // Qt shows ten items before scrolling by default; twenty lets all 14 building types show at
  // once.
  CB_BuildingType->setMaxVisibleItems(20);
  CB_BuildingType->setToolTip("Select building type");
  wealth = MakeLabeledCombo(page, "Wealth", "wealth",
                            {"Poor", "Lower middle class", "Upper middle class", "Rich", "Students", "Military"}, 206, 32,
                            50, 204);
  wealth->setToolTip("Luxeriority of the building");

  MakeLabel(page, "Startyear", 6, 58, 60);
  // Startyear and Endyear are editable combos with no list items, so they work as one-line edits
  // starting at "0" and "3000".
  Startyear = MakeTextCombo(page, "Startyear", {}, "0", 66, 58, 80);
  Startyear->setToolTip("First year of appearance");
  MakeLabel(page, "Endyear", 156, 58, 55);
  Endyear = MakeTextCombo(page, "Endyear", {}, "3000", 211, 58, 80);
  MakeLabel(page, "Style", 300, 58, 40);
  CB_Style = MakeTextCombo(page, "CB_Style", {"none", "classic", "chequerwork"}, "none", 340, 58, 120);
  // The limit goes on the combo's line edit, which is where the text is typed.
  LimitTextControl(CB_Style->lineEdit(), kBuildingStyleLength);

  // Each spin row takes its caption width and spin width from the last two arguments, so the left
  // column's spins all end at x 226 (6 + 110 + 110) and the right column's at 460 (236 + 120 +
  // 104).
  SP_MinCitySize = MakeLabeledSpin(page, "Minimal citysize", "SP_MinCitySize", 0, kMaxCount, 0, 6, 84, 110, 110);
  SP_MinCitySize->setToolTip("Minimal population to allow building");
  minindust = MakeLabeledSpin(page, "minimal industrysize", "minindust", 0, kMaxCount, 0, 236, 84, 120, 104);
  minindust->setToolTip("Minimal size of the industry, till this building can be built");
  minwealth = MakeLabeledSpin(page, "storeys", "minwealth", 0, kMaxCount, 0, 6, 110, 110, 110);
  minwealth->setToolTip("Minimal luxeriority of the city, till this building can be built");
  inhmax = MakeLabeledSpin(page, "max. inhabitants", "inhmax", 0, kMaxCount, 0, 236, 110, 120, 104);
  inhmax->setToolTip("maximal count of inhabitants/people in this house");
  // Costs and D.-Costs go down to -1 and start there, unlike the counts above, which start at 0.
  costs = MakeLabeledSpin(page, "Costs", "costs", -1, kMaxCount, -1, 6, 136, 110, 110);
  costs->setToolTip("Costs to create building (-1 = impossible)");
  dcosts = MakeLabeledSpin(page, "D.-Costs", "dcosts", -1, kMaxCount, -1, 236, 136, 120, 104);
  dcosts->setToolTip("Costs to destruct building (-1 = impossible)");

  // Location at 6 + 60 + 160 ends at 226 and Placement at 236 + 70 + 154 ends at 460, the same
  // edges as the spin rows.
  CB_Location = MakeLabeledCombo(page, "Location", "CB_Location",
                                 {"Central", "Peripheral", "Outside", "Anywhere", "Coast"}, 6, 162, 60, 160);
  CB_Placement = MakeLabeledCombo(page, "Placement", "CB_Placement",
                                  {"Not at corner", "Only at corner", "Also at corner"}, 236, 162, 70, 154);
  fixedsize = MakeCheck(page, "fixedsize", "Building has got fixed size", 6, 188, 220);
  CitySp = MakeCheck(page, "CitySp", "Cityspecific", 236, 188, 220);
  MapUni = MakeCheck(page, "MapUni", "Only one building of this type per map", 6, 214, 300);

  // Controls inside a group box use the box's own coordinates; the first row at y 18 clears the
  // box's title. The Smoke box spans y 242 to 358 beside WAYED, and the Depot box starts at 362
  // below both.
  auto* smoke = new QGroupBox("Smoke", page);
  smoke->setGeometry(6, 242, 224, 116);
  smoking = MakeCheck(smoke, "smoking", "Smoking", 8, 18, 100);
  MakeLabel(smoke, "Smoke-creation-point", 8, 40, 200);
  // The X, Y and Z edits start 68 px apart along one row.
  smokeposx = MakeLabeledEdit(smoke, "X", "smokeposx", "0.0", 8, 62, 14, 50);
  smokeposy = MakeLabeledEdit(smoke, "Y", "smokeposy", "0.0", 76, 62, 14, 50);
  smokeposz = MakeLabeledEdit(smoke, "Z", "smokeposz", "0.0", 144, 62, 14, 50);
  smoketp = MakeCombo(smoke, "smoketp",
                      {"Br01-Smoke", "Train-factory-Smoke", "Reserved1", "Reserved2", "Reserved3", "Reserved4",
                       "Reserved5", "Reserved6", "Reserved7"},
                      8, 88, 208);

  auto* wayed = new QGroupBox("WAYED", page);
  wayed->setGeometry(236, 242, 230, 116);
  CB_Wayed = MakeCheck(wayed, "CB_Wayed", "Wayed", 8, 18, 90);
  CB_WayInvisible = MakeCheck(wayed, "CB_WayInvisible", "Way is invisible", 100, 18, 126);
  // The waypoint numbers go up to 30, the last row index of the 31-row Points grid.
  Spin_Waypoint1 = MakeLabeledSpin(wayed, "Waypoint 1", "Spin_Waypoint1", 0, 30, 0, 8, 44, 72, 50);
  Spin_Waypoint2 = MakeLabeledSpin(wayed, "Waypoint 2", "Spin_Waypoint2", 0, 30, 0, 8, 72, 72, 50);
  MakeLabel(wayed, "Way type", 138, 44, 84);
  CB_Waytype = MakeCombo(wayed, "CB_Waytype", {"None", "Rail", "Road"}, 138, 72, 84);

  auto* depot = new QGroupBox("Depot-Settings", page);
  depot->setGeometry(6, 362, 460, 80);
  // The node numbers go up to 100, the last of the node rows 1..100 that layNodeRowBoxes equips.
  entrynode = MakeLabeledSpin(depot, "Exit node", "entrynode", 0, 100, 0, 8, 20, 64, 56);
  depotnode = MakeLabeledSpin(depot, "Depot node", "depotnode", 0, 100, 0, 132, 20, 72, 56);
  parkingslots = MakeLabeledSpin(depot, "Parking slots", "parkingslots", 0, 100, 0, 266, 20, 84, 56);
  nirvdepot = MakeCheck(depot, "nirvdepot", "Nirvana-depot", 8, 48, 120);
  slotl = MakeLabeledEdit(depot, "Slotlength", "slotl", "0.0", 132, 48, 72, 56);
  mdepotspeed = MakeLabeledEdit(depot, "Depotspeed", "mdepotspeed", "0.0", 266, 48, 84, 56);
  // Added last, so the page is complete before it becomes the first tab.
  Notebook->addTab(page, "General");
}

void MainForm::buildBoundingBoxPage() {
  QWidget* page = MakeBoundingBoxPage(bbx, bby, bbz);
  // The sketch of the box seen from above: corner 1 top left, 2 bottom left, 3 bottom right, 4 top
  // right; the front box of side s lies between corners s and s + 1.
  auto* sketch = new QFrame(page);
  sketch->setObjectName("BoxSketch");
  sketch->setFrameShape(QFrame::Box);
  sketch->setGeometry(130, 200, 160, 120);
  // The sketch spans x 130..290 and y 200..320. Each number sits just outside its corner: "1" at
  // (112, 184) is above and left of the top-left corner, and "3" at (294, 322) is below and right
  // of the bottom-right one.
  const struct {
    const char* text;
    int x, y;
  } corners[4] = {{"1", 112, 184}, {"2", 112, 322}, {"3", 294, 322}, {"4", 294, 184}};
  for (const auto& c : corners) MakeLabel(page, c.text, c.x, c.y, 16);
  // Front s sits on the side from corner s to corner s + 1, wrapping round: front1 at x 60 is left
  // of the sketch (corners 1 to 2), front2 is under it, front3 is right of it, and front4 at y 174
  // is above it, between corners 4 and 1.
  const struct {
    int x, y;
  } fronts[4] = {{60, 250}, {180, 324}, {296, 250}, {180, 174}};
  for (int s = 0; s < 4; ++s) {
    // Object names run front1..front4 while the array is indexed from 0, so front[0] is "front1".
    const std::string name = "front" + std::to_string(s + 1);
    front[static_cast<size_t>(s)] = MakeCheck(page, name.c_str(), "Front", fronts[s].x, fronts[s].y, 64);
    front[static_cast<size_t>(s)]->setToolTip("Is this side a building-front?");
  }
  // The Top and Bottom edits and the AutoBound button stand in a column at x 330, right of the
  // sketch.
  btop = MakeLabeledEdit(page, "Top", "btop", "0.0", 330, 32, 50, 84);
  btop->setToolTip("Top Y-coordinate of the bounding-box");
  bbottom = MakeLabeledEdit(page, "Bottom", "bbottom", "0.0", 330, 60, 50, 84);
  bbottom->setToolTip("Bottom Y-coordinate of the bounding-box");
  AutoBoundB = MakeButton(page, "AutoBoundB", "AutoBound", 330, 100, 134);
  Notebook->addTab(page, "Bounding box");
}

// The editor fills the page from y 4 to 428, and the three buttons share the row at y 434 below
// it.
void MainForm::buildScriptPage() {
  auto* page = new QWidget();
  page->setObjectName("Script");
  srcmemo = new QPlainTextEdit(page);
  srcmemo->setObjectName("srcmemo");
  srcmemo->setGeometry(4, 4, 462, 424);
  // Lines do not wrap, so a long script line scrolls sideways; both bars are always on.
  srcmemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  srcmemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  srcmemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette colours = srcmemo->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, Qt::cyan);
  srcmemo->setPalette(colours);
  // The Monospace hint makes Qt fall back to a fixed-pitch font where Courier New is not
  // installed.
  QFont courier("Courier New");
  courier.setStyleHint(QFont::Monospace);
  srcmemo->setFont(courier);
  srcmemo->setPlainText(ScriptTemplate().join('\n'));
  CompileB = MakeButton(page, "CompileB", "Compile", 4, 434, 90);
  LoadSB = MakeButton(page, "LoadSB", "Load", 100, 434, 90);
  SaveSB = MakeButton(page, "SaveSB", "Save", 196, 434, 90);
  Notebook->addTab(page, "Script");
  // Connected only after the editor and its three buttons exist.
  connectScriptPage();
}

// Points is a plain grid with its own scroll bars, 4 columns by 31 rows. The Ways, Nodes and
// Meshes grids sit in scroll boxes instead, because controls are laid over their cells later: over
// Ways rows 1..20 and Nodes rows 1..100.
void MainForm::buildGridPages() {
  auto* points = new QWidget();
  points->setObjectName("Points");
  SGrid_Points = MakeGrid(points, "SGrid_Points", 4, 31, 1, 1, QRect(4, 4, 300, 440));
  SetColumnWidths(SGrid_Points, {36, 80, 80, 80});
  // The generator point starts at 1, not at 0 like the waypoint spins.
  generatorpoint = MakeSpin(points, "generatorpoint", 1, 30, 1, 314, 28, 50);
  MakeLabel(points, "Generator point", 314, 4, 150);
  generatorpoint->setToolTip("Point, where products, of firms for example, are created");
  Notebook->addTab(points, "Points");

  auto* ways = new QWidget();
  ways->setObjectName("Ways");
  SGrid_Ways = MakeScrolledGrid(ways, "ScrollBox_Ways", ScrollBox_Ways, "SGrid_Ways", 7, 21,
                                {34, 38, 40, 40, 40, 39, 192});
  Notebook->addTab(ways, "Ways");

  auto* nodes = new QWidget();
  nodes->setObjectName("Nodes");
  SGrid_Nodes = MakeScrolledGrid(nodes, "ScrollBox_Nodes", ScrollBox_Nodes, "SGrid_Nodes", 9, 101,
                                 {60, 44, 44, 44, 34, 34, 50, 50, 50});
  // The nodes a wayed building generates lie under this panel.
  ProtectedPanel = new QLabel("PROTECTED", SGrid_Nodes);
  ProtectedPanel->setObjectName("Panel_Protected");
  ProtectedPanel->setGeometry(57, 25, 134, 101);
  ProtectedPanel->setAlignment(Qt::AlignCenter);
  // Silver background with red text; setAutoFillBackground makes the label paint its Window colour
  // over the cells.
  QPalette silver = ProtectedPanel->palette();
  silver.setColor(QPalette::Window, QColor(192, 192, 192));
  silver.setColor(QPalette::WindowText, Qt::red);
  ProtectedPanel->setPalette(silver);
  ProtectedPanel->setAutoFillBackground(true);
  // As with the script font, the Serif hint chooses a fallback where Times New Roman is missing.
  QFont times("Times New Roman");
  times.setStyleHint(QFont::Serif);
  times.setBold(true);
  ProtectedPanel->setFont(times);
  Notebook->addTab(nodes, "Nodes");

  // "Sound" comes between "Nodes" and "Meshes".
  buildSoundPage();

  // Meshes comes last, as the eighth tab.
  auto* meshes = new QWidget();
  meshes->setObjectName("Meshes");
  SGrid_Meshes = MakeScrolledGrid(meshes, "ScrollBox_Meshes", ScrollBox_Meshes, "SGrid_Meshes", 8, 31,
                                  {64, 132, 38, 38, 38, 38, 38, 38});
  Notebook->addTab(meshes, "Meshes");
}

void MainForm::buildSoundPage() {
  auto* page = new QWidget();
  page->setObjectName("Sound");
  // The Sound page holds one check box, one edit and the "..." button just right of the edit, at x
  // 310.
  CB_Play15Minutes = MakeCheck(page, "CB_Play15Minutes", "Play sound everyl 15 minutes", 6, 8, 300);
  E_Sound15M = MakeEdit(page, "E_Sound15M", "", 6, 36, 300);
  LimitTextControl(E_Sound15M, kSound15MinutesLength);
  Button_LoadSound = MakeButton(page, "Button_LoadSound", "...", 310, 35, 26);
  Notebook->addTab(page, "Sound");
}

void MainForm::buildFilePanel() {
  FileListBox_Buildingfilenames = new QListWidget(this);
  FileListBox_Buildingfilenames->setObjectName("FileListBox_Buildingfilenames");
  // The list is created but kept hidden, so it takes no room in the window.
  FileListBox_Buildingfilenames->hide();
  Bn_Open = MakeButton(this, "Bn_Open", "Open file", 4, 514, 90);
  Bn_Save = MakeButton(this, "Bn_Save", "Save file", 98, 514, 90);
  // Saving to the current file starts disabled.
  Bn_Save->setEnabled(false);
  Bn_SaveAs = MakeButton(this, "Bn_SaveAs", "Save file as", 192, 514, 100);
  // The bottom row at y 514 runs from x 4 to 1006; the combo's 600 px fill the space between "Save
  // file as" and "Load it".
  CB_Filenames = MakeCombo(this, "CB_Filenames", {}, 300, 515, 600);
  Bn_Loadit = MakeButton(this, "Bn_Loadit", "Load it", 906, 514, 100);
  // Called once the panel's buttons and combo exist.
  wireDocumentControls();
}

void MainForm::layWayRowControls() {
  // One list for all rows; every combo starts on its first item, "2-end-street".
  const QStringList kinds = {"2-end-street", "4-end-street", "2-end-rail", "3-end-router", "4-end-router"};
  for (int k = 1; k <= 20; ++k) {
    const QRect used = CellRect(SGrid_Ways, 1, k);
    // The 12 px box is centred in column 1 and then moved 2 px left: for the 38 px column, (38 -
    // 12) / 2 - 2 = 11, so it spans x + 11 to x + 23. Its height is one less than the row's, so
    // the grid line below the cell stays visible.
    WayUsedBoxes[static_cast<size_t>(k)] = MakeCellBox(
        SGrid_Ways, QString("WayUsedBox%1").arg(k),
        QRect(used.x() + (used.width() - 12) / 2 - 2, used.y(), 12, used.height() - 1));
    // Column 6 is the widest, 192 px. The combo fills it except for the last pixel on the right
    // and bottom, which keeps the grid lines showing.
    const QRect type = CellRect(SGrid_Ways, 6, k);
    auto* combo = new QComboBox(SGrid_Ways);
    combo->setObjectName(QString("WayTypeBox%1").arg(k));
    combo->addItems(kinds);
    combo->setCurrentIndex(0);
    MakeWhite(combo);
    combo->setGeometry(type.x(), type.y(), type.width() - 1, type.height() - 1);
    combo->show();
    WayTypeBoxes[static_cast<size_t>(k)] = combo;
  }
}

// Like layWayRowControls, this needs the grid at its final size. It lays three boxes per row over
// rows 1..100, 300 in all, one in each flag column 6, 7 and 8.
void MainForm::layNodeRowBoxes() {
  const struct {
    int column;
    const char* name;
    std::array<QCheckBox*, 101>* boxes;
  } flags[3] = {{6, "NodeStationBox%1", &NodeStationBoxes},
                {7, "NodeSwitcherBox%1", &NodeSwitcherBoxes},
                {8, "NodeScriptedBox%1", &NodeScriptedBoxes}};
  for (int k = 1; k <= 100; ++k) {
    for (const auto& f : flags) {
      // Each box is 12 px wide and centred: in a 50 px column it starts at x + 19 (25 - 6). It
      // starts 1 px below the cell's top and ends 2 px above its bottom.
      const QRect cell = CellRect(SGrid_Nodes, f.column, k);
      (*f.boxes)[static_cast<size_t>(k)] = MakeCellBox(
          SGrid_Nodes, QString(f.name).arg(k), QRect(cell.x() + cell.width() / 2 - 6, cell.y() + 1, 12, cell.height() - 3));
    }
  }
}

}  // namespace brumin
