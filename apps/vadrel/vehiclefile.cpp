// Moving a vehicle between the window and a vehicle file: saving the controls into a record and
// the file, loading a file back into the controls with its meshes, the file list of the work
// folder and the buttons below the 3D view. The tools of the "Bounding box" and "Light" pages
// live here too: they fill controls that are saved with the vehicle.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <filesystem>

#include "apps/vadrel/mainform.h"
#include "apps/common/controls.h"
#include "apps/common/doclist.h"
#include "apps/common/fieldcheck.h"
#include "apps/common/loadedvalues.h"
#include "apps/common/names.h"
#include "apps/common/filedialog.h"
#include "apps/common/scriptpage.h"
#include "apps/vadrel/vehicledoc.h"
#include "apps/vadrel/vehicletools.h"
#include "apps/common/wintext.h"
#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "engine/mesh/mesh.h"
#include "platform/platform.h"
#include "script/scriptfile.h"

namespace vadrel {

namespace {

// A file name as the system writes it ('\' or '/', any letter case), as an absolute path on disk.
std::string AbsoluteDiskPath(const std::string& name) {
  const std::string disk = platform::DiskPath(name);
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(disk, ec);
  return ec ? disk : abs.lexically_normal().string();
}

std::string Text(const QLineEdit* e) { return ToWinText(e->text()); }
int32_t IntOf(const QLineEdit* e) { return ControlTextToInt(Text(e)); }
float FloatOf(const QLineEdit* e) { return appcommon::ReadFloat(e); }
std::string Cell(const platform::StringGrid* g, int col, int row) { return ToWinText(g->cell(col, row)); }
int32_t IntCell(const platform::StringGrid* g, int col, int row) { return ControlTextToInt(Cell(g, col, row)); }
float FloatCell(const platform::StringGrid* g, int col, int row) { return appcommon::ReadFloatCell(g, col, row); }

void SetText(QLineEdit* e, const std::string& text) { e->setText(FromWinText(text)); }
void SetInt(QLineEdit* e, int32_t v) { SetText(e, IntToStrShort(v)); }
void SetFloat(QLineEdit* e, float v) { appcommon::ShowFloat(e, v, FloatToControlText(v)); }
void SetCell(platform::StringGrid* g, int col, int row, const std::string& text) {
  g->setCell(col, row, FromWinText(text));
}
void SetFloatCell(platform::StringGrid* g, int col, int row, float v) {
  appcommon::ShowFloatCell(g, col, row, v, FloatToControlText(v));
}

// A flag byte other than 0 and 1 is kept while its box stays checked: the plain box would save it as 1.
uint8_t Flag(const QCheckBox* c) { return appcommon::ReadFlag(c); }
void SetFlag(QCheckBox* c, uint8_t v) { appcommon::ShowFlag(c, v); }

// Every typed text and number the record keeps, against its field; every text field against the
// text its load put there, whatever way its text came in.
bool FieldsFit(const MainForm& f) {
  appcommon::TFieldCheck check("vehicle");
  appcommon::CheckNames(check, f.LanguageNames, f.CB_Language, f.E_Vehiclename);
  check.Word("Start year", f.E_Startyear->text());
  check.Word("Last year", f.E_Lastyear->text());
  const std::pair<const char*, const QLineEdit*> ints[] = {
      {"Passengers", f.E_PsgrCapacity}, {"Price", f.E_Price},   {"Costs/year", f.E_CostsPerYear},
      {"Horsepower", f.E_Power},        {"Weight", f.E_Weight}, {"Loading weight", f.E_LoadingWeight},
      {"Volume", f.E_Volume},
  };
  for (const auto& [field, edit] : ints) check.Int32(field, edit->text());
  check.TextField("Next vehicle", f.E_NextVehicle, kNextVehicleLength);
  check.TextField("Next vehicle 2", f.E_NextVehicle2, kNextVehicleLength);
  const std::pair<const char*, const QLineEdit*> sounds[6] = {
      {"Engine-start", f.sndenginestart}, {"Engine-off", f.sndengineoff}, {"Before accelration", f.sndpreaccel},
      {"Prebraking", f.sndprebrake},      {"Braking", f.sndbraking},      {"Moving", f.sndmoving},
  };
  for (const auto& [field, edit] : sounds) check.TextField(field, edit, kVehicleSoundLength);
  for (int r = 1; r <= 10; ++r)
    check.Int32("SpecialVars " + std::to_string(r) + ", Integer", f.SGrid_SpecialVars->cell(2, r));
  for (int r = 0; r <= 11; ++r) {
    const std::string goods = "Goods " + std::to_string(r + 1);
    check.TextCell(goods + ", name", f.SGrid_Goods, 1, r, kGoodsNameLength);
    check.TextCell(goods + ", mesh", f.SGrid_Goods, 2, r, kGoodsMeshLength);
    check.Byte(goods + ", value", f.SGrid_Goods->cell(3, r));
  }
  for (size_t k = 0; k < 3; ++k) {
    const std::string light = "Light " + std::to_string(k + 1) + ", ";
    check.Int32(light + "first silouette-point", f.firstsil[k]->text());
    check.Int32(light + "last", f.LastSil[k]->text());
    check.Int32(light + "coord", f.LightCoord[k]->text());
  }
  const std::pair<const char*, const QLineEdit*> floats[] = {
      {"Costs/km", f.E_CostsPerKM},
      {"Front of vehicle --> Front axis", f.coplength},
      {"Length of axis", f.axlength},
      {"Back-axis --> End of vehicle", f.coplength2},
      {"Smoke X", f.E_SmokeX},
      {"Smoke Y", f.smokeposy},
      {"Smoke Z", f.smokeposz},
      {"Max. speed", f.E_MaxSpeed},
      {"Wheelsize", f.E_Wheelsize},
      {"Brakespeed", f.brakespeed},
      {"Speed-->Steps/s", f.speed2stepse},
      {"min. factor", f.sminfactor},
      {"max. factor", f.smaxsfactor},
      {"Base", f.basesf},
  };
  for (const auto& [field, edit] : floats) check.Float(field, edit);
  for (size_t i = 0; i < 6; ++i) {
    const std::string gear = "Gear " + std::to_string(i + 1) + ", ";
    check.Float(gear + "From", f.gfrom[i]);
    check.Float(gear + "Change", f.gfrch[i]);
  }
  appcommon::CheckBoundingBox(check, f.bbx, f.bby, f.bbz, f.btop, f.bbottom);
  check.FloatCells("Points", f.SGrid_Points, 1, 3, 1, 5);
  // A used mesh row's file, as a picker or the load put it there (its own picker judges its name).
  for (int r = 1; r <= 5; ++r)
    if (f.MeshRowBoxes[static_cast<size_t>(r)] && f.MeshRowBoxes[static_cast<size_t>(r)]->isChecked())
      check.TextCell("Meshes " + std::to_string(r) + ", file", f.SGrid_Meshes, 1, r, -1);
  check.FloatCells("Meshes", f.SGrid_Meshes, 2, 7, 1, 5);
  check.FloatCells("SpecialVars", f.SGrid_SpecialVars, 3, 3, 1, 10);
  check.FloatCells("Light silhouette", f.lightcoords, 1, 3, 1, kSilhouetteRows);
  check.FloatCells("Light cone", f.lightconel, 1, 2, 1, 3);
  return check.Passed("Vadrel");
}

}  // namespace

// ---- Controls and record

void MainForm::ControlsToRecord(TVehicleInfo& v) const {
  for (size_t i = 0; i < LanguageNames.size(); ++i) v.Names[i] = LanguageNames[i];
  v.VehicleType = static_cast<uint8_t>(appcommon::ReadItem(CB_Vehicletype));
  v.StartYear = static_cast<uint16_t>(IntOf(E_Startyear));  // the low 16 bits
  v.LastYear = static_cast<uint16_t>(IntOf(E_Lastyear));
  v.PassengerCapacity = IntOf(E_PsgrCapacity);
  for (size_t i = 0; i < 4; ++i) v.Prerequisites[i] = appcommon::ReadItem(prequ[i]);
  for (size_t i = 0; i < 4; ++i) v.BoundCorners[i] = {FloatOf(bbx[i]), FloatOf(bby[i]), FloatOf(bbz[i])};
  v.BoundTop = FloatOf(btop);
  v.BoundBottom = FloatOf(bbottom);
  v.ScriptFile = ScriptFileName;
  v.Horsepower = IntOf(E_Power);
  v.Weight = IntOf(E_Weight);
  v.MaxSpeed = FloatOf(E_MaxSpeed);
  v.CopLength = FloatOf(coplength);
  v.AxLength = FloatOf(axlength);
  v.CopLength2 = FloatOf(coplength2);
  for (int r = 1; r <= 5; ++r)
    v.Points[r - 1] = {FloatCell(SGrid_Points, 1, r), FloatCell(SGrid_Points, 2, r), FloatCell(SGrid_Points, 3, r)};
  for (int r = 1; r <= 5; ++r) {
    TVehicleMeshRow& m = v.Meshes[r - 1];
    const QCheckBox* box = MeshRowBoxes[static_cast<size_t>(r)];
    const bool used = box && box->isChecked();
    m.FileName = used ? MeshFileNameOfCell(Cell(SGrid_Meshes, 1, r)) : std::string("NONE");
    m.X = FloatCell(SGrid_Meshes, 2, r);
    m.Y = FloatCell(SGrid_Meshes, 3, r);
    m.Z = FloatCell(SGrid_Meshes, 4, r);
    m.Nick = FloatCell(SGrid_Meshes, 5, r);
    m.Gier = FloatCell(SGrid_Meshes, 6, r);
    m.Roll = FloatCell(SGrid_Meshes, 7, r);
    m.Used = used ? Flag(box) : 0;
  }
  v.Price = IntOf(E_Price);
  v.CostsPerYear = IntOf(E_CostsPerYear);
  for (int r = 1; r <= 10; ++r) {
    TSpecialValue& s = v.SpecialValues[r - 1];
    s.Flag = appcommon::ReadFlagCell(SGrid_SpecialVars, 1, r, UpperShort(Cell(SGrid_SpecialVars, 1, r)) == "TRUE");
    s.IntValue = IntCell(SGrid_SpecialVars, 2, r);
    s.FloatValue = FloatCell(SGrid_SpecialVars, 3, r);
  }
  v.NextVehicle1 = Text(E_NextVehicle);
  v.NextVehicle2 = Text(E_NextVehicle2);
  v.AtEnd = Flag(ewcb);
  v.WheelSize = FloatOf(E_Wheelsize);
  v.BrakeSpeed = FloatOf(brakespeed);
  v.Smoking = Flag(smoking);
  v.SmokeType = appcommon::ReadItem(CB_Smoketype);
  v.SmokePosition = {FloatOf(E_SmokeX), FloatOf(smokeposy), FloatOf(smokeposz)};
  const QLineEdit* sounds[6] = {sndenginestart, sndengineoff, sndpreaccel, sndprebrake, sndbraking, sndmoving};
  for (size_t i = 0; i < 6; ++i) v.Sounds[i] = Text(sounds[i]);
  v.MotorSoundType = appcommon::ReadItem(motorsoundt);
  v.GearCount = appcommon::ReadItem(gearcc);  // the item index: 0 for "1"
  for (size_t i = 0; i < 6; ++i) {
    v.GearFrom[i] = FloatOf(gfrom[i]);
    v.GearChange[i] = FloatOf(gfrch[i]);
  }
  v.SpeedToSteps = FloatOf(speed2stepse);
  v.LoadingWeight = IntOf(E_LoadingWeight);
  v.Volume = IntOf(E_Volume);
  v.GoodsMixable = Flag(GoodsMixCB);
  v.CostsPerKm = FloatOf(E_CostsPerKM);
  v.EngineType = appcommon::ReadItem(enginetype);
  for (int r = 0; r <= 11; ++r) {
    v.GoodsNames[r] = Cell(SGrid_Goods, 1, r);
    v.GoodsMeshes[r] = Cell(SGrid_Goods, 2, r);
    v.GoodsValues[r] = static_cast<uint8_t>(IntCell(SGrid_Goods, 3, r));  // the low byte
  }
  v.SoundMinFactor = FloatOf(sminfactor);
  v.SoundMaxFactor = FloatOf(smaxsfactor);
  v.SoundBase = FloatOf(basesf);
  v.TrainHead = Flag(CB_Trainhead);
  v.B1 = Flag(CB_b1);
  v.B2 = Flag(CB_b2);
  v.B3 = Flag(IsSteering_);
  v.AddOn = Flag(IsAddOn_);
  for (size_t k = 0; k < 3; ++k) v.LightActive[k] = Flag(LightActive[k]);
  for (int r = 1; r <= kSilhouetteRows; ++r)
    v.LightSilhouette[r - 1] = {FloatCell(lightcoords, 1, r), FloatCell(lightcoords, 2, r),
                                FloatCell(lightcoords, 3, r)};
  for (size_t k = 0; k < 3; ++k) {
    v.LightRanges[k] = {IntOf(firstsil[k]), IntOf(LastSil[k]), IntOf(LightCoord[k])};
    v.LightCones[k][0] = FloatCell(lightconel, 1, static_cast<int>(k) + 1);
    v.LightCones[k][1] = FloatCell(lightconel, 2, static_cast<int>(k) + 1);
  }
  v.Semitrailer = Flag(CB_Semitrailer);
}

void MainForm::RecordToControls(const TVehicleInfo& v) {
  for (size_t i = 0; i < LanguageNames.size(); ++i) LanguageNames[i] = v.Names[i];
  appcommon::KeepLoadedNames(LanguageNames, E_Vehiclename);
  appcommon::ShowItem(CB_Vehicletype, v.VehicleType);
  SetInt(E_Startyear, v.StartYear);
  SetInt(E_Lastyear, v.LastYear);
  SetInt(E_PsgrCapacity, v.PassengerCapacity);
  for (size_t i = 0; i < 4; ++i) appcommon::ShowItem(prequ[i], v.Prerequisites[i]);
  for (size_t i = 0; i < 4; ++i) {
    SetFloat(bbx[i], v.BoundCorners[i].x);
    SetFloat(bby[i], v.BoundCorners[i].y);
    SetFloat(bbz[i], v.BoundCorners[i].z);
  }
  SetFloat(btop, v.BoundTop);
  SetFloat(bbottom, v.BoundBottom);
  SetInt(E_Power, v.Horsepower);
  SetInt(E_Weight, v.Weight);
  SetFloat(E_MaxSpeed, v.MaxSpeed);
  SetFloat(coplength, v.CopLength);
  SetFloat(axlength, v.AxLength);
  SetFloat(coplength2, v.CopLength2);
  for (int r = 1; r <= 5; ++r) {
    SetFloatCell(SGrid_Points, 1, r, v.Points[r - 1].x);
    SetFloatCell(SGrid_Points, 2, r, v.Points[r - 1].y);
    SetFloatCell(SGrid_Points, 3, r, v.Points[r - 1].z);
  }
  for (int r = 1; r <= 5; ++r) {
    const TVehicleMeshRow& m = v.Meshes[r - 1];
    appcommon::ShowTextCell(SGrid_Meshes, 1, r, MeshCellOfFileName(m.FileName.str()));
    const float numbers[6] = {m.X, m.Y, m.Z, m.Nick, m.Gier, m.Roll};
    for (int c = 2; c <= 7; ++c) SetFloatCell(SGrid_Meshes, c, r, numbers[c - 2]);
    if (MeshRowBoxes[static_cast<size_t>(r)]) SetFlag(MeshRowBoxes[static_cast<size_t>(r)], m.Used);
  }
  SetInt(E_Price, v.Price);
  SetInt(E_CostsPerYear, v.CostsPerYear);
  for (int r = 1; r <= 10; ++r) {
    const TSpecialValue& s = v.SpecialValues[r - 1];
    // "True" stands for any byte but 0; the byte itself is kept while the cell shows it.
    appcommon::ShowFlagCell(SGrid_SpecialVars, 1, r, s.Flag, s.Flag != 0 ? "True" : "False");
    SetCell(SGrid_SpecialVars, 2, r, IntToStrShort(s.IntValue));
    SetFloatCell(SGrid_SpecialVars, 3, r, s.FloatValue);
  }
  appcommon::ShowText(E_NextVehicle, v.NextVehicle1.str());
  appcommon::ShowText(E_NextVehicle2, v.NextVehicle2.str());
  SetFlag(ewcb, v.AtEnd);
  SetFloat(E_Wheelsize, v.WheelSize);
  SetFloat(brakespeed, v.BrakeSpeed);
  SetFlag(smoking, v.Smoking);
  appcommon::ShowItem(CB_Smoketype, v.SmokeType);
  SetFloat(E_SmokeX, v.SmokePosition.x);
  SetFloat(smokeposy, v.SmokePosition.y);
  SetFloat(smokeposz, v.SmokePosition.z);
  QLineEdit* sounds[6] = {sndenginestart, sndengineoff, sndpreaccel, sndprebrake, sndbraking, sndmoving};
  for (size_t i = 0; i < 6; ++i) appcommon::ShowText(sounds[i], v.Sounds[i].str());
  appcommon::ShowItem(motorsoundt, v.MotorSoundType);  // the sound page's panels stay as they are
  // A count outside the six items selects none and is kept: item 0 would save it as one gear.
  appcommon::ShowItem(gearcc, v.GearCount);
  for (size_t i = 0; i < 6; ++i) {
    SetFloat(gfrom[i], v.GearFrom[i]);
    SetFloat(gfrch[i], v.GearChange[i]);
  }
  SetFloat(speed2stepse, v.SpeedToSteps);
  SetInt(E_LoadingWeight, v.LoadingWeight);
  SetInt(E_Volume, v.Volume);
  SetFlag(GoodsMixCB, v.GoodsMixable);
  SetFloat(E_CostsPerKM, v.CostsPerKm);
  appcommon::ShowItem(enginetype, v.EngineType);
  for (int r = 0; r <= 11; ++r) {
    appcommon::ShowTextCell(SGrid_Goods, 1, r, v.GoodsNames[r].str());
    appcommon::ShowTextCell(SGrid_Goods, 2, r, v.GoodsMeshes[r].str());
    SetCell(SGrid_Goods, 3, r, IntToStrShort(v.GoodsValues[r]));
  }
  SetFloat(sminfactor, v.SoundMinFactor);
  SetFloat(smaxsfactor, v.SoundMaxFactor);
  SetFloat(basesf, v.SoundBase);
  SetFlag(CB_Trainhead, v.TrainHead);
  SetFlag(CB_b1, v.B1);
  SetFlag(CB_b2, v.B2);
  SetFlag(IsSteering_, v.B3);
  SetFlag(IsAddOn_, v.AddOn);
  for (size_t k = 0; k < 3; ++k) SetFlag(LightActive[k], v.LightActive[k]);
  for (int r = 1; r <= kSilhouetteRows; ++r) {
    SetFloatCell(lightcoords, 1, r, v.LightSilhouette[r - 1].x);
    SetFloatCell(lightcoords, 2, r, v.LightSilhouette[r - 1].y);
    SetFloatCell(lightcoords, 3, r, v.LightSilhouette[r - 1].z);
  }
  for (size_t k = 0; k < 3; ++k) {
    SetInt(firstsil[k], v.LightRanges[k].FirstSil);
    SetInt(LastSil[k], v.LightRanges[k].LastSil);
    SetInt(LightCoord[k], v.LightRanges[k].Coord);
    SetFloatCell(lightconel, 1, static_cast<int>(k) + 1, v.LightCones[k][0]);
    SetFloatCell(lightconel, 2, static_cast<int>(k) + 1, v.LightCones[k][1]);
  }
  SetFlag(CB_Semitrailer, v.Semitrailer);
  ScriptFileName = v.ScriptFile.str();
}

// ---- Saving and loading

bool MainForm::SaveVehicleInfo(const std::string& FileName) {
  // A value its field cannot keep refuses the save before anything is asked or changed.
  if (!FieldsFit(*this)) return false;
  const bool inMemory = FileName == kInMemorySaveName;
  // A script with unsaved changes is saved first; when that does not happen, nothing is written.
  if (!inMemory && !ScriptSaved && !SaveVehicleScript()) return false;

  TVehicleInfo v{};
  ControlsToRecord(v);
  v.Version = kVehicleInfoVersion;
  if (inMemory) {
    TestVehicleInfo = v;  // the 3D view draws the lights from it; the caption stays
    return true;
  }
  std::vector<std::string> languages;
  for (int i = 0; i < CB_Language->count(); ++i) languages.push_back(ToWinText(CB_Language->itemText(i)));
  const int32_t k = HeadNameIndex(v.Names, languages);
  std::string error;
  if (!SaveVehicleForEditor(AbsoluteDiskPath(FileName), v.Names[k].Name, v, error)) {
    platform::MessageBox("Vadrel", platform::DiskText(error));
    return false;
  }
  // The caption names the file only once it is written, as the load names it once it is read: a save
  // that wrote nothing would look like one that worked. "***" writes no file and keeps it.
  setWindowTitle(platform::FromShownText(VehicleCaption(FileName)));
  return true;
}

bool MainForm::LoadVehicleInfo(const std::string& FileName) {
  // Everything is read and checked before the window changes, the caption too: named first, as
  // the plain load does, a refused file would be named above the vehicle that stays in the window
  // and that "Save file" still writes.
  const std::string path = AbsoluteDiskPath(FileName);
  TVehicleInfo v{};
  ShortString<40> head{};
  std::string error;
  if (!ReadVehicleForEditor(path, v, head, error)) {
    platform::MessageBox("Vadrel", "Loading failed: " + platform::DiskText(error));
    return false;
  }
  if (!VehicleVersionLoadable(v.Version)) {
    platform::MessageBox(kVersionRefusalCaption, VersionRefusalText(v.Version));
    return false;
  }
  setWindowTitle(platform::FromShownText(VehicleCaption(FileName)));
  SaveFileName = path;
  RecordToControls(v);
  LoadVehicleScript(v.ScriptFile.str());
  if (ScriptFileName.empty()) ScriptFileName = kNoScriptName;
  for (int r = 1; r <= 5; ++r) {
    QCheckBox* box = MeshRowBoxes[static_cast<size_t>(r)];
    // A row left as it was would keep the last vehicle's mesh, which AutoBound and the test run
    // take as soon as the row is checked.
    if (box && box->isChecked())
      LoadRowPreviewMesh(r);
    else
      ClearRowPreviewMesh(r);
  }
  CB_LanguageChange();
  return true;
}

void MainForm::LoadRowPreviewMesh(int row) {
  // A row that names no mesh ("NONE") holds none: read as a file name, it would load the stand-in
  // of a missing file and give AutoBound and the test run a mesh the author never chose.
  const std::string name = MeshFileToLoad(Cell(SGrid_Meshes, 1, row));
  if (name.empty()) return ClearRowPreviewMesh(row);
  // Mesh textures are found relative to the base folder.
  platform::SetCurrentDir(Base_DIR);
  LoadPreviewMesh((*PreviewMeshes)[static_cast<size_t>(row)], name);
}

void MainForm::ClearRowPreviewMesh(int row) {
  std::memset(&(*PreviewMeshes)[static_cast<size_t>(row)], 0, sizeof(TMesh2));
}

void MainForm::LoadPreviewMesh(TMesh2& mesh, const std::string& recordName) {
  // The mesh loader stops the program on a file of an unknown version or with more vertices than
  // a mesh holds, and on a missing stand-in: a damaged file that a vehicle names would end the
  // editor and cost the author the unsaved work. The editor checks the file first; a file the
  // loader would stop on is reported and the stand-in "NoMesh.msh2" shown in its place. A missing
  // file is reported on screen alike: the stand-in alone would look like the author's mesh, and
  // only the log would say why. When the stand-in cannot be used either, the row shows nothing.
  // A file that cannot be read (the file layer's input/output error) is reported in the same way
  // and its row shows nothing.
  // The record's name (Windows-1252) as the work folder holds it, to be joined to the folder.
  const std::string name = xRecordFileName(Work_DIR, recordName);
  try {
    std::memset(&mesh, 0, sizeof(mesh));
    const std::string dir = Work_DIR;
    const std::string fault = Mesh2FileFault(dir, name);
    if (fault.empty()) {
      LoadMesh2(mesh, dir, name);
      return;
    }
    const bool missing = !xFileExists(dir + name);
    const std::string standInFault = Mesh2FileFault(dir, kNoMeshFile);
    const std::string text =
        MeshStandInText(AbsoluteDiskPath(dir + name), fault, AbsoluteDiskPath(dir + kNoMeshFile), standInFault);
    // The line the loader writes for a missing file as it turns to the stand-in, which it is not
    // given here.
    if (missing && !standInFault.empty())
      SYS_Warning("ERROR: " + xNotFoundText({dir + name}, AbsoluteDiskPath(dir + name) + " NOT EXISTS!!"));
    SYS_Warning(text);
    platform::MessageBox("Vadrel", platform::DiskText(text));
    if (!standInFault.empty()) return;
    // A missing file: the loader warns and reads the stand-in itself.
    LoadMesh2(mesh, dir, missing ? name : std::string(kNoMeshFile));
  } catch (const TRepositoryIoError& e) {
    std::memset(&mesh, 0, sizeof(mesh));
    SYS_Warning(e.what());
    platform::MessageBox("Vadrel", platform::DiskText(e.what()));
  }
}

void MainForm::LoadVehicleScript(const std::string& scriptFile) {
  // A script file that is missing or cannot be read leaves the vehicle with an empty script; the
  // author is told which file it was, not only the log. Stopping the load there instead would
  // stop every vehicle saved without a script, which names "NONE.MAS", before its meshes.
  if (!scriptFile.empty()) {
    const std::string diskName = xRecordFileName(Work_DIR, scriptFile);
    const std::string path = AbsoluteDiskPath(Work_DIR + diskName);
    std::string problem;
    TScriptFileData data;
    if (IsNoScriptName(scriptFile)) {
      SYS_Warning("The vehicle has no script file (" + scriptFile + "): its script is empty");
    } else if (!platform::IsRegularFile(path)) {
      problem = MissingScriptProblem(path);
    } else if (ReadScriptFile(path, data, problem)) {
      // Its source into the editor and its compiled image into CodeStream.
      // The dialogs offer the file as the lookup found it on the disk.
      scriptPage_->Replace(ScriptSourceLines(data.Source), std::string(data.Code.begin(), data.Code.end()), true,
                           std::filesystem::path(path).filename().string());
      return;
    }
    if (!problem.empty()) {
      const std::string text = EmptyScriptText(problem, "vehicle");
      SYS_Warning(text);
      platform::MessageBox("Vadrel", platform::DiskText(text));
    }
  }
  scriptPage_->Replace({}, std::string(), true, std::string());
}

bool MainForm::SaveVehicleScript() {
  // The script page's save action: it asks for the *.mas name, compiles the script when
  // needed and writes it; a save that wrote nothing says that the vehicle was not saved either.
  return scriptPage_->SaveBeforeDocument();
}

void MainForm::FillFileList() {
  std::vector<std::string> skipped;
  const std::vector<VehicleListEntry> list = ListVehicleFiles(platform::DiskPath(Work_DIR), skipped);
  for (const std::string& why : skipped) SYS_Warning("Left out of the vehicle list: " + why);
  appcommon::FillDocumentList(FileListBox_Vehiclenames, CB_Filenames, list);
}

void MainForm::Bn_LoadItClick() {
  const std::string file = appcommon::SelectedDocumentFile(CB_Filenames);
  if (file.empty()) return;
  SYS_Warning("Begin loading procedure: " + file);
  platform::SetCurrentDir(Work_DIR);
  if (LoadVehicleInfo(Work_DIR + file)) Bn_Save->setEnabled(true);
  SYS_Warning("Loading complete");
}

void MainForm::Bn_LoadClick() {
  std::string chosen;
  if (PickVehicleFile(chosen)) LoadVehicleInfo(chosen);
}

void MainForm::Bn_SaveClick() {
  if (SaveFileName.empty()) return;
  SaveVehicleInfo(SaveFileName);
}

void MainForm::Bn_SaveAsClick() {
  // The dialog opens in the work folder every time (also after a save under "***", which names
  // no folder), with the last file's name preset. A dialog that kept its last folder, or opened in
  // the current one (the base folder after a load), would save vehicles where the vehicle list,
  // which shows the work folder only, never finds them.
  // The last file's name is preset by its bytes: the dialog's text of a name that is not UTF-8,
  // chosen back as it shows, is that file, not a new one spelt as it reads.
  QFileDialog dlg(this, "Save vehicle-info");
  dlg.setObjectName("DLG_SaveVIF");
  dlg.setNameFilter("Vehicle-info-file (*.vif)");
  dlg.setDefaultSuffix("vif");
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  const bool named = !SaveFileName.empty() && SaveFileName != kInMemorySaveName;
  appcommon::TChosenFile chosen;
  if (!appcommon::ChooseDiskFile(dlg, "Vadrel", platform::DiskPath(Work_DIR), named ? SaveFileName : "", chosen))
    return;
  // "***" (the dialog may have added the extension) is the save that keeps the record in memory.
  // It writes no file, so it leaves the target of "Save file" as it was: aimed at "***", "Save
  // file" would write nothing and say nothing.
  const QString name = QFileInfo(chosen.Shown).fileName();
  const bool inMemory = name == kInMemorySaveName || name.compare(QString(kInMemorySaveName) + ".vif", Qt::CaseInsensitive) == 0;
  if (inMemory) {
    SaveVehicleInfo(kInMemorySaveName);
    return;
  }
  std::string target;
  if (!appcommon::ConfirmSaveTarget("Vadrel", chosen, target)) return;
  // A save that wrote nothing keeps the target too.
  target = AbsoluteDiskPath(target);
  if (!SaveVehicleInfo(target)) return;
  SaveFileName = target;
  Bn_Save->setEnabled(true);
}

// ---- Tools

void MainForm::AutoBoundBClick() {
  std::array<const TMesh2*, 5> rows{};
  for (size_t r = 1; r <= 5; ++r)
    rows[r - 1] = MeshRowBoxes[r] && MeshRowBoxes[r]->isChecked() ? &(*PreviewMeshes)[r] : nullptr;
  appcommon::ShowAutoBound(
      MeshBound(rows), [](float x) { return QString::fromStdString(ToolNumberText(x)); }, bbx, bby, bbz, btop, bbottom);
}

void MainForm::CreateSCClick() {
  // Its fields are held to whole numbers and floats as the save holds the number fields: read
  // plainly, "10,5" would lay a circle of radius 10, and "4x" one of 4 points, without a word.
  appcommon::TFieldCheck check("light silhouette", "made");
  check.Int32("First", firstsi->text());
  check.Int32("Count", silco->text());
  check.Float("Radius", SilRadius);
  check.FloatCells("Coord", silcrcoord, 0, 2, 1, 1);
  if (!check.Passed("Vadrel")) return;
  const float radius = FloatOf(SilRadius);
  const int32_t first = IntOf(firstsi);
  const int32_t count = IntOf(silco);
  const float cx = FloatCell(silcrcoord, 0, 1), cy = FloatCell(silcrcoord, 1, 1), cz = FloatCell(silcrcoord, 2, 1);
  const auto show = [this](int col, int row, float v) {
    appcommon::ShowFigureCell(lightcoords, col, row, v, QString::fromStdString(ToolNumberText(v)));
  };
  for (const TSilhouettePoint& p : SilhouetteCircle(first, count, radius, cx, cy, cz)) {
    show(3, p.Row, p.Z);
    show(1, p.Row, p.X);
    show(2, p.Row, p.Y);
  }
}

}  // namespace vadrel
