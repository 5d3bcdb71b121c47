// The editing pages of the main window: the notebook with its eight pages, the controls below
// the 3D view, and the small behaviours of the pages (names per language, the mesh and goods
// grids, the file pickers, the sound page's panels, the script page's views).
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "apps/common/controls.h"
#include "apps/common/loadedvalues.h"
#include "apps/common/names.h"
#include "apps/vadrel/mainform.h"
#include "apps/common/wintext.h"
#include "engine/base/worldstate.h"
#include "platform/platform.h"

namespace vadrel {

using appcommon::EventHook;
using appcommon::LimitTextControl;
using appcommon::MakeButton;
using appcommon::MakeCheck;
using appcommon::MakeCombo;
using appcommon::MakeEdit;
using appcommon::MakeGrid;
using appcommon::MakeLabel;
using appcommon::MakeLabeledEdit;
using appcommon::SetColumnWidths;

// Builds the notebook's eight pages in the order they get their tabs (General, Bounding box,
// Script, Points, Meshes, SpecialVars, Sound, Light), then the file controls under the 3D view,
// and wires the handlers last. Several handlers read widgets from more than one page, so all of
// these widgets must exist before any signal can fire.
void MainForm::buildPages() {
  Notebook = new QTabWidget(this);
  Notebook->setObjectName("Notebook");
  // The notebook starts at x 540, just right of the controls below the 3D view, which end at 434 +
  // 96 = 530.
  Notebook->setGeometry(540, 0, 492, 640);

  // ---- "General"
  auto* general = new QWidget();
  general->setObjectName("General");
  CB_Language = MakeCombo(general, "CB_Language", {}, 8, 8, 140);  // a list only: no typing
  E_Vehiclename = MakeEdit(general, "E_Vehiclename", "", 156, 8, 200);
  E_Vehiclename->setToolTip("Name of vehicle in selected language (max. 40 chars)");
  LimitTextControl(E_Vehiclename, kLanguageNameLength);  // what the file keeps
  // LanguageNames, CB_Language and E_Vehiclename are the same three that LanguageIndex,
  // E_VehiclenameKeyUp and CB_LanguageChange pass on below, so the stored names and the edit stay
  // tied to the list's current entry.
  appcommon::HoldNameToEntry(LanguageNames, CB_Language, E_Vehiclename);
  CB_Vehicletype = MakeCombo(general, "CB_Vehicletype", {"Car", "Train", "Plane", "Ship"}, 8, 36, 140);
  CB_Trainhead = MakeCheck(general, "CB_Trainhead", "Trainhead", 156, 36, 80);
  CB_Semitrailer = MakeCheck(general, "CB_Semitrailer", "Semitrailer", 238, 36, 90);
  ewcb = MakeCheck(general, "ewcb", "At end", 330, 36, 70);
  IsAddOn_ = MakeCheck(general, "IsAddOn_", "AddOn", 402, 36, 70);
  // Each row is laid out as caption width plus edit width plus an 8-pixel gap: 8 + 70 + 50 = 128,
  // plus 8 gives x 136 for "Last year". The same sum puts each "DM" label right after its edit,
  // for example 8 + 40 + 70 = 118, so the first label sits at 120.
  E_Startyear = MakeLabeledEdit(general, "Start year", "E_Startyear", "1800", 8, 64, 70, 50);
  E_Lastyear = MakeLabeledEdit(general, "Last year", "E_Lastyear", "2000", 136, 64, 60, 50);
  E_PsgrCapacity = MakeLabeledEdit(general, "Passengers", "E_PsgrCapacity", "", 254, 64, 74, 50);
  E_Price = MakeLabeledEdit(general, "Price", "E_Price", "", 8, 92, 40, 70);
  MakeLabel(general, "DM", 120, 92, 24);
  E_CostsPerYear = MakeLabeledEdit(general, "Costs/year", "E_CostsPerYear", "0", 148, 92, 66, 60);
  MakeLabel(general, "DM", 276, 92, 24);
  E_CostsPerKM = MakeLabeledEdit(general, "Costs/km", "E_CostsPerKM", "0", 304, 92, 60, 60);
  MakeLabel(general, "DM", 426, 92, 24);
  coplength = MakeLabeledEdit(general, "Front of vehicle --> Front axis", "coplength", "0", 8, 120, 184, 50);
  axlength = MakeLabeledEdit(general, "Length of axis", "axlength", "0", 8, 146, 184, 50);
  coplength2 = MakeLabeledEdit(general, "Back-axis --> End of vehicle", "coplength2", "0", 8, 172, 184, 50);
  // The picker button sits right after the edit: 8 + 94 + 110 = 212, so the button goes at 214.
  E_NextVehicle = MakeLabeledEdit(general, "Next vehicle", "E_NextVehicle", "", 8, 200, 94, 110);
  Bn_LoadNextVehicle = MakeButton(general, "Bn_LoadNextVehicle", "...", 214, 199, 26);
  E_NextVehicle2 = MakeLabeledEdit(general, "Next vehicle 2", "E_NextVehicle2", "", 8, 226, 94, 110);
  Bn_LoadNextVehicle2 = MakeButton(general, "Bn_LoadNextVehicle2", "...", 214, 225, 26);
  // The second picker starts disabled, while its edit stays editable and its click handler is
  // still connected at the end of this method.
  Bn_LoadNextVehicle2->setEnabled(false);
  LimitTextControl(E_NextVehicle, kNextVehicleLength);
  LimitTextControl(E_NextVehicle2, kNextVehicleLength);

  auto* smoke = new QGroupBox("Smoke", general);
  smoke->setGeometry(8, 254, 236, 104);
  smoking = MakeCheck(smoke, "smoking", "Object is smoking", 8, 18, 200);
  // The X, Y and Z edits use a 14-pixel caption and a 50-pixel edit, so each column starts 72
  // pixels after the last one: 8, 80, 152.
  E_SmokeX = MakeLabeledEdit(smoke, "X", "E_SmokeX", "0.0", 8, 44, 14, 50);
  smokeposy = MakeLabeledEdit(smoke, "Y", "smokeposy", "0.0", 80, 44, 14, 50);
  smokeposz = MakeLabeledEdit(smoke, "Z", "smokeposz", "0.0", 152, 44, 14, 50);
  // Nine entries. Only the first two are named; the combo's index is the smoke type.
  CB_Smoketype = MakeCombo(smoke, "CB_Smoketype",
                           {"Steam engine smoke (gray)", "Industry smoke (black)", "Reserved1", "Reserved2", "Reserved3",
                            "Reserved4", "Reserved5", "Reserved6", "Reserved7"},
                           8, 72, 210);

  auto* engine = new QGroupBox("Engine", general);
  engine->setGeometry(252, 120, 228, 210);
  E_Power = MakeLabeledEdit(engine, "Horsepower", "E_Power", "", 8, 18, 90, 60);
  E_MaxSpeed = MakeLabeledEdit(engine, "Max. speed", "E_MaxSpeed", "0", 8, 44, 90, 60);
  // Max. speed is entered in twentieths of a km/h, so 2000 means 100 km/h. Wheelsize is in tenths
  // of a metre, so 7 means 0.7 m.
  MakeLabel(engine, "1/20 km/h", 160, 44, 64);
  E_Weight = MakeLabeledEdit(engine, "Weight", "E_Weight", "0", 8, 70, 90, 60);
  MakeLabel(engine, "kg", 160, 70, 64);
  E_Wheelsize = MakeLabeledEdit(engine, "Wheelsize", "E_Wheelsize", "0", 8, 96, 90, 60);
  MakeLabel(engine, "1/10 m", 160, 96, 64);
  E_LoadingWeight = MakeLabeledEdit(engine, "Loading weight", "E_LoadingWeight", "0", 8, 122, 90, 60);
  MakeLabel(engine, "kg", 160, 122, 64);
  E_Volume = MakeLabeledEdit(engine, "Volume", "E_Volume", "0", 8, 148, 90, 60);
  MakeLabel(engine, "litres", 160, 148, 64);
  enginetype = MakeCombo(engine, "enginetype", {"None", "Steam", "Electro", "Diesel", "Benzine"}, 8, 178, 150);

  MakeLabel(general, "Goods", 8, 362, 60);
  // Twelve rows with no fixed header row, matching the loop below that writes rows 0 to 11. Column
  // 0 holds the row number, column 1 the goods name and column 2 its mesh.
  SGrid_Goods = MakeGrid(general, "SGrid_Goods", 4, 12, 1, 0, QRect(8, 384, 300, 180));
  SetColumnWidths(SGrid_Goods, {30, 100, 100, 48});
  appcommon::LimitCellTexts(SGrid_Goods, 1, kGoodsNameLength);  // what the file keeps
  appcommon::LimitCellTexts(SGrid_Goods, 2, kGoodsMeshLength);
  // Row r is shown as r + 1, the same number that the goods-mesh dialog's title uses.
  for (int r = 0; r <= 11; ++r) SGrid_Goods->setCell(0, r, QString::number(r + 1));
  SGrid_Goods->setMouseTracking(true);
  // The double-click handler locates its cell from the last position stored here, so every
  // viewport move must be recorded. Without the mouse tracking turned on above, Qt reports moves
  // only while a button is held, and the stored point would go stale.
  new EventHook(SGrid_Goods->viewport(), [this](QEvent* e) {
    if (e->type() == QEvent::MouseMove) SGrid_GoodsMouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
  });
  // The row and column that come with the double-click are dropped; SGrid_GoodsDblClick finds the
  // cell from the stored mouse position instead.
  connect(SGrid_Goods, &QTableWidget::cellDoubleClicked, this, [this](int, int) { SGrid_GoodsDblClick(); });
  GoodsMixCB = MakeCheck(general, "GoodsMixCB", "Goods mixable", 8, 568, 160);

  auto* unused = new QGroupBox("unused stuff", general);
  unused->setGeometry(316, 338, 164, 236);
  brakespeed = MakeLabeledEdit(unused, "Brakespeed", "brakespeed", "0", 8, 18, 76, 60);
  CB_b1 = MakeCheck(unused, "CB_b1", "b1", 8, 44, 44);
  CB_b2 = MakeCheck(unused, "CB_b2", "b2", 56, 44, 44);
  IsSteering_ = MakeCheck(unused, "IsSteering_", "b3/x", 104, 44, 56);
  // prequ[0] to prequ[3] are named prequ1 to prequ4 and are stacked 28 pixels apart, at y 76, 104,
  // 132 and 160.
  for (int i = 0; i < 4; ++i) {
    const std::string name = "prequ" + std::to_string(i + 1);
    prequ[i] = MakeCombo(unused, name.c_str(), {"Nothing"}, 8, 76 + 28 * i, 148);
  }
  Notebook->addTab(general, "General");

  // ---- "Bounding box"
  QWidget* bbox = appcommon::MakeBoundingBoxPage(bbx, bby, bbz);
  // The shared helper builds the page around bbx, bby and bbz; the Top and Bottom edits are added
  // below it, at y 156 and 184.
  btop = MakeLabeledEdit(bbox, "Top", "btop", "0.0", 8, 156, 60, 84);
  bbottom = MakeLabeledEdit(bbox, "Bottom", "bbottom", "0.0", 8, 184, 60, 84);
  AutoBoundB = MakeButton(bbox, "AutoBoundB", "AutoBound", 8, 220, 100);
  connect(AutoBoundB, &QPushButton::clicked, this, [this] { AutoBoundBClick(); });
  Notebook->addTab(bbox, "Bounding box");

  // ---- "Script"
  auto* script = new QWidget();
  script->setObjectName("Script");
  srcmemo = new QPlainTextEdit(script);
  srcmemo->setObjectName("srcmemo");
  srcmemo->setGeometry(8, 8, 470, 500);
  srcmemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The script view starts with declarations and an empty Begin ... End; body. This text is set
  // before the textChanged connection below, so it does not clear ScriptSaved.
  srcmemo->setPlainText(
      "defineproc setrotation,setposition,setnick,setgier,setroll;\n"
      "definevar frame;\n"
      "defineproc ReadNode,GetNextNode,GetCoordPos,CMBezier;\n"
      "defineproc CopyCoord,CopyNode,TBC,TFC;\n"
      "defineproc SetTexture;\n"
      "\n"
      "Begin\n"
      "End;");
  // Memox has exactly srcmemo's geometry and starts hidden. CheckBox1Click swaps which of the two
  // views is shown.
  Memox = new QPlainTextEdit(script);
  Memox->setObjectName("Memox");
  Memox->setGeometry(8, 8, 470, 500);
  Memox->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memox->hide();
  CheckBox1 = MakeCheck(script, "CheckBox1", "CheckBox1", 8, 514, 120);
  Bn_CompileScript = MakeButton(script, "Bn_CompileScript", "Compile", 8, 542, 80);
  Bn_LoadScript = MakeButton(script, "Bn_LoadScript", "Load", 92, 542, 80);
  Bn_SaveScript = MakeButton(script, "Bn_SaveScript", "Save", 176, 542, 80);
  Bn_ExecuteScript = MakeButton(script, "Bn_ExecuteScript", "Execute script", 260, 542, 110);
  Label27 = new QLabel("Label27", script);
  Label27->setObjectName("Label27");
  Label27->setGeometry(380, 542, 96, 24);
  // clicked fires on user clicks, not on setChecked from code, so checking CheckBox1 in code
  // leaves the views unswapped.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  // textChanged also fires when the text is replaced from code, so loading a script into srcmemo
  // marks it unsaved as well.
  connect(srcmemo, &QPlainTextEdit::textChanged, this, [this] { srcmemoChange(); });
  // The Compile, Load, Save and Execute buttons get no connection in this method.
  // connectScriptPage runs only after all of them exist.
  connectScriptPage();
  Notebook->addTab(script, "Script");

  // ---- "Points"
  auto* points = new QWidget();
  points->setObjectName("Points");
  SGrid_Points = MakeGrid(points, "SGrid_Points", 4, 6, 1, 1, QRect(8, 8, 300, 126));
  SetColumnWidths(SGrid_Points, {36, 80, 80, 80});
  Notebook->addTab(points, "Points");

  // ---- "Meshes"
  auto* meshes = new QWidget();
  meshes->setObjectName("Meshes");
  // One header row and one number column; rows 1 to 5 and columns 1 to 7 hold the mesh entries.
  SGrid_Meshes = MakeGrid(meshes, "SGrid_Meshes", 8, 6, 1, 1, QRect(8, 8, 470, 126));
  SetColumnWidths(SGrid_Meshes, {36, 130, 48, 48, 48, 48, 48, 48});
  // The file cells are chosen by double-click, never typed.
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 7; ++c)
      if (!SGrid_MeshesSelectCell(c, r)) SGrid_Meshes->item(r, c)->setFlags(Qt::ItemIsEnabled);
  // After the loop above, the column-1 cells of rows 1 to 5 carry only ItemIsEnabled, so they
  // can't be selected or typed into, because SGrid_MeshesSelectCell refuses only column 1. The
  // loop needs item(r, c) to exist for every one of those cells.
  SGrid_Meshes->setMouseTracking(true);
  // The form's own eventFilter and the hook below both receive this viewport's events.
  SGrid_Meshes->viewport()->installEventFilter(this);
  // Only button presses go on, in viewport coordinates, which are the coordinates cellAt in
  // SGrid_MeshesMouseDown works in.
  new EventHook(SGrid_Meshes->viewport(), [this](QEvent* e) {
    if (e->type() != QEvent::MouseButtonPress) return;
    auto* me = static_cast<QMouseEvent*>(e);
    SGrid_MeshesMouseDown(me->button(), me->modifiers(), me->position().toPoint());
  });
  connect(SGrid_Meshes, &QTableWidget::cellDoubleClicked, this, [this](int, int) { SGrid_MeshesDblClick(); });
  Notebook->addTab(meshes, "Meshes");

  // ---- "SpecialVars"
  auto* special = new QWidget();
  special->setObjectName("SpecialVars");
  SGrid_SpecialVars = MakeGrid(special, "SGrid_SpecialVars", 4, 11, 1, 1, QRect(8, 8, 300, 226));
  SetColumnWidths(SGrid_SpecialVars, {36, 80, 80, 80});
  Notebook->addTab(special, "SpecialVars");

  // ---- "Sound"
  auto* sound = new QWidget();
  sound->setObjectName("Sound");
  auto* sounds = new QGroupBox("Sounds", sound);
  sounds->setGeometry(8, 8, 470, 184);
  // soundNames, soundCaptions and soundEdits are parallel: index i describes one sound in all
  // three, and SoundPickers[i] is its button.
  const char* soundNames[6] = {"sndenginestart", "sndengineoff", "sndpreaccel", "sndprebrake", "sndbraking", "sndmoving"};
  const char* soundCaptions[6] = {"Engine-start", "Engine-off", "Before accelration", "Prebraking", "Braking", "Moving"};
  QLineEdit** soundEdits[6] = {&sndenginestart, &sndengineoff, &sndpreaccel, &sndprebrake, &sndbraking, &sndmoving};
  for (int i = 0; i < 6; ++i) {
    // Rows fall at y 20, 46, 72, 98, 124 and 150, inside the 184-pixel-high group.
    const int y = 20 + 26 * i;
    *soundEdits[i] = MakeLabeledEdit(sounds, soundCaptions[i], soundNames[i], "", 8, y, 120, 290);
    LimitTextControl(*soundEdits[i], kVehicleSoundLength);
    const std::string button = "SpeedButton" + std::to_string(i + 1);
    SoundPickers[i] = MakeButton(sounds, button.c_str(), "...", 422, y - 1, 26);
    QPushButton* pressed = SoundPickers[i];
    // Each lambda captures its own button, so SpeedButton6Click can find the edit with the same
    // index.
    connect(pressed, &QPushButton::clicked, this, [this, pressed] { SpeedButton6Click(pressed); });
  }
  motorsoundt = MakeCombo(sound, "motorsoundt", {"Steamenginetrain", "Car", "Dieseltrain", "Futuristic"}, 8, 200, 160);
  // activated fires only on a user's choice, so setting the index from code does not update the
  // panels; motorsoundtChange has to be called then.
  connect(motorsoundt, &QComboBox::activated, this, [this](int) { motorsoundtChange(); });
  speed2stepse = MakeLabeledEdit(sound, "Speed-->Steps/s : ", "speed2stepse", "1.0", 8, 232, 120, 60);
  sminfactor = MakeLabeledEdit(sound, "min. factor:", "sminfactor", "1.0", 8, 258, 120, 60);
  smaxsfactor = MakeLabeledEdit(sound, "max. factor:", "smaxsfactor", "1.0", 8, 284, 120, 60);
  basesf = MakeLabeledEdit(sound, "Base:", "basesf", "1.0", 8, 310, 120, 60);
  // Gear count and per-gear From/Change values live on motorpan, which motorsoundtChange shows
  // only for the "Car" entry.
  motorpan = new QWidget(sound);
  motorpan->setObjectName("motorpan");
  motorpan->setGeometry(8, 342, 470, 220);
  MakeLabel(motorpan, "Count of gears", 0, 0, 100);
  gearcc = MakeCombo(motorpan, "gearcc", {"1", "2", "3", "4", "5", "6"}, 104, 0, 60);
  MakeLabel(motorpan, "From", 60, 28, 80);
  MakeLabel(motorpan, "Change", 150, 28, 80);
  // Six gear rows at y 52 to 182, with gfrom[i] and gfrch[i] named with suffixes 1 to 6.
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i + 1);
    const int y = 52 + 26 * i;
    MakeLabel(motorpan, "Gear " + QString::number(i + 1), 0, y, 56);
    gfrom[i] = MakeEdit(motorpan, ("gfrom" + n).c_str(), "0.0", 60, y, 84);
    gfrch[i] = MakeEdit(motorpan, ("gfrch" + n).c_str(), "0.0", 150, y, 84);
  }
  motorpan->hide();
  Notebook->addTab(sound, "Sound");

  // ---- "Light"
  auto* light = new QWidget();
  light->setObjectName("Light");
  const char* activeNames[3] = {"Light1active", "Light2Active", "Light3Active"};
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    const int y = 8 + 26 * k;
    // Light rows k = 0..2 fall at y 8, 34 and 60, above the coordinate grid at y 92.
    LightActive[k] = MakeCheck(light, activeNames[k], "Light " + QString::number(k + 1) + " active", 8, y, 110);
    firstsil[k] = MakeLabeledEdit(light, "First silouette-point:", ("firstsil" + n).c_str(), "0", 122, y, 128, 36);
    LastSil[k] = MakeLabeledEdit(light, "Last", ("LastSil" + n).c_str(), "0", 292, y, 32, 36);
    LightCoord[k] = MakeLabeledEdit(light, "Coord", ("LightCoord" + n).c_str(), "0", 366, y, 40, 36);
  }
  lightcoords = MakeGrid(light, "lightcoords", 4, 52, 1, 1, QRect(8, 92, 264, 480));
  SetColumnWidths(lightcoords, {30, 70, 70, 70});
  MakeLabel(light, "Lightconelengths:", 280, 92, 200);
  lightconel = MakeGrid(light, "lightconel", 3, 4, 1, 1, QRect(280, 114, 200, 86));
  SetColumnWidths(lightconel, {60, 64, 64});
  ShowLights = MakeCheck(light, "ShowLights", "Show lights in 3D-view", 280, 206, 200);
  auto* maker = new QGroupBox("Make lightsilouette", light);
  maker->setGeometry(280, 236, 200, 200);
  firstsi = MakeLabeledEdit(maker, "First", "firstsi", "1", 8, 20, 60, 60);
  silco = MakeLabeledEdit(maker, "Count", "silco", "16", 8, 46, 60, 60);
  SilRadius = MakeLabeledEdit(maker, "Radius", "SilRadius", "10.0", 8, 72, 60, 60);
  MakeLabel(maker, "Coord", 8, 98, 60);
  silcrcoord = MakeGrid(maker, "silcrcoord", 3, 2, 0, 1, QRect(8, 120, 184, 44));
  SetColumnWidths(silcrcoord, {58, 58, 58});
  // Three 58-pixel columns take 174 of the grid's 184 pixels, so no scroll bars are needed.
  silcrcoord->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  silcrcoord->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CreateSC = MakeButton(maker, "CreateSC", "Create", 8, 168, 80);
  connect(CreateSC, &QPushButton::clicked, this, [this] { CreateSCClick(); });
  Notebook->addTab(light, "Light");

  // ---- Below the 3D view: the vehicle files.
  Bn_Load = MakeButton(this, "Bn_Load", "Open file", 8, 540, 90);
  // Saving starts disabled, while Save file as is available from the start.
  Bn_Save = MakeButton(this, "Bn_Save", "Save file", 104, 540, 90);
  Bn_Save->setEnabled(false);
  Bn_SaveAs = MakeButton(this, "Bn_SaveAs", "Save file as", 200, 540, 100);
  // CB_Filenames is only placed here and not created, so it must already exist when buildPages
  // runs.
  CB_Filenames->setGeometry(8, 572, 420, 24);
  Bn_LoadIt = MakeButton(this, "Bn_LoadIt", "Load it", 434, 572, 96);
  IgnScript = MakeCheck(this, "IgnScript", "Ignore scriptchanges", 8, 604, 180);
  CB_Nodes = MakeCheck(this, "CB_Nodes", "Show Nodes", 200, 604, 120);
  connect(Bn_Load, &QPushButton::clicked, this, [this] { Bn_LoadClick(); });
  connect(Bn_Save, &QPushButton::clicked, this, [this] { Bn_SaveClick(); });
  connect(Bn_SaveAs, &QPushButton::clicked, this, [this] { Bn_SaveAsClick(); });
  connect(Bn_LoadIt, &QPushButton::clicked, this, [this] { Bn_LoadItClick(); });

  // Names per language.
  connect(CB_Language, &QComboBox::activated, this, [this](int) { CB_LanguageChange(); });
  // The name and the selected language are stored after every key released in the edit, also one
  // that changes no text. A change of the text stores them too: a name pasted with the mouse would
  // otherwise be lost.
  new EventHook(E_Vehiclename, [this](QEvent* e) {
    if (e->type() == QEvent::KeyRelease) E_VehiclenameKeyUp();
  });
  // textEdited fires only for user edits, not for setText, so showing a stored name from code does
  // not store it back. Pastes are still caught.
  connect(E_Vehiclename, &QLineEdit::textEdited, this, [this](const QString&) { E_VehiclenameKeyUp(); });
  // The following vehicles.
  connect(Bn_LoadNextVehicle, &QPushButton::clicked, this, [this] { Bn_LoadNextVehicleClick(); });
  connect(Bn_LoadNextVehicle2, &QPushButton::clicked, this, [this] { Bn_LoadNextVehicle2Click(); });
}

// ---- Names per language

int MainForm::LanguageIndex() const { return appcommon::LanguageEntry(LanguageNames, CB_Language); }

// The edit's text is stored for the list's current entry.
void MainForm::E_VehiclenameKeyUp() { appcommon::StoreEditedName(LanguageNames, CB_Language, E_Vehiclename); }

// Shows the stored name of the newly chosen language. The setText this causes does not raise
// textEdited, so nothing is stored back.
void MainForm::CB_LanguageChange() { appcommon::ShowLanguageName(LanguageNames, CB_Language, E_Vehiclename); }

// ---- Mesh and goods grids

bool MainForm::SGrid_MeshesSelectCell(int col, int) const { return col != 1; }

// Only Shift plus a right click in column 1, rows 1 to 5, clears a mesh. For example, on row 3 it
// writes "NONE", unchecks MeshRowBoxes[3] if that box exists, and drops that row's preview mesh.
void MainForm::SGrid_MeshesMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos) {
  if (button != Qt::RightButton || !(modifiers & Qt::ShiftModifier)) return;
  // -1 fails the range check below, so a press that cellAt places in no cell does nothing.
  int col = -1, row = -1;
  SGrid_Meshes->cellAt(pos, col, row);
  if (col != 1 || row < 1 || row > 5) return;
  SGrid_Meshes->setCell(1, row, "NONE");
  // MeshRowBoxes is indexed by grid row. A null entry is skipped.
  if (MeshRowBoxes[static_cast<size_t>(row)]) MeshRowBoxes[static_cast<size_t>(row)]->setChecked(false);
  ClearRowPreviewMesh(row);  // no mesh left behind
}

void MainForm::SGrid_GoodsMouseMove(const QPoint& pos) {
  // These are viewport coordinates, which SGrid_GoodsDblClick passes straight to cellAt.
  goodsGridMouseX_ = pos.x();
  goodsGridMouseY_ = pos.y();
}

void MainForm::SGrid_GoodsDblClick() {
  int col = -1, row = -1;
  // The cell under the last recorded mouse position is used, not the cell Qt reports for the
  // double-click.
  SGrid_Goods->cellAt(QPoint(goodsGridMouseX_, goodsGridMouseY_), col, row);
  // Only the mesh column opens the dialog; a row below 0 means the point was in no row.
  if (col != 2 || row < 0) return;
  // The mesh dialog with an empty file name: it starts where meshes lie.
  using GoodsMeshField = std::remove_extent_t<decltype(TVehicleInfo::GoodsMeshes)>;
  std::string chosen, name;
  // The name limit comes from one GoodsMeshes element's capacity; false lets the mesh lie outside
  // the work folder. If the dialog is cancelled or the file refused, the cell keeps its text.
  if (!appcommon::ChooseMeshFile(this, std::string(), recordFileRules(GoodsMeshField::capacity(), false),
                                 "goods mesh of row " + std::to_string(row + 1), chosen, name))
    return;
  // Only the grid cell changes; the vehicle record is not touched here.
  appcommon::ShowTextCell(SGrid_Goods, 2, row, name);
}

// ---- File pickers

void MainForm::SpeedButton6Click(QPushButton* sender) {
  // Same order as soundEdits and SoundPickers in buildPages, so index i pairs each button with its
  // edit.
  QLineEdit* edits[6] = {sndenginestart, sndengineoff, sndpreaccel, sndprebrake, sndbraking, sndmoving};
  QLineEdit* target = nullptr;
  for (size_t i = 0; i < SoundPickers.size(); ++i)
    if (SoundPickers[i] == sender) target = edits[i];
  // A sender that is none of the six pickers leaves target null and does nothing.
  if (!target) return;
  // The dialog opens in the sfx folder under Base_DIR, converted by platform::DiskPath.
  const std::string folder = platform::DiskPath(Base_DIR + "sfx\\");
  QFileDialog dlg(this, "Choose sound");
  dlg.setObjectName("openwavdlg");
  dlg.setDefaultSuffix("wav");
  dlg.setFileMode(QFileDialog::ExistingFile);
  appcommon::TChosenFile chosen;
  if (!appcommon::ChooseDiskFile(dlg, "Vadrel", folder, {}, chosen)) return;
  using SoundField = std::remove_extent_t<decltype(TVehicleInfo::Sounds)>;
  std::string name;
  // The kept name is limited to one Sounds element's capacity. A refused file leaves the edit
  // unchanged.
  if (!appcommon::TakePickedFile(recordFileRules(SoundField::capacity(), false), "sound", chosen.Path, name))
    return;
  appcommon::ShowText(target, name);
}

// On success, chosen receives the full path. A cancelled dialog returns false and leaves chosen
// untouched.
bool MainForm::PickVehicleFile(std::string& chosen) {
  // Vehicle files live in the work folder: the dialog opens there every time.
  QFileDialog dlg(this, "Load vehicle-info");
  dlg.setObjectName("DLG_LoadVIF");
  dlg.setNameFilter("Vehicle-info-file (*.vif)");
  dlg.setFileMode(QFileDialog::ExistingFile);
  appcommon::TChosenFile file;
  if (!appcommon::ChooseDiskFile(dlg, "Vadrel", platform::DiskPath(Work_DIR), {}, file)) return false;
  chosen = file.Path;
  return true;
}

// Only the capacity and the folder rule differ between callers; the program and document names are
// always "Vadrel" and "vehicle".
appcommon::TRecordFileRules MainForm::recordFileRules(size_t capacity, bool inWorkFolder) const {
  return appcommon::DocumentFileRules("Vadrel", "vehicle", capacity, inWorkFolder);
}

// The record keeps a following vehicle's bare name, and vehicles lie in the work folder, where the
// vehicle list and its dialogs find them: a file picked in any other folder would name another
// vehicle there, or none. It is refused as the script and mesh pickers refuse theirs.
void MainForm::Bn_LoadNextVehicleClick() {
  // && stops after a cancelled dialog, so TakePickedFile runs only on a picked path, and the edit
  // changes only when both steps succeed.
  std::string chosen, name;
  if (PickVehicleFile(chosen) &&
      appcommon::TakePickedFile(recordFileRules(decltype(TVehicleInfo::NextVehicle1)::capacity(), true),
                                "following vehicle", chosen, name))
    appcommon::ShowText(E_NextVehicle, name);
}

// Same as the first picker, but limited by NextVehicle2's capacity and writing to E_NextVehicle2.
void MainForm::Bn_LoadNextVehicle2Click() {
  std::string chosen, name;
  if (PickVehicleFile(chosen) &&
      appcommon::TakePickedFile(recordFileRules(decltype(TVehicleInfo::NextVehicle2)::capacity(), true),
                                "following vehicle", chosen, name))
    appcommon::ShowText(E_NextVehicle2, name);
}

// ---- Sound page and script page

void MainForm::motorsoundtChange() {
  // Index 1 ("Car") shows the gear panel; every index but 0 ("Steamenginetrain") shows the
  // moving-sound edit. For example, Dieseltrain (index 2) hides the gears and shows sndmoving.
  motorpan->setVisible(motorsoundt->currentIndex() == 1);
  sndmoving->setVisible(motorsoundt->currentIndex() != 0);
}

void MainForm::CheckBox1Click() {
  Memox->setVisible(CheckBox1->isChecked());
  // isHidden reads Memox's own hidden flag, so the swap also works before the window is shown,
  // when isVisible would report false for both views.
  srcmemo->setVisible(Memox->isHidden());
}

// Any text change marks the script unsaved, whether it is typed or set from code.
void MainForm::srcmemoChange() { ScriptSaved = false; }

}  // namespace vadrel
