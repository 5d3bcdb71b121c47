// Moving a building between the window and a building file: the controls into a record and the
// file, a file back into the controls (after it, its version and its script were read and checked
// whole), the list of the work folder's building files and the buttons along the bottom.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>

#include "apps/brumin/buildingdoc.h"
#include "apps/brumin/mainform.h"
#include "apps/common/controls.h"
#include "apps/common/doclist.h"
#include "apps/common/fieldcheck.h"
#include "apps/common/loadedvalues.h"
#include "apps/common/names.h"
#include "apps/common/filedialog.h"
#include "apps/common/scriptpage.h"
#include "apps/common/wintext.h"
#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "platform/platform.h"
#include "script/scriptfile.h"
#include "script/sdatabase.h"

namespace brumin {

namespace {

using appcommon::FromWinText;
using appcommon::ToWinText;

std::string Text(const QLineEdit* e) { return ToWinText(e->text()); }
std::string Text(const QComboBox* c) { return ToWinText(c->currentText()); }
int32_t IntOf(const QComboBox* c) { return ControlTextToInt(Text(c)); }
float FloatOf(const QLineEdit* e) { return appcommon::ReadFloat(e); }
std::string Cell(const platform::StringGrid* g, int col, int row) { return ToWinText(g->cell(col, row)); }
int32_t IntCell(const platform::StringGrid* g, int col, int row) { return ControlTextToInt(Cell(g, col, row)); }
float FloatCell(const platform::StringGrid* g, int col, int row) { return appcommon::ReadFloatCell(g, col, row); }
TVector VectorCells(const platform::StringGrid* g, int row) {
  return {FloatCell(g, 1, row), FloatCell(g, 2, row), FloatCell(g, 3, row)};
}
// The way count a load gave, kept beside the way grid.
constexpr const char* kLoadedUsedWays = "loadedUsedWays";
uint8_t Flag(const QCheckBox* c) { return appcommon::ReadFlag(c); }
// An item index as a byte field keeps its low byte: no selection (-1) gives 255.
uint8_t ItemByte(const QComboBox* c) { return static_cast<uint8_t>(appcommon::ReadItem(c)); }

// One decimal, and more where one would not read back: one decimal alone would show 0.25 as "0.2",
// which the next save stores, so a load and a save would change the building.
void SetFloat(QLineEdit* e, float v) { appcommon::ShowFloat(e, v, FloatToStrExact(1, v)); }
void SetCell(platform::StringGrid* g, int col, int row, const std::string& text) {
  g->setCell(col, row, FromWinText(text));
}
void SetFloatCell(platform::StringGrid* g, int col, int row, float v) {
  appcommon::ShowFloatCell(g, col, row, v, FloatToStrExact(1, v));
}
void SetVectorCells(platform::StringGrid* g, int row, const TVector& v) {
  SetFloatCell(g, 1, row, v.x);
  SetFloatCell(g, 2, row, v.y);
  SetFloatCell(g, 3, row, v.z);
}
// A flag byte other than 0 and 1 is kept while its box stays checked: the plain box would save it as 1.
void SetFlag(QCheckBox* c, uint8_t v) { appcommon::ShowFlag(c, v); }
// A number outside the box's range widens it for this load: the plain box would clamp it.
void SetSpin(QSpinBox* s, int32_t v) { appcommon::ShowSpin(s, v); }
// A stored item index; 255 in a byte field and any index outside the list select nothing, and the
// combo keeps it: selecting nothing alone would save -1 (or 255) for it.
void SetItem(QComboBox* c, int32_t index) { appcommon::ShowItem(c, index); }

// Every typed text and number the record keeps, against its field (the spin boxes keep to their
// ranges); every text field against the text its load put there, whatever way its text came in.
bool FieldsFit(const MainForm& f) {
  appcommon::TFieldCheck check("building");
  appcommon::CheckNames(check, f.NameTable, f.CB_Language, f.E_BuildingName);
  check.Word("Startyear", f.Startyear->currentText());
  check.Word("Endyear", f.Endyear->currentText());
  check.TextField("Style", f.CB_Style->lineEdit(), kBuildingStyleLength);
  for (int r = 1; r <= 20; ++r)
    for (int c = 2; c <= 5; ++c)
      check.Byte("Way " + std::to_string(r) + ", Point" + std::to_string(c - 1), f.SGrid_Ways->cell(c, r));
  for (int k = 1; k <= 100; ++k)
    for (int c = 4; c <= 5; ++c)
      check.Byte("Node " + std::to_string(k) + ", Next" + std::to_string(c - 3), f.SGrid_Nodes->cell(c, k));
  check.TextField("Sound", f.E_Sound15M, kSound15MinutesLength);
  appcommon::CheckBoundingBox(check, f.bbx, f.bby, f.bbz, f.btop, f.bbottom);
  check.FloatCells("Points", f.SGrid_Points, 1, 3, 1, 30);
  check.FloatCells("Node", f.SGrid_Nodes, 1, 3, 1, 100);
  // A used mesh row's file, as a picker or the load put it there (its own picker judges its name).
  for (int r = 1; r <= 30; ++r)
    if (f.MeshRowBoxes[static_cast<size_t>(r)]->isChecked())
      check.TextCell("Meshes " + std::to_string(r) + ", file", f.SGrid_Meshes, 1, r, -1);
  check.FloatCells("Meshes", f.SGrid_Meshes, 2, 7, 1, 30);
  const std::pair<const char*, const QLineEdit*> floats[] = {
      {"Smoke X", f.smokeposx}, {"Smoke Y", f.smokeposy},    {"Smoke Z", f.smokeposz},
      {"Slotlength", f.slotl},  {"Depotspeed", f.mdepotspeed},
  };
  for (const auto& [field, edit] : floats) check.Float(field, edit);
  return check.Passed("Brumin");
}

}  // namespace

void MainForm::wireDocumentControls() {
  connect(Bn_Open, &QPushButton::clicked, this, [this] { Bn_OpenClick(); });
  connect(Bn_Save, &QPushButton::clicked, this, [this] { Bn_SaveClick(); });
  connect(Bn_SaveAs, &QPushButton::clicked, this, [this] { Bn_SaveAsClick(); });
  connect(Bn_Loadit, &QPushButton::clicked, this, [this] { Bn_LoaditClick(); });
  // The building's name per language.
  connect(CB_Language, &QComboBox::activated, this, [this](int) { CB_LanguageChange(); });
  connect(E_BuildingName, &QLineEdit::textEdited, this, [this](const QString&) { E_BuildingNameKeyUp(); });
}

// ---- Controls and record

void MainForm::ControlsToRecord(TBuildingInfo& v) const {
  for (size_t i = 0; i < NameTable.size(); ++i) v.Names[i] = NameTable[i];
  v.BuildingType = ItemByte(CB_BuildingType);
  v.StartYear = static_cast<uint16_t>(IntOf(Startyear));  // the low 16 bits
  v.LastYear = static_cast<uint16_t>(IntOf(Endyear));
  v.MinCitySize = SP_MinCitySize->value();
  v.MinIndustrySize = minindust->value();
  v.Storeys = minwealth->value();
  v.Wealth = ItemByte(wealth);
  v.MaxInhabitants = inhmax->value();
  v.FixedSize = Flag(fixedsize);
  for (size_t i = 0; i < 4; ++i) v.BoundCorners[i] = {FloatOf(bbx[i]), FloatOf(bby[i]), FloatOf(bbz[i])};
  v.BoundTop = FloatOf(btop);
  v.BoundBottom = FloatOf(bbottom);
  for (size_t i = 0; i < 4; ++i) v.Fronts[i] = Flag(front[i]);
  v.ScriptFile = ScriptFileName;
  for (int r = 1; r <= 30; ++r) v.Points[r - 1] = VectorCells(SGrid_Points, r);
  v.GeneratorPoint = static_cast<uint8_t>(generatorpoint->value());
  // The checked ways first, in grid order, then the others.
  size_t w = 0;
  for (bool used : {true, false}) {
    for (int r = 1; r <= 20; ++r) {
      if (WayUsedBoxes[static_cast<size_t>(r)]->isChecked() != used) continue;
      TBuildingWay& way = v.Ways[w++];
      for (int c = 2; c <= 5; ++c) way.Points[c - 2] = static_cast<uint8_t>(IntCell(SGrid_Ways, c, r));
      way.Kind = ItemByte(WayTypeBoxes[static_cast<size_t>(r)]);
      if (used) ++v.UsedWays;
    }
  }
  // A loaded count above the 20 ways is kept while every way stays checked: counting the boxes
  // would save it as 20.
  if (v.UsedWays == 20) v.UsedWays = static_cast<uint8_t>(std::max(20u, SGrid_Ways->property(kLoadedUsedWays).toUInt()));
  for (int r = 1; r <= 30; ++r) {
    TInfoMeshRow& m = v.Meshes[r - 1];
    const QCheckBox* box = MeshRowBoxes[static_cast<size_t>(r)];
    const bool used = box->isChecked();
    m.FileName = used ? MeshFileNameOfCell(Cell(SGrid_Meshes, 1, r)) : std::string("NONE");
    m.X = FloatCell(SGrid_Meshes, 2, r);
    m.Y = FloatCell(SGrid_Meshes, 3, r);
    m.Z = FloatCell(SGrid_Meshes, 4, r);
    m.Nick = FloatCell(SGrid_Meshes, 5, r);
    m.Gier = FloatCell(SGrid_Meshes, 6, r);
    m.Roll = FloatCell(SGrid_Meshes, 7, r);
    m.Used = Flag(box);
  }
  v.Costs = costs->value();
  v.DestructionCosts = dcosts->value();
  v.Style = Text(CB_Style);
  v.Location = ItemByte(CB_Location);
  v.Placement = ItemByte(CB_Placement);
  v.Smoking = Flag(smoking);
  v.SmokeType = appcommon::ReadItem(smoketp);
  v.SmokePosition = {FloatOf(smokeposx), FloatOf(smokeposy), FloatOf(smokeposz)};
  for (int k = 1; k <= 100; ++k) {
    TBuildingNode& n = v.Nodes[k - 1];
    n.Position = VectorCells(SGrid_Nodes, k);
    n.Next1 = static_cast<uint8_t>(IntCell(SGrid_Nodes, 4, k));
    n.Next2 = static_cast<uint8_t>(IntCell(SGrid_Nodes, 5, k));
    n.Station = Flag(NodeStationBoxes[static_cast<size_t>(k)]);
    n.Switcher = Flag(NodeSwitcherBoxes[static_cast<size_t>(k)]);
    v.NodeScripted[k - 1] = Flag(NodeScriptedBoxes[static_cast<size_t>(k)]);
  }
  v.Wayed = Flag(CB_Wayed);
  v.Waypoint1 = Spin_Waypoint1->value();
  v.Waypoint2 = Spin_Waypoint2->value();
  v.WayType = appcommon::ReadItem(CB_Waytype);
  v.ExitNode = entrynode->value();
  v.DepotNode = depotnode->value();
  v.ParkingSlots = parkingslots->value();
  v.NirvanaDepot = Flag(nirvdepot);
  v.SlotLength = FloatOf(slotl);
  v.DepotSpeed = FloatOf(mdepotspeed);
  v.WayInvisible = Flag(CB_WayInvisible);
  v.Sound15Minutes = Text(E_Sound15M);
  v.Play15Minutes = Flag(CB_Play15Minutes);
  v.MapUnique = Flag(MapUni);
  v.CitySpecific = Flag(CitySp);
}

void MainForm::RecordToControls(const TBuildingInfo& v) {
  for (size_t i = 0; i < NameTable.size(); ++i) NameTable[i] = v.Names[i];
  appcommon::KeepLoadedNames(NameTable, E_BuildingName);
  SetItem(CB_BuildingType, v.BuildingType);
  Startyear->setEditText(QString::number(v.StartYear));
  Endyear->setEditText(QString::number(v.LastYear));
  SetSpin(SP_MinCitySize, v.MinCitySize);
  SetSpin(minindust, v.MinIndustrySize);
  SetSpin(minwealth, v.Storeys);
  SetItem(wealth, v.Wealth);
  SetSpin(inhmax, v.MaxInhabitants);
  SetFlag(fixedsize, v.FixedSize);
  for (size_t i = 0; i < 4; ++i) {
    SetFloat(bbx[i], v.BoundCorners[i].x);
    SetFloat(bby[i], v.BoundCorners[i].y);
    SetFloat(bbz[i], v.BoundCorners[i].z);
    SetFlag(front[i], v.Fronts[i]);
  }
  SetFloat(btop, v.BoundTop);
  SetFloat(bbottom, v.BoundBottom);
  for (int r = 1; r <= 30; ++r) SetVectorCells(SGrid_Points, r, v.Points[r - 1]);
  SetSpin(generatorpoint, v.GeneratorPoint);
  for (int r = 1; r <= 20; ++r) {
    const TBuildingWay& way = v.Ways[r - 1];
    SetItem(WayTypeBoxes[static_cast<size_t>(r)], way.Kind);
    WayUsedBoxes[static_cast<size_t>(r)]->setChecked(r <= v.UsedWays);
    for (int c = 2; c <= 5; ++c) SetCell(SGrid_Ways, c, r, IntToStrShort(way.Points[c - 2]));
  }
  SGrid_Ways->setProperty(kLoadedUsedWays, static_cast<unsigned>(v.UsedWays));
  for (int r = 1; r <= 30; ++r) {
    const TInfoMeshRow& m = v.Meshes[r - 1];
    appcommon::ShowTextCell(SGrid_Meshes, 1, r, MeshCellOfFileName(m.FileName.str()));
    const float numbers[6] = {m.X, m.Y, m.Z, m.Nick, m.Gier, m.Roll};
    for (int c = 2; c <= 7; ++c) SetFloatCell(SGrid_Meshes, c, r, numbers[c - 2]);
    SetFlag(MeshRowBoxes[static_cast<size_t>(r)], m.Used);
  }
  for (int k = 1; k <= 100; ++k) {
    const TBuildingNode& n = v.Nodes[k - 1];
    SetVectorCells(SGrid_Nodes, k, n.Position);
    SetCell(SGrid_Nodes, 4, k, IntToStrShort(n.Next1));
    SetCell(SGrid_Nodes, 5, k, IntToStrShort(n.Next2));
    SetFlag(NodeStationBoxes[static_cast<size_t>(k)], n.Station);
    SetFlag(NodeSwitcherBoxes[static_cast<size_t>(k)], n.Switcher);
    SetFlag(NodeScriptedBoxes[static_cast<size_t>(k)], v.NodeScripted[k - 1]);
  }
  SetSpin(costs, v.Costs);
  SetSpin(dcosts, v.DestructionCosts);
  appcommon::ShowEditText(CB_Style, v.Style.str());
  SetItem(CB_Location, v.Location);
  SetItem(CB_Placement, v.Placement);
  SetFlag(smoking, v.Smoking);
  SetItem(smoketp, v.SmokeType);
  SetFloat(smokeposx, v.SmokePosition.x);
  SetFloat(smokeposy, v.SmokePosition.y);
  SetFloat(smokeposz, v.SmokePosition.z);
  SetFlag(CB_Wayed, v.Wayed);
  SetSpin(Spin_Waypoint1, v.Waypoint1);
  SetSpin(Spin_Waypoint2, v.Waypoint2);
  SetItem(CB_Waytype, v.WayType);
  SetSpin(entrynode, v.ExitNode);
  SetSpin(depotnode, v.DepotNode);
  SetSpin(parkingslots, v.ParkingSlots);
  SetFlag(nirvdepot, v.NirvanaDepot);
  SetFloat(slotl, v.SlotLength);
  SetFloat(mdepotspeed, v.DepotSpeed);
  SetFlag(CB_WayInvisible, v.WayInvisible);
  appcommon::ShowText(E_Sound15M, v.Sound15Minutes.str());
  SetFlag(CB_Play15Minutes, v.Play15Minutes);
  SetFlag(MapUni, v.MapUnique);
  SetFlag(CitySp, v.CitySpecific);
  ScriptFileName = v.ScriptFile.str();
}

// ---- Saving and loading

bool MainForm::SaveBuildingInfo(const std::string& FileName) {
  // A value its field cannot keep refuses the save before anything is asked or changed.
  if (!FieldsFit(*this)) return false;
  // A script with unsaved changes is saved first; when that does not happen, nothing is written.
  if (!ScriptSaved && !SaveScriptBeforeBuilding()) return false;

  TBuildingInfo v{};
  ControlsToRecord(v);
  v.Version = kBuildingInfoVersion;
  std::vector<std::string> languages;
  for (int i = 0; i < CB_Language->count(); ++i) languages.push_back(ToWinText(CB_Language->itemText(i)));
  const int32_t k = HeadNameIndex(v.Names, languages);
  std::string error;
  int32_t mismatch = -1;
  if (!SaveBuildingFile(platform::DiskPath(FileName), v.Names[k].Name, v, error, &mismatch)) {
    platform::MessageBox("Brumin", mismatch >= 0 ? "Save Error " + IntToStrShort(mismatch) : platform::DiskText(error));
    return false;
  }
  // The caption names the file only once it is written, as the load names it once it is read: a save
  // that wrote nothing would look like one that worked.
  setWindowTitle(platform::FromShownText(BuildingCaption(FileName)));
  return true;
}

bool MainForm::LoadBuildingInfo(const std::string& FileName) {
  // The window changes only after the file, its version and its script were read and checked, the
  // caption too: named first, as the plain load does, a refused file would be named above the
  // building that stays in the window and that "Save file" still writes.
  TBuildingLoad load;
  TLoadRefusal refusal;
  if (!ReadBuildingForEditor(FileName, platform::DiskPath(Work_DIR), load, refusal)) {
    platform::MessageBox(refusal.Caption, refusal.Text);
    return false;
  }
  setWindowTitle(platform::FromShownText(BuildingCaption(FileName)));
  RecordToControls(load.Info);
  // The new image runs, whatever the last one did.
  scriptPage_->Replace(ScriptSourceLines(load.Script.Source),
                       std::string(load.Script.Code.begin(), load.Script.Code.end()), !ScriptFileName.empty(),
                       load.ScriptFile);
  // The preview is rebuilt as on a page change, and every mesh problem of the new building is told.
  toldMeshProblems_.fill(std::string());
  NotebookChange();
  CB_LanguageChange();
  if (!load.ScriptProblem.empty()) {
    const std::string text = EmptyScriptText(load.ScriptProblem, "building");
    SYS_Warning(text);
    platform::MessageBox("Brumin", platform::DiskText(text));
  }
  // A mesh file that is missing or cut leaves only its row without a mesh; stopping the load
  // there would cost the author the rest of the building, which is whole.
  TellMeshProblems();
  return true;
}

bool MainForm::SaveScriptBeforeBuilding() {
  // The script page's save: the file is asked for, the text compiled and written; a cancelled
  // dialog or a failed compile leaves the script unsaved and says that the building was not saved.
  return scriptPage_->SaveBeforeDocument();
}

appcommon::TRecordFileRules MainForm::recordFileRules(size_t capacity, bool inWorkFolder) const {
  return appcommon::DocumentFileRules("Brumin", "building", capacity, inWorkFolder);
}

// ---- The building list and the buttons

void MainForm::fillBuildingList() {
  std::vector<std::string> skipped;
  const std::vector<InfoListEntry> list = ListBuildingFiles(platform::DiskPath(Work_DIR), skipped);
  for (const std::string& why : skipped) SYS_Warning("Left out of the building list: " + why);
  appcommon::FillDocumentList(FileListBox_Buildingfilenames, CB_Filenames, list);
}

void MainForm::Bn_LoaditClick() {
  const std::string file = appcommon::SelectedDocumentFile(CB_Filenames);
  if (file.empty()) return;
  platform::SetCurrentDir(Work_DIR);
  const std::string name = Work_DIR + file;
  // A refused file does not become the save target: "Save file" would overwrite it.
  if (!LoadBuildingInfo(name)) return;
  SaveTarget = name;
  Bn_Save->setEnabled(true);
}

void MainForm::Bn_OpenClick() {
  // Building files live in the work folder: the dialogs open there every time.
  QFileDialog dlg(this, "Load building-info");
  dlg.setObjectName("DLG_LoadBIF");
  dlg.setNameFilter("Building-info-file (*.bif)");
  dlg.setDefaultSuffix("bif");
  dlg.setFileMode(QFileDialog::ExistingFile);
  appcommon::TChosenFile chosen;
  if (!appcommon::ChooseDiskFile(dlg, "Brumin", platform::DiskPath(Work_DIR), {}, chosen)) return;
  // The document's own name as the disk spells it: made Windows-1252, a name with other letters
  // would name another file, or none.
  const std::string name = chosen.Path;
  if (!LoadBuildingInfo(name)) return;
  SaveTarget = name;
  Bn_Save->setEnabled(true);
}

void MainForm::Bn_SaveClick() {
  if (SaveTarget.empty()) return;
  SaveBuildingInfo(SaveTarget);
}

void MainForm::Bn_SaveAsClick() {
  QFileDialog dlg(this, "Save building-info");
  dlg.setObjectName("DLG_SaveBIF");
  dlg.setNameFilter("Building-info-file (*.bif)");
  dlg.setDefaultSuffix("bif");
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  appcommon::TChosenFile chosen;
  // A cancelled dialog keeps the save target, and so does a save that wrote nothing. The name is
  // kept as the disk spells it: made Windows-1252, "дом.bif" and "кот.bif" would both be "???.bif".
  if (!appcommon::ChooseDiskFile(dlg, "Brumin", platform::DiskPath(Work_DIR), {}, chosen)) return;
  std::string target;
  if (!appcommon::ConfirmSaveTarget("Brumin", chosen, target)) return;
  if (!SaveBuildingInfo(target)) return;
  SaveTarget = target;
  Bn_Save->setEnabled(true);
}

}  // namespace brumin
