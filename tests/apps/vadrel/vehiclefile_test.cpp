// Loading and saving vehicles through the running editor window.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include <sys/stat.h>

#include <QImage>

#include "apps/vadrel/vehicledoc.h"
#include "apps/vadrel/vehicletools.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "engine/files/rle.h"
#include "engine/render/graphics.h"
#include "platform/gl.h"
#include "tests/apps/vadrel/form_fixture.h"
#include "tests/support/editor_fields.h"
#include "tests/support/editor_files.h"
#include "tests/support/record_names.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_vadrel_vehiclefile_test {

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using vadrel::MainForm;
using vadrel_test::Boxes;
using vadrel_test::Find;
using vadrel_test::VadrelForm;

// The record bytes of a vehicle file, decoded with the codec.
TVehicleInfoBytes DecodedRecord(const std::string& file) {
  TVehicleInfoBytes bytes{};
  const auto* stream = reinterpret_cast<const uint8_t*>(file.data()) + 41;
  TRleStatus status;
  rledecompress(stream, static_cast<int32_t>(file.size() - 41), bytes.data(), kVehicleInfoSize, &status);
  EXPECT_EQ(status, TRleStatus::Complete);
  return bytes;
}

uint32_t U32At(const TVehicleInfoBytes& b, size_t off) {
  return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}
float F32At(const TVehicleInfoBytes& b, size_t off) {
  const uint32_t u = U32At(b, off);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
std::string StrAt(const TVehicleInfoBytes& b, size_t off) {
  return std::string(reinterpret_cast<const char*>(b.data()) + off + 1, b[off]);
}

void WriteVehicle(const std::string& path, const std::string& head, const TVehicleInfo& v) {
  std::string error;
  ASSERT_TRUE(SaveVehicleFile(path, head, v, &error)) << error;
}

// Selects the list item of the file `name` and clicks "Load it".
void LoadItFromTheList(MainForm& f, const std::string& name) {
  editor_files::LoadItFromTheList(f.CB_Filenames, f.Bn_LoadIt, name);
}

// The vehicle editor in the cases both editors share: its vehicles are records of their own (no
// script, no mesh) unless a case names them, and its number is the weight.
editor_files::TEditorFiles<MainForm> VehicleFiles(const std::string& work,
                                                 std::function<void(const std::function<void(MainForm&)>&)> run) {
  editor_files::TEditorFiles<MainForm> e;
  e.Program = "Vadrel";
  e.Caption = "Corvane Vadrel v10.0";
  e.Work = work;
  e.Extension = ".vif";
  e.Files = &MainForm::FileListBox_Vehiclenames;
  e.Items = &MainForm::CB_Filenames;
  e.LoadIt = &MainForm::Bn_LoadIt;
  e.Open = &MainForm::Bn_Load;
  e.Save = &MainForm::Bn_Save;
  e.SaveAs = &MainForm::Bn_SaveAs;
  e.ScriptText = &MainForm::srcmemo;
  e.LoadScript = &MainForm::Bn_LoadScript;
  e.SaveScript = &MainForm::Bn_SaveScript;
  e.Language = &MainForm::CB_Language;
  e.Name = &MainForm::E_Vehiclename;
  e.SaveTarget = &MainForm::SaveFileName;
  e.ScriptSaved = &MainForm::ScriptSaved;
  e.Document = "vehicle";
  e.Write = [](const std::string& path, const editor_files::TDocumentFile& d) {
    TVehicleInfo v{};
    v.Version = kVehicleInfoVersion;
    if (d.Script) v.ScriptFile = *d.Script;
    if (d.Names) std::copy(d.Names->begin(), d.Names->end(), v.Names);
    if (d.Value) v.Weight = *d.Value;
    WriteVehicle(path, d.Head, v);
  };
  e.Read = [](const std::string& path) {
    TVehicleInfo v{};
    ShortString<40> head{};
    std::string error;
    EXPECT_TRUE(LoadVehicleFile(path, v, &head, &error)) << error;
    std::array<TLanguageName, 20> names{};
    std::copy(std::begin(v.Names), std::end(v.Names), names.begin());
    return editor_files::TDocumentFile{head.str(), v.ScriptFile.str(), names, v.Weight};
  };
  e.WriteNewer = [](const std::string& path) {
    TVehicleInfo newer = sample_vehicle::SampleBus();
    newer.Version = kVehicleInfoVersion + 1;
    WriteVehicle(path, "newer", newer);
  };
  e.Value = [](MainForm& f) { return f.E_Weight->text().toInt(); };
  e.SetValue = [](MainForm& f, int v) { f.E_Weight->setText(QString::number(v)); };
  e.Shown = [](MainForm& f) { return std::vector<std::string>{f.E_Weight->text().toStdString()}; };
  e.Run = std::move(run);
  e.Boxes = &Boxes;
  e.PickMesh = [](MainForm& f) {
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    vadrel_test::DoubleClickCell(f.SGrid_Meshes, 1, 2);
  };
  e.MeshCell = [](MainForm& f) { return f.SGrid_Meshes->cell(1, 2); };
  e.PickSound = [](MainForm& f) { f.SoundPickers[2]->click(); };
  e.SoundField = [](MainForm& f) { return f.sndpreaccel->text(); };
  e.Mesh = "cube.msh2";
  return e;
}

// The form as the field tests both editors share drive it.
editor_fields::TFieldsForm Fields(MainForm& f) {
  return {&f,          "Vadrel",  "vehicle",   f.CB_Language, f.E_Vehiclename,
          &f.LanguageNames, f.Bn_Save, f.Bn_LoadIt, &Boxes(),
          [&f](const std::string& file) { LoadItFromTheList(f, file); }};
}

editor_fields::TSavedNames SavedNames(const std::string& path) {
  TVehicleInfo v{};
  ShortString<40> head{};
  EXPECT_TRUE(LoadVehicleFile(path, v, &head)) << path;
  return editor_fields::SavedNamesOf(v, head.str());
}

// ---- Save, then load: every control of every page comes back.

struct EditCase {
  const char* name;
  const char* typed;
  const char* loaded;
};
struct CellCase {
  const char* grid;
  int col, row;
  const char* typed;
  const char* loaded;
};

const EditCase kEdits[] = {
    // "General": numbers are read with their sign, blanks around them aside; floats show two
    // decimals and more where the value needs them.
    {"E_Startyear", "1899", "1899"},
    {"E_Lastyear", "65535", "65535"},
    {"E_PsgrCapacity", " -3 ", "-3"},
    {"E_Price", "+12", "12"},
    {"E_CostsPerYear", "2147483647", "2147483647"},
    {"E_CostsPerKM", "1.5", "1.50"},
    {"coplength", "0.125", "0.125"},
    {"axlength", "6.5e1", "65.00"},
    {"coplength2", "-1.75", "-1.75"},
    {"E_NextVehicle", "next.vif", "next.vif"},
    {"E_NextVehicle2", "a_following_vehicle_name_of_40_chars.vif", "a_following_vehicle_name_of_40"},
    {"E_SmokeX", "2.5 ", "2.50"},
    {"smokeposy", "0.1", "0.10"},
    {"smokeposz", "-0.333", "-0.333"},
    {"E_Power", "250", "250"},
    {"E_MaxSpeed", "1600", "1600.00"},
    {"E_Weight", "11500", "11500"},
    {"E_Wheelsize", "9", "9.00"},
    {"E_LoadingWeight", "3000", "3000"},
    {"E_Volume", "45", "45"},
    {"brakespeed", "3.25", "3.25"},
    // "Bounding box"
    {"bbx1", "-5", "-5.00"},
    {"bby1", "0.5", "0.50"},
    {"bbz1", "-2", "-2.00"},
    {"bbx2", "-5.5", "-5.50"},
    {"bby2", "1", "1.00"},
    {"bbz2", "2", "2.00"},
    {"bbx3", "5", "5.00"},
    {"bby3", "1.5", "1.50"},
    {"bbz3", "2.25", "2.25"},
    {"bbx4", "5.125", "5.125"},
    {"bby4", "2", "2.00"},
    {"bbz4", "-2.5", "-2.50"},
    {"btop", "4", "4.00"},
    {"bbottom", "-0.5", "-0.50"},
    // "Sound"
    {"sndenginestart", "start.wav", "start.wav"},
    {"sndengineoff", "off.wav", "off.wav"},
    {"sndpreaccel", "pre.wav", "pre.wav"},
    {"sndprebrake", "prebrake.wav", "prebrake.wav"},
    {"sndbraking", "braking.wav", "braking.wav"},
    {"sndmoving", "moving.wav", "moving.wav"},
    {"speed2stepse", "1.5", "1.50"},
    {"sminfactor", "0.8", "0.80"},
    {"smaxsfactor", "1.6", "1.60"},
    {"basesf", "2", "2.00"},
    {"gfrom1", "0", "0.00"},
    {"gfrom2", "300", "300.00"},
    {"gfrom3", "700.5", "700.50"},
    {"gfrom4", "1100", "1100.00"},
    {"gfrom5", "1", "1.00"},
    {"gfrom6", "2", "2.00"},
    {"gfrch1", "0.25", "0.25"},
    {"gfrch2", "0.5", "0.50"},
    {"gfrch3", "0.75", "0.75"},
    {"gfrch4", "1", "1.00"},
    {"gfrch5", "1.125", "1.125"},
    {"gfrch6", "-1", "-1.00"},
    // "Light"
    {"firstsil1", "1", "1"},
    {"LastSil1", "8", "8"},
    {"LightCoord1", "17", "17"},
    {"firstsil2", "9", "9"},
    {"LastSil2", "16", "16"},
    {"LightCoord2", "18", "18"},
    {"firstsil3", "20", "20"},
    {"LastSil3", "30", "30"},
    {"LightCoord3", "-2", "-2"},
};

// Check boxes with the state they are saved in (the round trip has to bring back both).
const std::pair<const char*, bool> kChecks[] = {
    {"CB_Trainhead", true}, {"CB_Semitrailer", true}, {"ewcb", false},       {"IsAddOn_", true},
    {"smoking", true},      {"GoodsMixCB", true},     {"CB_b1", true},       {"CB_b2", false},
    {"IsSteering_", true},  {"Light1active", true},   {"Light2Active", false}, {"Light3Active", true},
};

const std::pair<const char*, int> kCombos[] = {
    {"CB_Vehicletype", 2}, {"CB_Smoketype", 8}, {"enginetype", 4}, {"motorsoundt", 3}, {"gearcc", 3},
    {"prequ1", 0},         {"prequ2", 0},       {"prequ3", 0},     {"prequ4", 0},
};

const CellCase kCells[] = {
    {"SGrid_Points", 1, 1, "1.5", "1.50"},
    {"SGrid_Points", 3, 5, "-0.125", "-0.125"},
    {"SGrid_Meshes", 2, 1, "0.5", "0.50"},
    {"SGrid_Meshes", 7, 1, "90", "90.00"},
    {"SGrid_Meshes", 4, 2, "-3.25", "-3.25"},
    {"SGrid_Meshes", 5, 3, "12", "12.00"},  // the numbers of an unused row are kept
    {"SGrid_SpecialVars", 1, 1, "true", "True"},
    {"SGrid_SpecialVars", 1, 2, "TRUE", "True"},
    {"SGrid_SpecialVars", 1, 3, "yes", "False"},
    {"SGrid_SpecialVars", 2, 4, "-17", "-17"},
    {"SGrid_SpecialVars", 3, 10, "2.5", "2.50"},
    {"SGrid_Goods", 1, 0, "Passengers, luggage", "Passengers, luggage"},
    {"SGrid_Goods", 2, 0, "people.msh2", "people.msh2"},
    {"SGrid_Goods", 3, 0, "255", "255"},
    {"SGrid_Goods", 1, 11, "Mail", "Mail"},
    {"SGrid_Goods", 3, 11, "7", "7"},
    {"lightcoords", 1, 1, "5", "5.00"},
    {"lightcoords", 2, 1, "1.675", "1.675"},
    {"lightcoords", 3, 51, "-1.4", "-1.40"},
    {"lightconel", 1, 1, "40", "40.00"},
    {"lightconel", 2, 3, "25.5", "25.50"},
};

TEST_F(VadrelForm, SaveThenLoadRestoresEveryControl) {
  RunForm([&](MainForm& f) {
    // Every edit, check box and combo of the pages that the record keeps is in the tables.
    std::set<std::string> covered = {"E_Vehiclename", "firstsi", "silco", "SilRadius", "CB_Language",
                                     "ShowLights",    "CheckBox1"};
    for (const auto& e : kEdits) covered.insert(e.name);
    for (const auto& c : kChecks) covered.insert(c.first);
    for (const auto& c : kCombos) covered.insert(c.first);
    for (QWidget* w : f.Notebook->findChildren<QWidget*>()) {
      if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QComboBox*>(w)) continue;
      const std::string name = w->objectName().toStdString();
      if (name.empty() || name.rfind("MeshRowBox", 0) == 0) continue;
      EXPECT_TRUE(covered.count(name)) << name << " is not saved by the round trip";
    }

    for (const auto& e : kEdits) Find<QLineEdit>(f, e.name)->setText(e.typed);
    for (const auto& c : kChecks) Find<QCheckBox>(f, c.first)->setChecked(c.second);
    for (const auto& c : kCombos) Find<QComboBox>(f, c.first)->setCurrentIndex(c.second);
    for (const auto& c : kCells) Find<platform::StringGrid>(f, c.grid)->setCell(c.col, c.row, c.typed);
    // Names in both languages, typed into the name edit.
    f.CB_Language->setCurrentIndex(1);  // English
    f.CB_LanguageChange();
    QTest::keyClicks(f.E_Vehiclename, "City bus");
    f.CB_Language->setCurrentIndex(0);  // Deutsch
    f.CB_LanguageChange();
    QTest::keyClicks(f.E_Vehiclename, "Stadtbus");
    // Mesh rows: two used ones and an unused one whose file cell is not saved.
    f.SGrid_Meshes->setCell(1, 1, "'samplebus.msh2'");
    f.MeshRowBoxes[1]->setChecked(true);
    f.SGrid_Meshes->setCell(1, 2, "'samplebogie.msh2'");
    f.MeshRowBoxes[2]->setChecked(true);
    f.SGrid_Meshes->setCell(1, 3, "'ignored.msh2'");
    f.ScriptFileName = "citybus.mas";

    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "round.vif"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - round.vif");

    // Everything changes, then the file brings it back.
    for (const auto& e : kEdits) Find<QLineEdit>(f, e.name)->setText("77");
    for (const auto& c : kChecks) Find<QCheckBox>(f, c.first)->setChecked(!c.second);
    for (const auto& c : kCombos) Find<QComboBox>(f, c.first)->setCurrentIndex(c.second == 0 ? -1 : 0);
    for (const auto& c : kCells) Find<platform::StringGrid>(f, c.grid)->setCell(c.col, c.row, "5");
    for (int r = 1; r <= 5; ++r) f.MeshRowBoxes[r]->setChecked(r > 2);
    f.LanguageNames = {};
    f.E_Vehiclename->clear();
    f.ScriptFileName = "other.mas";
    f.CB_Language->setCurrentIndex(1);

    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "round.vif"));
    // The script file the vehicle names was never written: the one box says so.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].second.find(work_ + "citybus.mas was not found"), std::string::npos) << Boxes()[0].second;
    for (const auto& e : kEdits) EXPECT_EQ(Find<QLineEdit>(f, e.name)->text().toStdString(), e.loaded) << e.name;
    for (const auto& c : kChecks) EXPECT_EQ(Find<QCheckBox>(f, c.first)->isChecked(), c.second) << c.first;
    for (const auto& c : kCombos) EXPECT_EQ(Find<QComboBox>(f, c.first)->currentIndex(), c.second) << c.first;
    EXPECT_EQ(f.gearcc->currentText(), "4");
    for (const auto& c : kCells)
      EXPECT_EQ(Find<platform::StringGrid>(f, c.grid)->cell(c.col, c.row).toStdString(), c.loaded)
          << c.grid << " " << c.col << "," << c.row;
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 1), "'samplebus.msh2'");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 2), "'samplebogie.msh2'");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 3), "NONE");
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(f.MeshRowBoxes[r]->isChecked(), r <= 2) << r;
    EXPECT_EQ(f.E_Vehiclename->text(), "City bus");  // the selected language is English
    EXPECT_EQ(f.LanguageNames[0].Language.str(), "Deutsch");
    EXPECT_EQ(f.LanguageNames[0].Name.str(), "Stadtbus");
    EXPECT_EQ(f.LanguageNames[1].Name.str(), "City bus");
    EXPECT_EQ(f.ScriptFileName, "citybus.mas");
    EXPECT_TRUE(f.ScriptSaved);
    // The used rows' meshes were loaded.
    EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 24);
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 160);
  });
}

// A typed number is read the same way wherever it goes: into the 3D view, into a tool and into the
// file. Its value is the longest valid number at the start of the text, with sign and point; the
// tool and the save take only a text that is wholly that number (blanks around it aside) and
// refuse any other with a box naming the field.
TEST_F(VadrelForm, TypedNumbersReadTheirValidStartWhenDrawnAndAreTakenByAToolAndSavedOnlyWhole) {
  const struct {
    const char* typed;
    int32_t integer;
    float real;
    bool wholeInteger, wholeReal;  // saved as a whole-number field, as a float field
  } cases[] = {
      {"0.5 ", 0, 0.5f, false, true},    {"-3.7", -3, -3.7f, false, true}, {"2.5x", 2, 2.5f, false, false},
      {"1.5 ", 1, 1.5f, false, true},    {" 7", 7, 7.0f, true, true},      {"1e2", 1, 100.0f, false, true},
      {"abc", 0, 0.0f, false, false},    {"", 0, 0.0f, true, true},        {"$1A", 26, 0.0f, true, false},
      {"1.9", 1, 1.9f, false, true},     {"2.25 ", 2, 2.25f, false, true}, {" -12 ", -12, -12.0f, true, true},
  };
  RunForm([&](MainForm& f) {
    const std::string path = work_ + "typed.vif";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("\"") + c.typed + "\"");
      for (int r = 1; r <= vadrel::kSilhouetteRows; ++r) f.lightcoords->setCell(1, r, "0.0");
      // Drawn: a box and a smoke field.
      f.btop->setText(c.typed);
      f.E_SmokeX->setText(c.typed);
      // The circle tool: its first row (an integer) and its radius (a float), one point.
      f.firstsi->setText(c.typed);
      f.SilRadius->setText(c.typed);
      f.silco->setText("1");

      EXPECT_EQ(f.viewBoundingBox().Top, c.real);
      EXPECT_EQ(f.viewSmokePosition().x, c.real);
      Boxes().clear();
      f.CreateSCClick();
      const bool taken = c.wholeInteger && c.wholeReal;
      EXPECT_EQ(Boxes().size(), taken ? 0u : 1u);
      if (!taken) {
        const std::string field = c.wholeInteger ? "Radius keeps numbers" : "First keeps whole numbers";
        EXPECT_EQ(Boxes()[0].second.rfind("The light silhouette was not made: " + field, 0), 0u) << Boxes()[0].second;
      }
      for (int r = 1; r <= vadrel::kSilhouetteRows; ++r)
        EXPECT_EQ(f.lightcoords->cell(1, r).toStdString(),
                  taken && r == c.integer ? vadrel::ToolNumberText(c.real) : "0.0")
            << "row " << r;

      // Saved: an integer field, then the float fields.
      for (QLineEdit* e : {f.btop, f.E_SmokeX, f.E_CostsPerKM}) e->setText("0");
      f.E_Price->setText(c.typed);
      for (const bool real : {false, true}) {
        if (real) {
          f.E_Price->setText("0");
          for (QLineEdit* e : {f.btop, f.E_SmokeX, f.E_CostsPerKM}) e->setText(c.typed);
        }
        Boxes().clear();
        if (!(real ? c.wholeReal : c.wholeInteger)) {
          const std::string saved = ReadFileBytes(path);
          EXPECT_FALSE(f.SaveVehicleInfo(path));
          ASSERT_EQ(Boxes().size(), 1u);
          EXPECT_EQ(Boxes()[0].second.rfind(std::string("The vehicle was not saved: ") +
                                                (real ? "Costs/km keeps numbers" : "Price keeps whole numbers"),
                                            0),
                    0u)
              << Boxes()[0].second;
          EXPECT_EQ(ReadFileBytes(path), saved);
          continue;
        }
        ASSERT_TRUE(f.SaveVehicleInfo(path));
        EXPECT_TRUE(Boxes().empty());
        TVehicleInfo back{};
        ASSERT_TRUE(LoadVehicleFile(path, back));
        EXPECT_EQ(back.Price, real ? 0 : c.integer);
        EXPECT_EQ(back.CostsPerKm, real ? c.real : 0.0f);
        EXPECT_EQ(back.BoundTop, real ? c.real : 0.0f);
        EXPECT_EQ(back.SmokePosition.x, real ? c.real : 0.0f);
      }
    }
  });
}

// ---- Every text and whole-number field at its limit and one past it. At the limit the value is
// saved and comes back; one past it, the control takes no more than its field keeps, or the save
// is refused with a box that names the field and the file stays as it was.

struct FieldLimit {
  const char* control;  // an edit, or a grid with the cell below
  int col, row;         // the grid cell; -1 for an edit
  QString atLimit, pastLimit;
  const char* field;  // named by the refusal; nullptr where the control (a cell's editor) takes no more
};

QString Chars(int n, char c) { return QString(n, QChar(c)); }

TEST_F(VadrelForm, EveryTextAndNumberFieldSavesItsLimitAndRefusesOnePast) {
  const FieldLimit limits[] = {
      // The controls take no more than their fields.
      {"E_Vehiclename", -1, -1, Chars(40, 'n'), Chars(41, 'n'), nullptr},
      {"E_NextVehicle", -1, -1, Chars(26, 'v') + ".vif", Chars(27, 'v') + ".vif", nullptr},
      {"E_NextVehicle2", -1, -1, Chars(30, 'w'), Chars(31, 'w'), nullptr},
      {"sndenginestart", -1, -1, Chars(30, 'a'), Chars(31, 'a'), nullptr},
      {"sndengineoff", -1, -1, Chars(30, 'b'), Chars(31, 'b'), nullptr},
      {"sndpreaccel", -1, -1, Chars(30, 'c'), Chars(31, 'c'), nullptr},
      {"sndprebrake", -1, -1, Chars(30, 'd'), Chars(31, 'd'), nullptr},
      {"sndbraking", -1, -1, Chars(30, 'e'), Chars(31, 'e'), nullptr},
      {"sndmoving", -1, -1, Chars(30, 'f'), Chars(31, 'f'), nullptr},
      {"SGrid_Goods", 1, 1, Chars(20, 'h'), Chars(21, 'h'), nullptr},  // typed into the cell's editor
      {"SGrid_Goods", 2, 10, Chars(25, 'n') + ".msh2", Chars(26, 'n') + ".msh2", nullptr},
      // The save refuses what the field cannot keep.
      {"E_Startyear", -1, -1, "65535", "65536", "Start year"},
      {"E_Lastyear", -1, -1, "0", "-1", "Last year"},
      {"E_PsgrCapacity", -1, -1, "2147483647", "2147483648", "Passengers"},
      {"E_Price", -1, -1, "-2147483648", "-2147483649", "Price"},
      {"E_CostsPerYear", -1, -1, "2147483647", "99999999999", "Costs/year"},
      {"E_Power", -1, -1, "2147483647", "2147483648", "Horsepower"},
      {"E_Weight", -1, -1, "2147483647", "2147483648", "Weight"},
      {"E_LoadingWeight", -1, -1, "2147483647", "2147483648", "Loading weight"},
      {"E_Volume", -1, -1, "2147483647", "2147483648", "Volume"},
      {"firstsil1", -1, -1, "2147483647", "2147483648", "Light 1, first silouette-point"},
      {"LastSil1", -1, -1, "-2147483648", "-2147483649", "Light 1, last"},
      {"LightCoord1", -1, -1, "2147483647", "2147483648", "Light 1, coord"},
      {"firstsil2", -1, -1, "2147483647", "2147483648", "Light 2, first silouette-point"},
      {"LastSil2", -1, -1, "2147483647", "2147483648", "Light 2, last"},
      {"LightCoord2", -1, -1, "2147483647", "2147483648", "Light 2, coord"},
      {"firstsil3", -1, -1, "2147483647", "2147483648", "Light 3, first silouette-point"},
      {"LastSil3", -1, -1, "2147483647", "2147483648", "Light 3, last"},
      {"LightCoord3", -1, -1, "-2147483648", "-2147483649", "Light 3, coord"},
      {"SGrid_SpecialVars", 2, 1, "2147483647", "2147483648", "SpecialVars 1, Integer"},
      {"SGrid_SpecialVars", 2, 10, "-2147483648", "-2147483649", "SpecialVars 10, Integer"},
      {"SGrid_Goods", 1, 0, Chars(20, 'g'), Chars(21, 'g'), "Goods 1, name"},
      {"SGrid_Goods", 2, 11, Chars(25, 'm') + ".msh2", Chars(26, 'm') + ".msh2", "Goods 12, mesh"},
      {"SGrid_Goods", 3, 0, "255", "256", "Goods 1, value"},
      {"SGrid_Goods", 3, 11, "0", "-1", "Goods 12, value"},
  };
  RunForm([&](MainForm& f) {
    const std::string path = work_ + "limits.vif";
    auto put = [&](const FieldLimit& c, const QString& text) {
      if (c.col >= 0 && !c.field)
        return editor_test::TypeIntoCell(Find<platform::StringGrid>(f, c.control), c.col, c.row, text);
      if (c.col >= 0) return Find<platform::StringGrid>(f, c.control)->setCell(c.col, c.row, text);
      QLineEdit* e = Find<QLineEdit>(f, c.control);
      e->clear();
      QTest::keyClicks(e, text);
    };
    auto shown = [&](const FieldLimit& c) {
      return c.col >= 0 ? Find<platform::StringGrid>(f, c.control)->cell(c.col, c.row)
                        : Find<QLineEdit>(f, c.control)->text();
    };
    for (const FieldLimit& c : limits) {
      SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.col) + "," + std::to_string(c.row));
      Boxes().clear();
      put(c, c.atLimit);
      ASSERT_TRUE(f.SaveVehicleInfo(path));
      put(c, "1");
      ASSERT_TRUE(f.LoadVehicleInfo(path));
      EXPECT_EQ(shown(c), c.atLimit);
      EXPECT_TRUE(Boxes().empty());

      put(c, c.pastLimit);
      if (!c.field) {
        EXPECT_EQ(shown(c), c.pastLimit.left(c.atLimit.size()));
        continue;
      }
      const std::string saved = ReadFileBytes(path);
      const std::string caption = f.windowTitle().toStdString();
      EXPECT_FALSE(f.SaveVehicleInfo(path));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].first, "Vadrel");
      EXPECT_EQ(Boxes()[0].second.rfind(std::string("The vehicle was not saved: ") + c.field + " keeps ", 0), 0u)
          << Boxes()[0].second;
      EXPECT_EQ(ReadFileBytes(path), saved);
      EXPECT_EQ(f.windowTitle().toStdString(), caption);
      put(c, c.atLimit);
    }
  });
}

// The number fields' save check (shared): a stray character, a float beyond the float range.
TEST_F(VadrelForm, ANumberTypedWithAStrayCharacterOrBeyondTheFloatRangeRefusesTheSaveNamingTheField) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const std::string path = work_ + "samplebus.vif";
  const std::vector<editor_fields::TNumberCase> cases = {
      {"E_Price", -1, -1, "125.000", "Price", "125000", "125000"},
      {"E_Power", -1, -1, "2OO", "Horsepower", "200", "200"},
      {"E_MaxSpeed", -1, -1, "1.600,50", "Max. speed", "1600.50", "1600.50"},
      {"E_Wheelsize", -1, -1, "9,5", "Wheelsize", "9.5", "9.50"},
      {"E_CostsPerKM", -1, -1, "2,25", "Costs/km", "2.5", "2.50"},
      {"E_Startyear", -1, -1, "19O5", "Start year", " 1905 ", "1905"},
      {"LightCoord2", -1, -1, "3a", "Light 2, coord", "3", "3"},
      {"coplength", -1, -1, "1..5", "Front of vehicle --> Front axis", "1.5", "1.50"},
      {"E_SmokeX", -1, -1, "abc", "Smoke X", "-0.5e1", "-5.00"},
      {"brakespeed", -1, -1, "5 km/h", "Brakespeed", "5", "5.00"},
      {"gfrch3", -1, -1, "0,5", "Gear 3, Change", ".5", "0.50"},
      {"sminfactor", -1, -1, "0.8x", "min. factor", "0.8", "0.80"},
      {"bbz3", -1, -1, "2.5.", "Bounding box 3, Z", "2.5", "2.50"},
      {"bbottom", -1, -1, "-1,5", "Bounding box, Bottom", "-1.5", "-1.50"},
      {"SGrid_Points", 2, 4, "1,5", "Points 4, Y", "1.5", "1.50"},
      {"SGrid_Meshes", 6, 2, "90deg", "Meshes 2, GIER", "90", "90.00"},
      {"SGrid_SpecialVars", 2, 3, "1.5", "SpecialVars 3, Integer", "15", "15"},
      {"SGrid_SpecialVars", 3, 3, "1,5", "SpecialVars 3, Float", "1.5", "1.50"},
      {"SGrid_Goods", 3, 4, "7x", "Goods 5, value", "7", "7"},
      {"lightcoords", 3, 51, "0,1", "Light silhouette 51, Z", "0.1", "0.10"},
      {"lightconel", 2, 1, "25m", "Light cone 1, Stencil", "25", "25.00"},
      // Beyond the float range the reading would give the largest float.
      {"E_CostsPerKM", -1, -1, "1e39", "Costs/km", "4.5", "4.50"},
      {"E_MaxSpeed", -1, -1, "-1e39", "Max. speed", "-4.5", "-4.50"},
      {"SGrid_Meshes", 3, 5, "1e39", "Meshes 5, Y", "0.5", "0.50"},
  };
  RunForm([&](MainForm& f) {
    LoadItFromTheList(f, "samplebus.vif");
    ASSERT_TRUE(Boxes().empty());
    editor_fields::ExpectNumbersTheFileCannotKeepRefused(Fields(f), path, cases);
    TVehicleInfo back{};
    ASSERT_TRUE(LoadVehicleFile(path, back));
    EXPECT_EQ(back.CostsPerKm, 4.5f);
    EXPECT_EQ(back.MaxSpeed, -4.5f);
    EXPECT_EQ(back.Price, 125000);
    EXPECT_EQ(back.Horsepower, 200);
    EXPECT_EQ(back.WheelSize, 9.5f);
    EXPECT_EQ(back.SmokePosition.x, -5.0f);
  });
}

// Every number the window shows passes the save's check: a tool's figure beyond the float range
// shows as "INF", which no typed text reads as, and is saved as shown.
TEST_F(VadrelForm, AToolsFigureBeyondTheFloatRangeIsSavedAsShown) {
  RunForm([&](MainForm& f) {
    f.firstsi->setText("2");
    f.silco->setText("1");
    f.SilRadius->setText("3e38");
    f.silcrcoord->setCell(0, 1, "3e38");
    f.CreateSCClick();
    EXPECT_EQ(f.lightcoords->cell(1, 2), "INF");
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "figure.vif"));
    EXPECT_TRUE(Boxes().empty());
    TVehicleInfo back{};
    ASSERT_TRUE(LoadVehicleFile(work_ + "figure.vif", back));
    EXPECT_EQ(back.LightSilhouette[1].x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.LightSilhouette[1].y, 0.0f);
  });
}

// What the author sees is what is saved: the name and text edits refuse characters that
// Windows-1252 lacks, typed, pasted or dropped, and say so in a note (every one-line field refuses
// line breaks and tabs); a text that holds one anyway (a grid cell, a file name a
// picker wrote, the script) refuses the save and says where it is.
TEST_F(VadrelForm, CharactersTheFileCannotKeepAreRefusedByTheControlsOrTheSave) {
  RunForm([&](MainForm& f) {
    const std::string path = work_ + "chars.vif";
    editor_test::TypeText(f.E_Vehiclename, QString::fromUtf8("\xc5\x81\xc3\xb3\x64\xc5\xba Bus"));  // "Łódź Bus"
    EXPECT_EQ(f.E_Vehiclename->text(), QString::fromUtf8("\xc3\xb3\x64 Bus"));                // "ód Bus"
    f.E_Vehiclename->selectAll();
    f.E_Vehiclename->insert(QString::fromUtf8("\xd0\x94\xd0\xbe\xd0\xbc \xd1\x83 \xd1\x80\xd0\xb5\xd0\xba\xd0\xb8"));  // "Дом у реки", pasted
    EXPECT_EQ(f.E_Vehiclename->text(), QString::fromUtf8("\xc3\xb3\x64 Bus"));
    editor_test::TypeText(f.sndbraking, QString::fromUtf8("\xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.wav"));  // "звук.wav"
    EXPECT_EQ(f.sndbraking->text(), ".wav");
    // Each refusal says so beside the edit.
    for (QLineEdit* edit : {f.E_Vehiclename, f.sndbraking, f.E_NextVehicle}) editor_test::ExpectRefusalsShowTheNote(edit);
    // Every other one-line field refuses line breaks and tabs alike: a number edit, a cell's editor.
    editor_test::ExpectOneLineRefusals(f.E_Price);
    if (QLineEdit* cell = editor_test::OpenCellEditor(f.SGrid_Goods, 1, 2)) {
      editor_test::ExpectOneLineRefusals(cell);
      QTest::keyClick(cell, Qt::Key_Escape);
    }
    ASSERT_TRUE(f.SaveVehicleInfo(path));
    TVehicleInfo back{};
    ASSERT_TRUE(LoadVehicleFile(path, back));
    EXPECT_EQ(back.Names[0].Name.str(), "\xf3" "d Bus");
    EXPECT_EQ(back.Sounds[4].str(), ".wav");

    const std::string saved = ReadFileBytes(path);
    const struct {
      std::function<void()> put, undo;
      const char* refusal;
    } cases[] = {
        {[&] { f.SGrid_Goods->setCell(1, 2, QString::fromUtf8("\xd0\x94\xd0\xbe\xd0\xbc")); },
         [&] { f.SGrid_Goods->setCell(1, 2, ""); },
         "The vehicle was not saved: Goods 3, name cannot keep the character U+0414 (character 1): the file keeps "
         "Windows-1252 characters only."},
        {[&] { f.E_NextVehicle->setText(QString::fromUtf8("\xc5\x81\xc3\xb3\x64\xc5\xba.vif")); },
         [&] { f.E_NextVehicle->clear(); },
         "The vehicle was not saved: Next vehicle cannot keep the character U+0141 (character 1): the file keeps "
         "Windows-1252 characters only."},
    };
    for (const auto& c : cases) {
      Boxes().clear();
      c.put();
      EXPECT_FALSE(f.SaveVehicleInfo(path));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].second, c.refusal);
      EXPECT_EQ(ReadFileBytes(path), saved);
      c.undo();
    }

    // The script: a comment in a script the file cannot keep.
    Boxes().clear();
    f.srcmemo->setPlainText(QString::fromUtf8("Begin\n// \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80\nEnd;"));
    EXPECT_FALSE(f.SaveScriptTo(work_ + "chars.mas"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second,
              "The script was not saved: line 2 cannot keep the character U+043F (character 4): the file keeps "
              "Windows-1252 characters only.");
    EXPECT_FALSE(std::filesystem::exists(work_ + "chars.mas"));
    EXPECT_FALSE(f.ScriptSaved);
  });
}

// Names typed under another code page hold bytes Windows-1252 leaves unassigned; a tool's file may
// hold tabs and line breaks. The sample bus with such texts.
TVehicleInfo BusWithLoadedControlCharacters() {
  TVehicleInfo v = sample_vehicle::SampleBus();
  EXPECT_EQ(v.Names[0].Language.str(), "Deutsch");
  EXPECT_EQ(v.Names[1].Language.str(), "English");
  v.Names[0].Name = "Bus\x81";
  v.Names[1].Name = "Bus\tAlt";
  v.Sounds[4] = "brake\x8d.wav";
  v.NextVehicle1 = "next\r\nbus.vif";
  v.GoodsNames[2] = "Kohle\x8d";
  v.GoodsMeshes[2] = "coal\t.msh2";
  return v;
}

// Each loaded text stays, and only what the author adds is judged.
TEST_F(VadrelForm, ALoadedTextHoldingCharactersNoFieldTakesStaysAndOnlyWhatTheAuthorAddsIsJudged) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;  // its script and meshes
  WriteVehicle(work_ + "loaded.vif", "Bus\tAlt", BusWithLoadedControlCharacters());
  const std::string path = work_ + "loaded.vif";
  const auto read = [](const std::string& at) {
    TVehicleInfo back{};
    EXPECT_TRUE(LoadVehicleFile(at, back));
    return back;
  };
  RunForm([&](MainForm& f) {
    const auto name = [&f](const char* language) {
      return [&f, language] {
        editor_test::PickWithTheMouse(f.CB_Language, language);
        return f.E_Vehiclename;
      };
    };
    const auto cell = [&f](int col) {
      return [&f, col] { return editor_test::OpenCellEditor(f.SGrid_Goods, col, 2); };
    };
    const auto saved = [&read](std::string (*field)(const TVehicleInfo&)) {
      return [&read, field](const std::string& at) { return field(read(at)); };
    };
    editor_fields::ExpectOnlyWhatTheAuthorAddsIsJudged(
        Fields(f), "loaded.vif", path,
        {
            {"Name, Deutsch", "Bus\x81", name("Deutsch"),
             saved([](const TVehicleInfo& s) { return s.Names[0].Name.str(); })},
            {"Name, English", "Bus\tAlt", name("English"),
             saved([](const TVehicleInfo& s) { return s.Names[1].Name.str(); })},
            {"Braking", "brake\x8d.wav", [&f] { return f.sndbraking; },
             saved([](const TVehicleInfo& s) { return s.Sounds[4].str(); })},
            {"Next vehicle", "next\r\nbus.vif", [&f] { return f.E_NextVehicle; },
             saved([](const TVehicleInfo& s) { return s.NextVehicle1.str(); })},
            {"Goods 3, name", "Kohle\x8d", cell(1),
             saved([](const TVehicleInfo& s) { return s.GoodsNames[2].str(); })},
            {"Goods 3, mesh", "coal\t.msh2", cell(2),
             saved([](const TVehicleInfo& s) { return s.GoodsMeshes[2].str(); })},
        });
  });
}

// A loaded character deleted and put back is judged as what the author adds.
TEST_F(VadrelForm, ALoadedCharacterDeletedAndPutBackIsJudgedAsAnAddition) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  TVehicleInfo v = sample_vehicle::SampleBus();
  ASSERT_EQ(v.Names[0].Language.str(), "Deutsch");
  ASSERT_EQ(v.Names[1].Language.str(), "English");
  v.Names[0].Name = "Bus\x81";
  v.Names[1].Name = "Bus";
  WriteVehicle(work_ + "putback.vif", "Bus", v);
  RunForm([&](MainForm& f) {
    editor_fields::ExpectADeletedLoadedCharacterPutBackIsRefused(Fields(f), "putback.vif", work_ + "putback.vif",
                                                                 SavedNames, "Deutsch", "English", "Bus");
  });
}

// However a text came into a field, "Save file" judges it against what the load put there. A name
// the field shows is judged, and so is one a key stored in its entry before the language changed.
TEST_F(VadrelForm, TheSaveJudgesEveryTextFieldAgainstItsLoadedTextWhateverWayTheTextCameIn) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  WriteVehicle(work_ + "loaded.vif", "Bus\tAlt", BusWithLoadedControlCharacters());
  const std::string control = "a one-line field takes no line breaks, tabs or other control characters.";
  RunForm([&](MainForm& f) {
    const auto name = [&f](const char* language, const char* text, const char* thenPicked) {
      return [&f, language, text, thenPicked] {
        editor_test::PickWithTheMouse(f.CB_Language, language);
        f.E_Vehiclename->setText(QString::fromUtf8(text));
        QTest::keyClick(f.E_Vehiclename, Qt::Key_End);  // the key's release stores the name
        if (thenPicked) editor_test::PickWithTheMouse(f.CB_Language, thenPicked);
      };
    };
    editor_fields::ExpectTheSaveJudgesWhatBypassedTheFields(
        Fields(f), "loaded.vif", work_ + "loaded.vif",
        {
            {"Name, Deutsch", name("Deutsch", "Bus\u0081\u0081", nullptr),
             "cannot keep the character U+0081 (character 5): " + control},
            {"Name, Deutsch", name("Deutsch", "Bus\n", "English"),
             "cannot keep the character U+000A (character 4): " + control},
            {"Name, English", name("English", "Bus\tAlt\xd0\xb6", nullptr),
             "cannot keep the character U+0436 (character 8): the file keeps Windows-1252 characters only."},
            {"Name, English", name("English", "\tBus", "Deutsch"), ""},
            {"Next vehicle", [&f] { f.E_NextVehicle->setText("next\r\nbus\r.vif"); },
             "cannot keep the character U+000D (character 10): " + control},
            {"Braking", [&f] { f.sndbraking->setText("brake\u008d\n.wav"); },
             "cannot keep the character U+000A (character 7): " + control},
            {"Goods 3, name", [&f] { f.SGrid_Goods->setCell(1, 2, QString::fromUtf8("Kohle\xd0\xb6")); },
             "cannot keep the character U+0436 (character 6): the file keeps Windows-1252 characters only."},
            {"Goods 3, mesh", [&f] { f.SGrid_Goods->setCell(2, 2, "coal\t.msh2\t"); },
             "cannot keep the character U+0009 (character 11): " + control},
            {"Goods 1, mesh", [&f] { f.SGrid_Goods->setCell(2, 0, "\x7f"); },
             "cannot keep the character U+007F (character 1): " + control},
            {"Meshes 1, file", [&f] { f.SGrid_Meshes->setCell(1, 1, "'bus\tbody.msh2'"); },
             "cannot keep the character U+0009 (character 5): " + control},
        });
  });
}

TEST_F(VadrelForm, FreshWindowSavesTheStartValuesAndZeroGaps) {
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "fresh.vif"));
    const std::string file = ReadFileBytes(work_ + "fresh.vif");
    ASSERT_GT(file.size(), 41u);
    EXPECT_EQ(file.substr(0, 41), std::string(41, '\0'));  // no name typed: an empty head
    const TVehicleInfoBytes b = DecodedRecord(file);
    EXPECT_EQ(b[1642] | b[1643] << 8, 1800);
    EXPECT_EQ(b[1644] | b[1645] << 8, 2000);
    for (size_t row = 0; row < 5; ++row) EXPECT_EQ(StrAt(b, 1944 + 72 * row), "NONE") << row;
    EXPECT_EQ(F32At(b, 2860), 1.0f);  // speed to steps
    EXPECT_EQ(F32At(b, 3632), 1.0f);  // the three sound factors
    EXPECT_EQ(F32At(b, 3636), 1.0f);
    EXPECT_EQ(F32At(b, 3640), 1.0f);
    EXPECT_EQ(U32At(b, 2996), 2560u);
    EXPECT_EQ(StrAt(b, 1724), "NONE.MAS");
    const std::pair<size_t, size_t> gaps[] = {{1641, 1},    {1646, 2},   {1765, 95}, {2494, 93},
                                              {2597, 3},    {2802, 2},   {2873, 123}, {4337, 3399}};
    for (const auto& g : gaps)
      for (size_t i = g.first; i < g.first + g.second; ++i) EXPECT_EQ(b[i], 0) << "gap byte " << i;
    for (size_t row = 0; row < 5; ++row)
      for (size_t i : {41, 42, 43, 69, 70, 71}) EXPECT_EQ(b[1944 + 72 * row + i], 0) << "mesh row gap " << row;
    for (size_t s = 0; s < 10; ++s)
      for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(b[2312 + 12 * s + i], 0) << "special value gap " << s;
    // Every other byte is known too: the record of those values alone.
    TVehicleInfo expect{};
    expect.StartYear = 1800;
    expect.LastYear = 2000;
    for (auto& m : expect.Meshes) m.FileName = "NONE";
    expect.ScriptFile = "NONE.MAS";
    expect.SpeedToSteps = expect.SoundMinFactor = expect.SoundMaxFactor = expect.SoundBase = 1.0f;
    expect.Version = 2560;
    EXPECT_TRUE(VehicleInfoToBytes(expect) == b);
  });
}

TEST_F(VadrelForm, NewerVersionIsRefusedAndOlderOnesLoad) {
  const struct {
    int32_t version;
    bool loads;
  } cases[] = {{2561, false}, {2560, true}, {0, true}, {-1, true}};
  int weight = 4000;
  for (const auto& c : cases) {
    TVehicleInfo v{};
    v.Weight = ++weight;
    v.Version = static_cast<uint32_t>(c.version);
    WriteVehicle(work_ + "v" + std::to_string(c.version) + ".vif", "Versioned", v);
  }
  RunForm([&](MainForm& f) {
    f.E_Weight->setText("1");
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "before.vif"));
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "before.vif"));
    f.Bn_Save->setEnabled(true);
    int w = 4000;
    std::string shown = "before.vif";
    for (const auto& c : cases) {
      SCOPED_TRACE(c.version);
      ++w;
      Boxes().clear();
      const std::string name = "v" + std::to_string(c.version) + ".vif";
      EXPECT_EQ(f.LoadVehicleInfo(work_ + name), c.loads);
      if (c.loads) shown = name;
      EXPECT_EQ(f.windowTitle().toStdString(), "Corvane Vadrel v10.0 - " + shown);
      EXPECT_TRUE(f.Bn_Save->isEnabled());
      if (c.loads) {
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(f.E_Weight->text().toStdString(), std::to_string(w));
        EXPECT_EQ(f.SaveFileName, work_ + name);
      } else {
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].first, "! FATAL ERROR OCCURED !");
        EXPECT_EQ(Boxes()[0].second,
                  "ERROR : The file you tried to load has been created with a newer version of this program, "
                  "LOADING CANCELED!\rVersion needed for the chosen file: v10.1 Your version is v10.0!");
        EXPECT_EQ(f.E_Weight->text(), "1");  // the window keeps its vehicle
        EXPECT_EQ(f.SaveFileName, work_ + "before.vif");
      }
    }
  });
}

TEST_F(VadrelForm, LoadItLoadsTheListedFileAndSaveWritesItBack) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  TVehicleInfo odd{};
  odd.Weight = 777;
  odd.Version = 2560;
  WriteVehicle(work_ + "odd(1).vif", "Odd (one)", odd);
  WriteFileBytes(work_ + "empty.vif", "");
  // Listed by its head, though its record is damaged; a file that ends inside its head is not.
  const std::string damaged = std::string("\x07" "Damaged") + std::string(33, '\0') + std::string(20, '\xFF');
  WriteFileBytes(work_ + "damaged.vif", damaged);
  WriteFileBytes(work_ + "cut.vif", ReadFileBytes(work_ + "samplebus.vif").substr(0, 5));
  RunForm([&](MainForm& f) {
    ASSERT_EQ(f.CB_Filenames->count(), 3);
    EXPECT_EQ(f.CB_Filenames->itemText(0), "Damaged (damaged.vif)");
    EXPECT_EQ(f.CB_Filenames->itemText(1), "Odd (one) (odd(1).vif)");
    EXPECT_EQ(f.CB_Filenames->itemText(2), "Sample bus (samplebus.vif)");
    const std::string log = DebugLog();
    EXPECT_NE(log.find("Left out of the vehicle list: The vehicle file " + work_ + "cut.vif ends inside its name head"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Left out of the vehicle list: The vehicle file " + work_ + "empty.vif is empty"),
              std::string::npos)
        << log;

    // Nothing is selected at first: "Load it" does nothing.
    EXPECT_EQ(f.CB_Filenames->currentIndex(), -1);
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0");
    EXPECT_FALSE(f.Bn_Save->isEnabled());

    // The damaged file is refused with its message, and nothing changes, on the disk neither.
    const QString weight = f.E_Weight->text();
    f.CB_Filenames->setCurrentIndex(0);
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "Loading failed: The vehicle file " + work_ + "damaged.vif is damaged: its record cannot be read");
    EXPECT_EQ(f.E_Weight->text(), weight);
    EXPECT_FALSE(f.Bn_Save->isEnabled());
    EXPECT_TRUE(f.SaveFileName.empty());
    EXPECT_EQ(ReadFileBytes(work_ + "damaged.vif"), damaged);
    Boxes().clear();

    f.CB_Filenames->setCurrentIndex(2);
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
    EXPECT_TRUE(f.Bn_Save->isEnabled());
    EXPECT_EQ(f.E_Vehiclename->text(), "Beispielbus");  // Deutsch is selected
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 1), "'samplebus.msh2'");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 3), "'samplebogie.msh2'");
    EXPECT_EQ(f.SGrid_Meshes->cell(2, 3), "0.00");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 4), "NONE");
    EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 24);
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 160);
    EXPECT_EQ((*f.PreviewMeshes)[3].VertexCount, 160);
    EXPECT_EQ(f.gearcc->currentText(), "4");
    EXPECT_EQ(f.ScriptFileName, "samplebus.mas");
    EXPECT_FALSE(f.CodeStream.empty());
    EXPECT_EQ(platform::CurrentDir() + "/", base_);
    const std::string after = DebugLog();
    const size_t begin = after.find("Begin loading procedure: samplebus.vif");
    ASSERT_NE(begin, std::string::npos) << after;
    EXPECT_NE(after.find("Loading complete", begin), std::string::npos);

    // "Save file" writes back into the vehicles folder.
    f.E_Weight->setText("12345");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    TVehicleInfo back{};
    ASSERT_TRUE(LoadVehicleFile(work_ + "samplebus.vif", back));
    EXPECT_EQ(back.Weight, 12345);
    EXPECT_EQ(back.Meshes[2].FileName.str(), "samplebogie.msh2");
    EXPECT_FALSE(std::filesystem::exists(base_ + "samplebus.vif"));

    // A file whose name holds "(" loads from its item.
    f.CB_Filenames->setCurrentIndex(1);
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - odd(1).vif");
    EXPECT_EQ(f.E_Weight->text(), "777");
  });
}

// The sample bus's wheel list made 300 lines long, with CR LF and with LF alone: "Load it" loads
// the bus and its wheels' first 255 frames with a warning in the log, and the window goes on.
TEST_F(VadrelForm, LoadItTakesAWheelListOfMoreThan255FramesAndGoesOn) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  std::string crlf = "; the sample bus's wheel, turning\r\n";
  for (int i = 0; i < 150; ++i) crlf += "vwheel1.bmp\r\nvwheel2.bmp\r\n";
  for (const std::string& list : {crlf, testing_support::LfOnly(crlf)}) {
    SCOPED_TRACE(list.find('\r') == std::string::npos ? "LF" : "CR LF");
    WriteFileBytes(base_ + "gfx/vwheel.lst", list);
    RunForm([&](MainForm& f) {
      f.CB_Filenames->setCurrentIndex(0);
      QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
      EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 160);
      int wheels = 0;
      for (int slot = kFirstGameTextureSlot; slot <= TextureCount; ++slot)
        if (TextureTable[slot].Name.str() == "VWHEEL.LST") wheels = slot;
      ASSERT_NE(wheels, 0);
      const TTextureEntry& e = TextureTable[wheels];
      ASSERT_EQ(e.FrameCount, 255);
      EXPECT_EQ(TextureTable[TextureFrames[e.FirstFrame]].Name.str(), "VWHEEL1.BMP");
      EXPECT_EQ(TextureTable[TextureFrames[e.FirstFrame + 254]].Name.str(), "VWHEEL1.BMP");
      EXPECT_EQ(TextureTable[TextureFrames[e.FirstFrame + 253]].Name.str(), "VWHEEL2.BMP");
      const std::string log = DebugLog();
      EXPECT_NE(log.find("Filehandling.LoadTexture: gfx\\VWHEEL.LST names more than 255 frames, the rest is left out"),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("not found"), std::string::npos) << log;
      const unsigned long frames = f.frames();
      for (int i = 0; i < 2; ++i) f.OGLWRedrawWorld();
      EXPECT_EQ(f.frames(), frames + 2);
    });
  }
}

// "Load it" on the sample bus where a path passes 255 characters: its wheel list names a third frame
// of 252 characters (256 with "gfx\"), in the fixture's base folder and in base folders 241 and 256
// characters deep (their mesh paths pass 255, the work folder of the second too). The bus loads
// with its meshes and every frame, nothing stops the program, and the log names the folders whole.
// A mesh then missing from a deep folder is told, in the box and in the log, with its whole path
// and what follows it.
TEST_F(VadrelForm, LoadItTakesPathsLongerThan255Characters) {
  const std::string frame = std::string(248, 'w') + ".bmp";
  std::filesystem::copy_file(base_ + "gfx/vwheel1.bmp", base_ + "gfx/" + frame);
  WriteFileBytes(base_ + "gfx/vwheel.lst", ReadFileBytes(base_ + "gfx/vwheel.lst") + frame + "\r\n");
  const struct {
    const char* what;
    size_t deep;  // the base folder's length; 0: the fixture's own
  } cases[] = {{"the fixture's base folder", 0}, {"a base folder of 241", 241}, {"a base folder of 256", 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string base = base_;
    if (c.deep > 0) {
      base = testing_support::MakeDeepFolder(c.deep + 1);
      for (const char* sub : {"ui", "gfx", "sfx", "vehicles"})
        std::filesystem::copy(base_ + sub, base + sub, std::filesystem::copy_options::recursive);
      WriteFileBytes(base_ + "vadrel.ini", base.substr(0, c.deep) + "\r\n");
    }
    ASSERT_EQ(chdir(base_.c_str()), 0);  // where the start looks for its ini file
    std::string error;
    ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base, error)) << error;
    RunForm([&](MainForm& f) {
      EXPECT_EQ(Work_DIR, Base_DIR + "vehicles\\");
      LoadItFromTheList(f, "samplebus.vif");
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
      EXPECT_GT((*f.PreviewMeshes)[1].PolygonCount, 0);
      EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 160);
      int wheels = 0;
      for (int slot = kFirstGameTextureSlot; slot <= TextureCount; ++slot)
        if (TextureTable[slot].Name.str() == "VWHEEL.LST") wheels = slot;
      ASSERT_NE(wheels, 0);
      const TTextureEntry& e = TextureTable[wheels];
      ASSERT_EQ(e.FrameCount, 3);
      EXPECT_EQ(TextureLongNames[TextureFrames[e.FirstFrame + 2]], UpperShort(frame));
      EXPECT_EQ(TextureTable[TextureFrames[e.FirstFrame + 2]].Width,
                TextureTable[TextureFrames[e.FirstFrame]].Width);  // its own picture, not the stand-in
      std::string log = DebugLog();
      EXPECT_NE(log.find("\r\n0:Base_DIR=" + Base_DIR + "\r\n0:Work_DIR=" + Work_DIR + "\r\n"), std::string::npos)
          << log;
      EXPECT_EQ(log.find("not found"), std::string::npos) << log;
      EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
      if (c.deep == 0) return;

      std::filesystem::remove(base + "vehicles/samplebus.msh2");
      LoadItFromTheList(f, "samplebus.vif");
      ASSERT_EQ(Boxes().size(), 1u);
      const std::string& text = Boxes()[0].second;
      EXPECT_EQ(text.rfind("The mesh file " + base + "vehicles/samplebus.msh2 was not found", 0), 0u) << text;
      const std::string reason = ": NoMesh.msh2 is shown in its place.";
      EXPECT_EQ(text.substr(text.size() - std::min(text.size(), reason.size())), reason) << text;
      log = DebugLog();
      EXPECT_NE(log.find(text + "\r\n"), std::string::npos) << log;
    });
    Boxes().clear();
  }
}

// A mesh file that cannot be read (here an archive entry shorter than its directory says) stops
// the load of that mesh with the file layer's input/output error, which the editor shows; its row
// shows nothing and the vehicle's other meshes load.
TEST_F(VadrelForm, AMeshThatCannotBeReadIsReportedAndItsRowShowsNothing) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  std::filesystem::remove(work_ + "samplebus.msh2");
  WriteFileBytes(base_ + "meshes.arc", "MESH");
  RunForm([&](MainForm& f) {
    const std::string entry = Work_DIR + "samplebus.msh2";
    ASSERT_TRUE(xOpenArchive(base_ + "meshes.arc", {{entry, 500, 0}}));
    f.CB_Filenames->setCurrentIndex(0);
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    xCloseArchive();
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Vadrel");
    EXPECT_EQ(Boxes()[0].second, "I/O error 5 (Input/output error): archive entry is short: " + UpperShort(entry));
    EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 0);
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 160);
    EXPECT_EQ(f.ScriptFileName, "samplebus.mas");
  });
}

// The 3D view after "Load it": the frame read back from the back buffer, also kept as a picture.
TEST_F(VadrelForm, LoadedVehicleShowsItsMeshesInThe3DView) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  RunForm([&](MainForm& f) {
    auto frame = [&f](int& w, int& h) {
      EXPECT_TRUE(platform::GlMakeCurrent(f.OGLW));
      f.DrawView3D();
      w = ViewportSize[0];
      h = ViewportSize[1];
      std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
      GraGL.glReadBuffer(glk::BACK);
      GraGL.glPixelStorei(glk::PACK_ALIGNMENT, 1);
      GraGL.glReadPixels(0, 0, w, h, glk::RGBA, glk::UNSIGNED_BYTE, px.data());
      return px;
    };
    // Body red: the bus's sides. Looking level along -z at the vehicle from 14 units.
    auto bodyPixels = [](const std::vector<uint8_t>& px) {
      int n = 0;
      for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 90 && px[i] > px[i + 1] + 50 && px[i] > px[i + 2] + 50;
      return n;
    };
    Players[1].Camera = {0.0f, 2.5f, 14.0f, 0.0f, 0.0f, 0.0f};
    int w = 0, h = 0;
    EXPECT_EQ(bodyPixels(frame(w, h)), 0);  // nothing loaded yet

    f.CB_Filenames->setCurrentIndex(0);
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    ASSERT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
    // As a plane it stands nowhere on the test track, so its rows show at their placements here.
    f.CB_Vehicletype->setCurrentIndex(2);
    Players[1].Camera = {0.0f, 2.5f, 14.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> px = frame(w, h);
    QImage shot(px.data(), w, h, QImage::Format_RGBA8888);
    EXPECT_TRUE(shot.mirrored().save(QString::fromStdString(logFolder_ + "vadrel-samplebus.png")));
    // The body, 10 wide and 3 high at 12 units, fills a good part of the middle of the picture.
    const int body = bodyPixels(px);
    EXPECT_GT(body, w * h / 25) << logFolder_ << "vadrel-samplebus.png";
    auto at = [&](int x, int y) {
      const size_t i = (static_cast<size_t>(y) * w + x) * 4;
      return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
    };
    // The grey bogies stand under the body.
    int wheels = 0;
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w; ++x) {
        const auto c = at(x, y);
        wheels += std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12 && c[0] > 15 && c[0] < 200;
      }
    EXPECT_GT(wheels, 200);
    // Unchecking the body's row takes it out of the picture.
    f.MeshRowBoxes[1]->setChecked(false);
    EXPECT_LT(bodyPixels(frame(w, h)), body / 10);
  });
}

TEST_F(VadrelForm, FileHeadIsTheEnglishName) {
  RunForm([&](MainForm& f) {
    f.CB_Language->setCurrentIndex(0);  // Deutsch
    QTest::keyClicks(f.E_Vehiclename, "Londoner Bus");
    f.CB_Language->setCurrentIndex(1);  // English
    f.CB_LanguageChange();
    QTest::keyClicks(f.E_Vehiclename, "London bus");
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "named.vif"));
    const std::string file = ReadFileBytes(work_ + "named.vif");
    EXPECT_EQ(file.substr(0, 41), std::string("\x0a") + "London bus" + std::string(30, '\0'));
    f.FillFileList();
    ASSERT_EQ(f.CB_Filenames->count(), 1);
    EXPECT_EQ(f.CB_Filenames->itemText(0), "London bus (named.vif)");
  });
}

// The sample bus holds 0 "Deutsch"/"Beispielbus" and 1 "English"/"Sample bus"; the language
// files here are English only. Each language shows and edits its own entry, and the head is the
// English entry, whatever position the languages have in the combo.
TEST_F(VadrelForm, NamesOfALanguageWithoutItsFileKeepTheirEntries) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  std::filesystem::remove(base_ + "ui/Deutsch.lgd");
  const std::string original = ReadFileBytes(work_ + "samplebus.vif");
  RunForm([&](MainForm& f) {
    ASSERT_EQ(f.CB_Language->count(), 1);
    ASSERT_EQ(f.CB_Language->itemText(0), "English");
    f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample bus (samplebus.vif)"));
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.E_Vehiclename->text(), "Sample bus");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadFileBytes(work_ + "samplebus.vif"), original);  // the head "Sample bus", both names

    f.E_Vehiclename->selectAll();
    QTest::keyClicks(f.E_Vehiclename, "City bus");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    const std::string file = ReadFileBytes(work_ + "samplebus.vif");
    EXPECT_EQ(file.substr(0, 41), std::string("\x08" "City bus") + std::string(32, '\0'));
    const TVehicleInfoBytes before = DecodedRecord(original), after = DecodedRecord(file);
    EXPECT_EQ(StrAt(after, 82), "English");
    EXPECT_EQ(StrAt(after, 82 + 41), "City bus");
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 82, before.begin()));  // "Deutsch"/"Beispielbus"
    EXPECT_TRUE(std::equal(after.begin() + 2 * 82, after.end(), before.begin() + 2 * 82));
  });
}

TEST_F(VadrelForm, AShowEventKeepsThePickedLanguageAndItsNameSoTheNextKeysChangeThatNameAlone) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  RunForm([&](MainForm& f) {
    editor_fields::ExpectAShowEventKeepsThePickedLanguage(Fields(f), "samplebus.vif", work_ + "samplebus.vif",
                                                          "Sample bus", SavedNames);
  });
}

TEST_F(VadrelForm, ANameForALanguageWithoutAFreeEntryIsRefusedAsItIsTypedWithANote) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;  // its script and meshes
  TVehicleInfo v = sample_vehicle::SampleBus();
  for (size_t i = 0; i < 19; ++i) v.Names[i] = {"Language" + std::to_string(i), "Name" + std::to_string(i)};
  v.Names[19] = {"Deutsch", "Kiste"};
  WriteVehicle(work_ + "crowded.vif", "Name0", v);
  RunForm([&](MainForm& f) {
    editor_fields::ExpectANameForALanguageWithoutAFreeEntryIsRefusedWithANote(Fields(f), "crowded.vif",
                                                                              work_ + "crowded.vif", SavedNames);
  });
}

// Values the controls cannot show: items outside the combos, floats whose text reads back as
// another float, flag bytes other than 0 and 1, and texts holding a tab or a line break. Loaded and
// saved untouched, the file keeps every byte; what the author changes is saved as changed, a typed number as typed (the largest float too).
TEST_F(VadrelForm, ValuesTheControlsCannotShowAreSavedBackAsLoaded) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::bit_cast<float>(0x7FC01234u);
  TVehicleInfo v = sample_vehicle::SampleBus();
  v.VehicleType = 9;
  v.EngineType = 7;
  v.SmokeType = 12;
  v.MotorSoundType = 9;
  v.GearCount = 17;
  v.Prerequisites[0] = 50;
  v.Prerequisites[2] = -3;
  v.MaxSpeed = inf;
  v.CostsPerKm = -inf;
  v.BoundTop = nan;
  v.BoundCorners[1].x = -0.0f;
  v.Points[2].z = std::bit_cast<float>(0xFF800001u);
  v.Meshes[1].Gier = -inf;
  v.SpecialValues[4].FloatValue = nan;
  v.LightCones[2][1] = inf;
  v.GearFrom[5] = -0.0f;
  v.AtEnd = 5;
  v.TrainHead = 200;
  v.LightActive[1] = 2;
  v.Meshes[0].Used = 3;
  v.SpecialValues[3].Flag = 7;
  v.SpecialValues[6].Flag = 255;
  v.Sounds[1] = "tab\tbreak\n.wav";  // what no edit takes, but a file may hold
  WriteVehicle(work_ + "odd.vif", "Sample bus", v);
  const std::string original = ReadFileBytes(work_ + "odd.vif");
  RunForm([&](MainForm& f) {
    f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample bus (odd.vif)"));
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    for (const QComboBox* c : {f.CB_Vehicletype, f.enginetype, f.CB_Smoketype, f.motorsoundt, f.gearcc, f.prequ[0],
                               f.prequ[2]})
      EXPECT_EQ(c->currentIndex(), -1) << c->objectName().toStdString();
    EXPECT_EQ(f.E_MaxSpeed->text(), "INF");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadFileBytes(work_ + "odd.vif"), original);

    // The author picks items and types numbers: those are saved, the rest stays as loaded.
    f.CB_Vehicletype->setCurrentIndex(1);
    f.gearcc->setCurrentIndex(3);
    f.E_CostsPerKM->setText("3.4028235e38");
    f.E_MaxSpeed->setText("-2.5");
    f.btop->setText("2.5");
    f.CB_Trainhead->setChecked(false);
    f.SGrid_SpecialVars->setCell(1, 7, "False");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    TVehicleInfo back{};
    ASSERT_TRUE(LoadVehicleFile(work_ + "odd.vif", back));
    EXPECT_EQ(back.VehicleType, 1);
    EXPECT_EQ(back.GearCount, 3);
    EXPECT_EQ(back.CostsPerKm, std::numeric_limits<float>::max());
    EXPECT_EQ(back.MaxSpeed, -2.5f);
    EXPECT_EQ(back.BoundTop, 2.5f);
    EXPECT_EQ(back.EngineType, 7);
    EXPECT_EQ(back.SmokeType, 12);
    EXPECT_EQ(back.MotorSoundType, 9);
    EXPECT_EQ(back.Prerequisites[0], 50);
    EXPECT_EQ(back.Prerequisites[2], -3);
    EXPECT_EQ(std::bit_cast<uint32_t>(back.Meshes[1].Gier), std::bit_cast<uint32_t>(-inf));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.SpecialValues[4].FloatValue), 0x7FC01234u);
    EXPECT_TRUE(std::signbit(back.BoundCorners[1].x));
    EXPECT_EQ(back.TrainHead, 0);
    EXPECT_EQ(back.SpecialValues[6].Flag, 0);
    EXPECT_EQ(back.AtEnd, 5);
    EXPECT_EQ(back.LightActive[1], 2);
    EXPECT_EQ(back.Meshes[0].Used, 3);
    EXPECT_EQ(back.SpecialValues[3].Flag, 7);
    EXPECT_EQ(back.Sounds[1].str(), "tab\tbreak\n.wav");
  });
}

TEST_F(VadrelForm, BadFilesAreRefusedAndTheWindowStaysAsItWas) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const std::string good = ReadFileBytes(work_ + "samplebus.vif");
  WriteFileBytes(work_ + "truncated.vif", good.substr(0, good.size() - 30));
  WriteFileBytes(work_ + "corrupt.vif", good.substr(0, 41) + std::string(good.size() - 41, '\xff'));
  WriteFileBytes(work_ + "short.vif", good.substr(0, 12));
  WriteFileBytes(work_ + "empty.vif", "");
  WriteFileBytes(work_ + "long.vif", good + std::string(kVehicleStreamLimit, '\0'));
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "samplebus.vif"));
    for (const char* name : {"truncated.vif", "corrupt.vif", "short.vif", "empty.vif", "long.vif", "missing.vif"}) {
      SCOPED_TRACE(name);
      Boxes().clear();
      f.E_Weight->setText("31");
      f.SGrid_Meshes->setCell(2, 1, "9.5");
      EXPECT_FALSE(f.LoadVehicleInfo(work_ + name));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].second.rfind("Loading failed: ", 0), 0u) << Boxes()[0].second;
      EXPECT_NE(Boxes()[0].second.find(work_ + name), std::string::npos) << Boxes()[0].second;
      EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");  // the vehicle still shown
      EXPECT_EQ(f.E_Weight->text(), "31");
      EXPECT_EQ(f.SGrid_Meshes->cell(2, 1), "9.5");
      EXPECT_EQ(f.SaveFileName, work_ + "samplebus.vif");
    }
  });
}

TEST_F(VadrelForm, ARefusedOpenKeepsTheCaptionAndTheSaveTargetOnTheVehicleShown) {
  editor_files::ExpectARefusedOpenKeepsTheCaptionAndTheSaveTarget(
      VehicleFiles(work_, [this](const std::function<void(MainForm&)>& body) { RunForm(body); }));
}

// A named pipe with a vehicle's or a script's name: opened, it would wait for a writer for ever.
// The start-up leaves it out of the list, "Open file" and the script page's "Load" refuse it at once.
TEST_F(VadrelForm, ANamedPipeIsLeftOutOfTheListAndRefusedByOpenFileAndLoad) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  ASSERT_EQ(mkfifo((work_ + "pipe.vif").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((work_ + "pipe.mas").c_str(), 0600), 0);
  RunForm([&](MainForm& f) {
    ASSERT_EQ(f.CB_Filenames->count(), 1);
    EXPECT_EQ(f.CB_Filenames->itemText(0).toStdString(), "Sample bus (samplebus.vif)");
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "samplebus.vif"));
    const std::vector<std::string> lines = f.ScriptLines();
    const std::string code = f.CodeStream, script = f.ScriptFileName, target = f.SaveFileName;
    const struct {
      QPushButton* button;
      std::string file, says;
    } cases[] = {
        {f.Bn_Load, work_ + "pipe.vif",
         "Loading failed: Cannot open the vehicle file " + work_ + "pipe.vif (not a regular file)"},
        {f.Bn_LoadScript, work_ + "pipe.mas", work_ + "pipe.mas is not a regular file"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      Boxes().clear();
      editor_test::ClickWithDialogAnswer(c.button, c.file);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].second, c.says);
      EXPECT_EQ(f.ScriptLines(), lines);
      EXPECT_EQ(f.CodeStream, code);
      EXPECT_EQ(f.ScriptFileName, script);
      EXPECT_EQ(f.SaveFileName, target);
    }
  });
  EXPECT_NE(DebugLog().find("Left out of the vehicle list: Cannot open the vehicle file " + work_ +
                            "pipe.vif (not a regular file)"),
            std::string::npos)
      << DebugLog();
}

TEST_F(VadrelForm, FailingSaveLeavesTheOldFileByteForByte) {
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "keep.vif"));
    const std::string before = ReadFileBytes(work_ + "keep.vif");
    // Silhouette values whose bytes take every value from 0 to 255: such a record cannot be packed.
    for (int i = 0; i < 128; ++i) {
      const uint32_t bits = static_cast<uint32_t>(2 * i) | static_cast<uint32_t>(2 * i + 1) << 8 | 0x41200000u;
      float value;
      std::memcpy(&value, &bits, 4);
      f.lightcoords->setCell(1 + i % 3, 1 + i / 3, QString::fromStdString(vadrel::FloatToControlText(value)));
    }
    Boxes().clear();
    const std::vector<std::string> entries = testing_support::FolderEntries(work_);
    EXPECT_FALSE(f.SaveVehicleInfo(work_ + "keep.vif"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second.rfind("Saving failed", 0), 0u) << Boxes()[0].second;
    EXPECT_NE(Boxes()[0].second.find(work_ + "keep.vif"), std::string::npos) << Boxes()[0].second;
    EXPECT_EQ(ReadFileBytes(work_ + "keep.vif"), before);
    EXPECT_EQ(testing_support::FolderEntries(work_), entries);  // no temporary file
    // A target that cannot be replaced (a folder stands there) fails the same way.
    std::filesystem::create_directory(work_ + "folder.vif");
    f.lightcoords->setCell(1, 1, "0.0");
    Boxes().clear();
    EXPECT_FALSE(f.SaveVehicleInfo(work_ + "folder.vif"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].second.find(work_ + "folder.vif"), std::string::npos) << Boxes()[0].second;
    EXPECT_TRUE(std::filesystem::is_directory(work_ + "folder.vif"));
  });
}

TEST_F(VadrelForm, VehicleWithoutAUsableScriptFileLoadsAnEmptyScriptAndItsMeshes) {
  // The "no script" name and an empty one are only logged; a missing or damaged file is also
  // shown in a box that names it.
  const struct {
    const char* script;
    bool warns;
    bool box;
    const char* name;
  } cases[] = {{"none.mas", true, false, "none.mas"},
               {"missing.mas", true, true, "missing.mas"},
               {"damaged.mas", true, true, "damaged.mas"},
               {"", false, false, "NONE.MAS"}};
  testing_support::WriteFileBytes(work_ + "damaged.mas", std::string("\x40\0\0\0abc", 7));
  for (const auto& c : cases) {
    TVehicleInfo v{};
    v.Version = 2560;
    v.ScriptFile = c.script;
    v.Meshes[0].FileName = "samplebus.msh2";
    v.Meshes[0].Used = 1;
    WriteVehicle(work_ + "s_" + c.name + ".vif", "s", v);
  }
  RunForm([&](MainForm& f) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Boxes().clear();
      f.srcmemo->setPlainText("old script");
      f.CodeStream = "old code";
      (*f.PreviewMeshes)[1].VertexCount = 0;
      const size_t logBefore = DebugLog().size();
      ASSERT_TRUE(f.LoadVehicleInfo(work_ + "s_" + c.name + ".vif"));
      if (c.box) {
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].first, "Vadrel");
        EXPECT_NE(Boxes()[0].second.find(work_ + c.script), std::string::npos) << Boxes()[0].second;
        EXPECT_NE(Boxes()[0].second.find("The vehicle is loaded with an empty script."), std::string::npos)
            << Boxes()[0].second;
      } else {
        EXPECT_TRUE(Boxes().empty());
      }
      EXPECT_EQ(f.srcmemo->toPlainText(), "");
      EXPECT_EQ(f.CodeStream, "");
      EXPECT_EQ(f.ScriptFileName, c.name);
      EXPECT_TRUE(f.ScriptSaved);
      EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 24);
      const std::string added = DebugLog().substr(logBefore);
      EXPECT_EQ(added.find(c.script) != std::string::npos && !std::string(c.script).empty(), c.warns) << added;
    }
  });
}

TEST_F(VadrelForm, MeshRowsSaveTheirFileNamesWithoutQuotes) {
  RunForm([&](MainForm& f) {
    f.SGrid_Meshes->setCell(1, 1, "NONE");
    f.MeshRowBoxes[1]->setChecked(true);
    f.SGrid_Meshes->setCell(1, 2, "'bus.msh2'");
    f.SGrid_Meshes->setCell(2, 2, "4.5");
    f.MeshRowBoxes[2]->setChecked(false);
    f.SGrid_Meshes->setCell(1, 3, "'a.msh2'");
    f.MeshRowBoxes[3]->setChecked(true);
    f.SGrid_Meshes->setCell(1, 4, "typed.msh2");
    f.MeshRowBoxes[4]->setChecked(true);
    // "***" keeps the record in memory: no file, no script question.
    f.ScriptSaved = false;
    std::memset(&TestVehicleInfo, 0, sizeof(TestVehicleInfo));
    ASSERT_TRUE(f.SaveVehicleInfo("***"));
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0");  // no file named
    EXPECT_FALSE(std::filesystem::exists(platform::CurrentDir() + "/***"));
    EXPECT_EQ(TestVehicleInfo.Version, 2560u);
    EXPECT_EQ(TestVehicleInfo.Meshes[0].FileName.str(), "NONE");
    EXPECT_EQ(TestVehicleInfo.Meshes[0].Used, 1);
    EXPECT_EQ(TestVehicleInfo.Meshes[1].FileName.str(), "NONE");
    EXPECT_EQ(TestVehicleInfo.Meshes[1].X, 4.5f);
    EXPECT_EQ(TestVehicleInfo.Meshes[1].Used, 0);
    EXPECT_EQ(TestVehicleInfo.Meshes[2].FileName.str(), "a.msh2");
    EXPECT_EQ(TestVehicleInfo.Meshes[3].FileName.str(), "typed.msh2");
  });
}

TEST_F(VadrelForm, FileButtonsUseTheirDialogs) {
  std::vector<vadrel_test::SeenDialog> seen;
  QString answer;
  AnswerDialogs(seen, [&answer] { return answer; });
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  RunForm([&](MainForm& f) {
    // "Save file as": the chosen file is written and "Save file" writes it again.
    answer = QString::fromStdString(work_ + "chosen.vif");
    f.E_Weight->setText("100");
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "DLG_SaveVIF");
    EXPECT_EQ(seen[0].title, "Save vehicle-info");
    EXPECT_EQ(seen[0].filters, QStringList{"Vehicle-info-file (*.vif)"});
    EXPECT_EQ(seen[0].mode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen[0].defaultSuffix, "vif");
    EXPECT_TRUE(f.Bn_Save->isEnabled());
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - chosen.vif");
    f.E_Weight->setText("200");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    TVehicleInfo back{};
    ASSERT_TRUE(LoadVehicleFile(work_ + "chosen.vif", back));
    EXPECT_EQ(back.Weight, 200);

    // "Open file" loads the chosen file and makes it the file of "Save file".
    answer = QString::fromStdString(work_ + "samplebus.vif");
    QTest::mouseClick(f.Bn_Load, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, "DLG_LoadVIF");
    EXPECT_EQ(seen[1].title, "Load vehicle-info");
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
    EXPECT_EQ(f.SaveFileName, work_ + "samplebus.vif");
    // "Save file as" starts at the remembered file.
    answer.clear();
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].preset, work_ + "samplebus.vif");
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");  // cancelled: nothing saved
  });
}

TEST_F(VadrelForm, DialogsOpenInTheWorkFolderAndAScriptSavedThroughThemIsFoundAgain) {
  std::vector<vadrel_test::SeenDialog> seen;
  std::vector<QString> answers;
  AnswerDialogs(seen, [&answers] {
    if (answers.empty()) return QString();
    const QString next = answers.front();
    answers.erase(answers.begin());
    return next;
  });
  const std::string elsewhere = testing_support::MakeTempFolder("elsewhere");
  const std::vector<std::string> script = {"definevar frame;", "begin", "end;"};
  RunForm([&](MainForm& f) {
    // A save under "***" names no folder; the current folder is somewhere else again.
    answers = {QString("***")};
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(f.SaveFileName, "");  // no file written, no target
    ASSERT_TRUE(platform::SetCurrentDir(elsewhere));
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);  // cancelled from here on
    QTest::mouseClick(f.Bn_Load, Qt::LeftButton);
    QTest::mouseClick(f.Bn_SaveScript, Qt::LeftButton);
    QTest::mouseClick(f.Bn_LoadScript, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& d : seen) EXPECT_EQ(d.directory + "/", work_) << d.name;
    EXPECT_EQ(seen[1].preset + "/", work_);  // "***" is no file name to offer: only the folder
    EXPECT_TRUE(Boxes().empty());

    // A script saved outside the work folder would be lost from the vehicle: refused.
    f.SetScriptLines(script);
    ASSERT_FALSE(f.ScriptSaved);
    answers = {QString::fromStdString(elsewhere + "anim.mas")};
    QTest::mouseClick(f.Bn_SaveScript, Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Vadrel");
    EXPECT_NE(Boxes()[0].second.find("work folder " + work_), std::string::npos) << Boxes()[0].second;
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "anim.mas"));
    EXPECT_FALSE(f.ScriptSaved);
    Boxes().clear();

    // Saving the vehicle asks for the script first; saved where the dialog opens, the vehicle
    // finds it when it is loaded again.
    answers = {QString::fromStdString(work_ + "anim.vif"), QString::fromStdString(work_ + "anim.mas")};
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(work_ + "anim.mas"));
    ASSERT_TRUE(std::filesystem::exists(work_ + "anim.vif"));
    EXPECT_TRUE(f.ScriptSaved);
    f.SetScriptLines({"begin end;"});
    f.ScriptSaved = true;
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "anim.vif"));
    EXPECT_EQ(f.ScriptLines(), script);
    EXPECT_EQ(f.ScriptFileName, "anim.mas");
    EXPECT_TRUE(Boxes().empty());

    // A script loaded from outside the work folder is not where the vehicle looks: unsaved.
    std::filesystem::copy_file(work_ + "anim.mas", elsewhere + "other.mas");
    answers = {QString::fromStdString(elsewhere + "other.mas")};
    QTest::mouseClick(f.Bn_LoadScript, Qt::LeftButton);
    EXPECT_EQ(f.ScriptLines(), script);
    EXPECT_FALSE(f.ScriptSaved);
  });
}


class VehicleNames : public VadrelForm {
 protected:
  void SetUp() override {
    VadrelForm::SetUp();
    AnswerDialogs(seen_, [this] {
      if (answers_.empty()) return QString();
      const QString next = answers_.front();
      answers_.erase(answers_.begin());
      return next;
    });
  }
  void Answer(std::initializer_list<std::string> paths) {
    answers_.clear();
    for (const std::string& p : paths) answers_.push_back(QString::fromStdString(p));
  }
  editor_files::TEditorFiles<MainForm> Files() {
    return VehicleFiles(work_, [this](const std::function<void(MainForm&)>& body) { RunForm(body); });
  }
  std::vector<vadrel_test::SeenDialog> seen_;
  std::vector<QString> answers_;
};

// A script and a mesh whose names hold letters beyond ASCII are looked for under the names the
// disk gave them, and under the record's bytes where a copy from a Windows-1252 system keeps those;
// documents named in other scripts are files of their own.
TEST_F(VehicleNames, LettersBeyondAsciiNameTheFilesTheAuthorChose) {
  std::filesystem::copy_file(work_ + "cube.msh2", work_ + "würfel.msh2");
  const std::vector<std::string> script = {"definevar frame;", "begin", "end;"};
  RunForm([&](MainForm& f) {
    f.SGrid_Meshes->setCell(1, 1, QString::fromUtf8("'würfel.msh2'"));  // as the picker puts it
    f.MeshRowBoxes[1]->setChecked(true);
    f.SetScriptLines(script);
    Answer({work_ + "zug-ä.mas"});
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "zug.vif"));
    EXPECT_EQ(f.ScriptFileName, "zug-\xE4.mas");  // the record's spelling
    ASSERT_TRUE(std::filesystem::exists(work_ + "zug-ä.mas"));
    // The script and the mesh as saved, then renamed to the record's bytes.
    using TFileNames = std::pair<std::string, std::string>;
    TFileNames held = {"zug-ä.mas", "würfel.msh2"};
    for (const TFileNames& names : {held, TFileNames{"zug-\xE4.mas", "w\xFCrfel.msh2"}}) {
      SCOPED_TRACE(names.first);
      std::filesystem::rename(work_ + held.first, work_ + names.first);
      std::filesystem::rename(work_ + held.second, work_ + names.second);
      held = names;
      f.SetScriptLines({"begin end;"});
      f.ScriptSaved = true;
      (*f.PreviewMeshes)[1].VertexCount = 0;
      ASSERT_TRUE(f.LoadVehicleInfo(work_ + "zug.vif"));
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(f.ScriptLines(), script);
      EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 24);  // the cube, not the stand-in
    }
    EXPECT_EQ(DebugLog().find("NOT EXISTS"), std::string::npos);

    // Two documents whose names the code page cannot spell.
    Answer({work_ + "дом.vif"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    f.E_Price->setText("777");
    Answer({work_ + "кот.vif"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Corvane Vadrel v10.0 - кот.vif"));
    ASSERT_TRUE(std::filesystem::exists(work_ + "дом.vif"));
    EXPECT_NE(ReadFileBytes(work_ + "дом.vif"), ReadFileBytes(work_ + "кот.vif"));
    EXPECT_TRUE(Boxes().empty());
  });
}

TEST_F(VehicleNames, NamesFromTheDiskShowAsTheDiskSpellsThem) {
  editor_files::ExpectNamesFromTheDiskShowAsTheDiskSpellsThem(Files());
}

TEST_F(VehicleNames, ANameChosenBackAsItShowsIsTheFileItShowsFor) {
  editor_files::ExpectANameChosenBackAsItShowsIsTheFileItShowsFor(Files());
}

TEST_F(VehicleNames, AScriptChosenBackAsItShowsIsTheFileItShowsFor) {
  editor_files::ExpectAScriptChosenBackAsItShowsIsTheFileItShowsFor(Files());
}

TEST_F(VehicleNames, AFolderShownInPlaceOfTheWorkFolderKeepsItsOwnFiles) {
  base_ = editor_files::MoveBaseToANameNotUtf8(base_, "vadrel.ini");
  work_ = base_ + "vehicles/";
  editor_files::ExpectAFolderShownInPlaceOfTheWorkFolderKeepsItsOwnFiles(Files(), base_);
}

TEST_F(VehicleNames, ANameTypedAsTheFieldShowsItIsTheFileTheRecordNames) {
  editor_files::ExpectANameTypedAsTheFieldShowsItIsTheFileTheRecordNames(Files(), base_);
}

TEST_F(VehicleNames, APickedNameWithAnUnassignedByteIsSavedAsTheFileItNames) {
  editor_files::ExpectAPickedNameWithAnUnassignedByteIsSavedAsTheFileItNames(Files(), base_);
}

TEST_F(VehicleNames, ANameHoldingANulIsRefused) {
  editor_files::ExpectANameHoldingANulIsRefused(Files());
}

TEST_F(VehicleNames, TheScriptDialogsOfferTheScriptTheLoadFound) {
  editor_files::ExpectTheScriptDialogsOfferTheScriptTheLoadFound(Files());
}

TEST_F(VehicleNames, AShownReplacementCharacterIsNoLetterOfANewName) {
  editor_files::ExpectAShownReplacementCharacterIsNoLetterOfANewName(Files());
}

TEST_F(VehicleNames, ARemovedWorkFolderIsSaidBeforeASaveGoesElsewhere) {
  editor_files::ExpectARemovedWorkFolderIsSaidBeforeASaveGoesElsewhere(Files(), base_);
}

TEST_F(VehicleNames, ALanguageNamedBeyondAsciiFindsItsEntries) {
  editor_files::ExpectALanguageNamedBeyondAsciiFindsItsEntries(Files(), base_);
}

// The script dialog takes only a name the vehicle can record, look for and tell from no script.
TEST_F(VehicleNames, ScriptNamesTheVehicleCannotFindAgainAreRefusedAtTheirSave) {
  struct Case {
    std::string name;
    const char* refusal;  // nullptr: saved
  };
  const std::string forty = std::string(36, 'l') + ".mas";
  const Case cases[] = {
      {forty, nullptr},
      {"l" + forty, "has 41 characters, and the file keeps 40."},
      {"none.mas", "its name NONE.MAS stands for no script: the vehicle would load without it."},
      {"NONE.MAS", "its name NONE.MAS stands for no script"},
      {"дом.mas", "holds characters that the file cannot keep"},
      {"line\nbreak.mas", "holds a line break, which the field cannot show"},
  };
  const std::vector<std::string> script = {"definevar frame;", "begin", "end;"};
  RunForm([&](MainForm& f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Boxes().clear();
      f.SetScriptLines(script);
      f.ScriptFileName = "before.mas";
      Answer({work_ + c.name});
      QTest::mouseClick(f.Bn_SaveScript, Qt::LeftButton);
      if (!c.refusal) {
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(f.ScriptSaved);
        // The vehicle finds it again.
        ASSERT_TRUE(f.SaveVehicleInfo(work_ + "named.vif"));
        f.SetScriptLines({});
        ASSERT_TRUE(f.LoadVehicleInfo(work_ + "named.vif"));
        EXPECT_EQ(f.ScriptFileName, c.name);
        EXPECT_EQ(f.ScriptLines(), script);
        EXPECT_TRUE(Boxes().empty());
        continue;
      }
      EXPECT_FALSE(std::filesystem::exists(work_ + c.name));
      EXPECT_FALSE(f.ScriptSaved);
      EXPECT_EQ(f.ScriptFileName, "before.mas");
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].second.rfind("The script was not saved: ", 0), 0u) << Boxes()[0].second;
      EXPECT_NE(Boxes()[0].second.find(c.refusal), std::string::npos) << Boxes()[0].second;
    }
  });
}

// A script loaded through the dialog is named in the record's spelling; one whose name the code page
// cannot spell leaves the name the vehicle had and counts as unsaved, so the vehicle's save asks
// for a name it can keep first.
TEST_F(VehicleNames, AScriptLoadedBeyondAsciiIsNamedInTheRecordsSpellingOrLeftUnsaved) {
  const std::vector<std::string> script = {"definevar frame;", "begin", "end;"};
  RunForm([&](MainForm& f) {
    f.SetScriptLines(script);
    Answer({work_ + "source.mas"});
    QTest::mouseClick(f.Bn_SaveScript, Qt::LeftButton);
    ASSERT_TRUE(f.ScriptSaved);
    struct Case {
      std::string file;       // as the disk spells it
      std::string recorded;   // the script's name afterwards
      bool saved;
    };
    const Case cases[] = {
        {"skript-\xE2\x82\xAC.mas", "skript-\x80.mas", true},
        {record_names::kUnspellable + ".mas", "before.mas", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      std::filesystem::copy_file(work_ + "source.mas", work_ + c.file);
      f.ScriptFileName = "before.mas";
      f.SetScriptLines({});
      f.ScriptSaved = true;
      Answer({work_ + c.file});
      QTest::mouseClick(f.Bn_LoadScript, Qt::LeftButton);
      EXPECT_EQ(f.ScriptLines(), script);
      EXPECT_EQ(f.ScriptFileName, c.recorded);
      EXPECT_EQ(f.ScriptSaved, c.saved);
    }
    seen_.clear();
    Answer({});  // the script's save is cancelled: the vehicle is not saved either
    Boxes().clear();
    EXPECT_FALSE(f.SaveVehicleInfo(work_ + "unsaved.vif"));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(work_ + "unsaved.vif"));
  });
}

TEST_F(VehicleNames, SaveAsANameDifferingOnlyInLetterCaseAsksBeforeItReplacesTheFile) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const std::string sample = ReadFileBytes(work_ + "samplebus.vif");
  RunForm([&](MainForm& f) {
    f.E_Price->setText("4711");
    {
      editor_test::AnsweredQuestions no(false);
      Answer({work_ + "SampleBus.vif"});
      QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
      ASSERT_EQ(no.Asked, std::vector<std::string>{"samplebus.vif already exists.\nDo you want to replace it?"});
      EXPECT_EQ(ReadFileBytes(work_ + "samplebus.vif"), sample);
      EXPECT_EQ(f.SaveFileName, "");
      EXPECT_FALSE(f.Bn_Save->isEnabled());
      EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0");
    }
    editor_test::AnsweredQuestions yes(true);
    Answer({work_ + "SampleBus.vif"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(yes.Asked.size(), 1u);
    EXPECT_NE(ReadFileBytes(work_ + "samplebus.vif"), sample);
    EXPECT_EQ(f.SaveFileName, work_ + "samplebus.vif");
    EXPECT_EQ(f.windowTitle(), "Corvane Vadrel v10.0 - samplebus.vif");
    // The exact name is the dialog's own question.
    Answer({work_ + "samplebus.vif"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(yes.Asked.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(work_ + "SampleBus.vif"));
    EXPECT_TRUE(Boxes().empty());
  });
}

// A name typed for each language goes into that language's entry alone, and is found again at the
// next start after the save, also where the files there spell the languages otherwise: the other
// of two files that come to one entry (one name in UTF-8 and in Windows-1252 bytes; two names alike
// in their first 40 characters) loads in its place and finds the same entry. Names differing only
// in letter case are two languages with an entry each.
TEST_F(VehicleNames, NamesTypedForEachLanguageAreFoundAgainAfterASaveAndANewStart) {
  namespace fs = std::filesystem;
  const std::string m40(40, 'M'), utf8 = "Fran\xC3\xA7" "ais", win = "Fran\xE7" "ais";
  for (const std::string& name : {std::string("english"), utf8, win, m40 + "1", m40 + "2"})
    WriteFileBytes(base_ + "ui/" + name + ".lgd", "HELLO\r\n" + name + "\r\n@@\r\n^^\r\n");
  const QString french = QString::fromUtf8(utf8.c_str()), longName = QString::fromStdString(m40 + "1");
  const std::vector<std::pair<QString, QString>> typed = {
      {"Deutsch", "Reisebus"}, {"English", "Coach"}, {"english", "small coach"}, {french, "Autocar"}, {longName, "Omnibus"}};
  const auto items = [](const MainForm& f) {
    QStringList list;
    for (int i = 0; i < f.CB_Language->count(); ++i) list << f.CB_Language->itemText(i);
    return list;
  };
  RunForm([&](MainForm& f) {
    ASSERT_EQ(items(f), (QStringList{"Deutsch", "English", "english", french, longName}));
    for (const auto& [language, name] : typed) {
      editor_test::PickWithTheMouse(f.CB_Language, language);
      f.E_Vehiclename->selectAll();
      QTest::keyClicks(f.E_Vehiclename, name);
    }
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "names.vif"));
  });
  // The next start finds the other file of each pair.
  FreeLanguages();
  for (const std::string& name : {utf8, m40 + "1"}) fs::remove(base_ + "ui/" + name + ".lgd");
  const QString otherLong = QString::fromStdString(m40 + "2");
  RunForm([&](MainForm& f) {
    ASSERT_EQ(items(f), (QStringList{"Deutsch", "English", "english", french, otherLong}));
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "names.vif"));
    for (const auto& [language, name] : typed) {
      SCOPED_TRACE(language.toStdString());
      editor_test::PickWithTheMouse(f.CB_Language, language == longName ? otherLong : language);
      EXPECT_EQ(f.E_Vehiclename->text(), name);
    }
    // One entry for each language, keyed as the record keeps it.
    std::map<std::string, std::string> entries;
    for (const auto& entry : f.LanguageNames)
      if (!entry.Language.empty()) entries[entry.Language.str()] = entry.Name.str();
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"Deutsch", "Reisebus"},
                                                           {"English", "Coach"},
                                                           {"english", "small coach"},
                                                           {win, "Autocar"},
                                                           {m40, "Omnibus"}}));
    EXPECT_TRUE(Boxes().empty());
  });
}

// The script saved before the vehicle under a name differing only in letter case asks too; a Yes
// writes the existing file, and the vehicle names it as the disk spells it.
TEST_F(VehicleNames, AScriptSavedUnderANameDifferingOnlyInLetterCaseReplacesTheFileAfterAYes) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const std::string script = ReadFileBytes(work_ + "samplebus.mas");
  const std::vector<std::string> typed = {"definevar frame;", "begin", "end;"};
  RunForm([&](MainForm& f) {
    f.SetScriptLines(typed);
    editor_test::AnsweredQuestions yes(true);
    Answer({work_ + "bus.vif", work_ + "SampleBus.mas"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(yes.Asked, std::vector<std::string>{"samplebus.mas already exists.\nDo you want to replace it?"});
    EXPECT_EQ(f.ScriptFileName, "samplebus.mas");
    EXPECT_NE(ReadFileBytes(work_ + "samplebus.mas"), script);
    EXPECT_FALSE(std::filesystem::exists(work_ + "SampleBus.mas"));
    f.SetScriptLines({"begin end;"});
    f.ScriptSaved = true;
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "bus.vif"));
    EXPECT_EQ(f.ScriptLines(), typed);
    EXPECT_TRUE(Boxes().empty());
  });
}

TEST_F(VehicleNames, SavesThatWriteNothingSaySoAndKeepTheCaptionAndTheTarget) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const std::string sample = ReadFileBytes(work_ + "samplebus.vif");
  const std::string caption = "Corvane Vadrel v10.0 - samplebus.vif";
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "samplebus.vif"));
    ASSERT_EQ(f.windowTitle().toStdString(), caption);
    // A preview save under "***" leaves "Save file" aimed at the loaded file, which it then writes.
    f.E_Price->setText("4711");
    Answer({"***"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle().toStdString(), caption);
    EXPECT_EQ(f.SaveFileName, work_ + "samplebus.vif");
    f.Bn_SaveClick();
    const std::string saved = ReadFileBytes(work_ + "samplebus.vif");
    EXPECT_NE(saved, sample);
    EXPECT_TRUE(Boxes().empty());

    // An edited script whose save ends without a file: the vehicle is not written, and the box says so.
    struct Case {
      const char* what;
      std::vector<std::string> script;
      std::string answer;  // the script dialog's; empty: cancelled
      std::string box;
    };
    const Case cases[] = {
        {"does not compile", {"begin nobody; end;"}, work_ + "bad.mas",
         "Unknown function \"NOBODY\"!\nThe script and the vehicle were not saved."},
        {"dialog cancelled", {"begin end;"}, "", "The script and the vehicle were not saved: the script's file was not chosen."},
        {"outside the work folder", {"begin end;"}, base_ + "bad.mas",
         "The script and the vehicle were not saved: save it in the work folder " + work_},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Boxes().clear();
      f.SetScriptLines(c.script);
      f.E_Price->setText("99");
      answers_.clear();
      if (!c.answer.empty()) Answer({c.answer});
      f.Bn_SaveClick();
      EXPECT_EQ(ReadFileBytes(work_ + "samplebus.vif"), saved);
      EXPECT_FALSE(std::filesystem::exists(c.answer));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].second.rfind(c.box, 0), 0u) << Boxes()[0].second;
      EXPECT_EQ(f.windowTitle().toStdString(), caption);
    }
  });
}

// Every save that replaces a file, onto a read-only one or into a read-only folder: refused with a
// box that names the file (or the folder) as read-only, the file as it was (inode, time, bytes),
// nothing new in the folder, and the work still in the window, unsaved. Run as root too, as the CI
// runs: the permission bits count, not what root may do.
TEST_F(VehicleNames, SavesOntoAReadOnlyFileOrIntoAReadOnlyFolderWriteNothingAndKeepTheWork) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  editor_files::ExpectSavesOntoAReadOnlyFileOrIntoAReadOnlyFolderWriteNothingAndKeepTheWork(
      Files(), "samplebus.vif", "samplebus.mas", {});
}

// "Save file as", "Save file" and the script page's "Save" onto a name that is, or links to, a pipe,
// a socket, a folder or a device, in the work folder or outside it: refused with a box naming the
// file, nothing written, the node as it was, and the work still unsaved in the window. A vehicle
// save whose script would go to such a name writes neither file.
TEST_F(VehicleNames, SavesOntoWhatIsNoRegularFileWriteNothingAndKeepTheWork) {
  using testing_support::OtherThanFiles;
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  const OtherThanFiles documents(work_, ".vif");
  const OtherThanFiles scripts(work_, ".mas");
  const std::string sample = ReadFileBytes(work_ + "samplebus.vif");
  const std::vector<std::string> typed = {"definevar frame;", "begin", "end;"};
  const auto refused = [](const std::string& path) {
    return "Saving failed: " + path + " is not a regular file. The file " + path + " was left as it was.";
  };
  using Boxed = std::vector<std::pair<std::string, std::string>>;
  RunForm([&](MainForm& f) {
    f.CB_Filenames->setCurrentIndex(f.CB_Filenames->findText("Sample bus (samplebus.vif)"));
    QTest::mouseClick(f.Bn_LoadIt, Qt::LeftButton);  // "Save file" writes the file loaded from the list
    ASSERT_EQ(f.SaveFileName, work_ + "samplebus.vif");
    const QString caption = f.windowTitle();
    f.E_Price->setText("4711");
    f.SetScriptLines(typed);
    const std::vector<std::string> entries = testing_support::FolderEntries(work_);
    f.ScriptSaved = true;  // the documents first, with a script that needs no save
    for (const auto& n : documents.Nodes()) {
      SCOPED_TRACE(n.What);
      const std::string path = work_ + n.Name;
      const std::string before = OtherThanFiles::State(path);
      Answer({path});
      QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
      EXPECT_EQ(f.SaveFileName, work_ + "samplebus.vif");
      f.SaveFileName = path;  // "Save file" aimed at it
      QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
      f.SaveFileName = work_ + "samplebus.vif";
      EXPECT_EQ(Boxes(), (Boxed{{"Vadrel", refused(path)}, {"Vadrel", refused(path)}}));
      Boxes().clear();
      EXPECT_EQ(OtherThanFiles::State(path), before);
      EXPECT_EQ(f.windowTitle(), caption);
      EXPECT_EQ(f.E_Price->text(), "4711");
    }
    f.ScriptSaved = false;
    for (const auto& n : scripts.Nodes()) {
      SCOPED_TRACE(n.What);
      const std::string path = work_ + n.Name;
      const std::string before = OtherThanFiles::State(path);
      Answer({path});
      QTest::mouseClick(f.Bn_SaveScript, Qt::LeftButton);
      EXPECT_EQ(Boxes(), (Boxed{{"Vadrel", refused(path)}}));
      Boxes().clear();
      EXPECT_EQ(OtherThanFiles::State(path), before);
      EXPECT_FALSE(f.ScriptSaved);
      EXPECT_EQ(f.ScriptLines(), typed);
    }
    Answer({work_ + "both.vif", work_ + "topipe.mas"});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(Boxes(),
              (Boxed{{"Vadrel", refused(work_ + "topipe.mas") + "\nThe script and the vehicle were not saved."}}));
    EXPECT_FALSE(f.ScriptSaved);
    EXPECT_EQ(f.SaveFileName, work_ + "samplebus.vif");
    EXPECT_EQ(testing_support::FolderEntries(work_), entries);
  });
  EXPECT_EQ(ReadFileBytes(work_ + "samplebus.vif"), sample);
}

}  // namespace

}  // namespace test_apps_vadrel_vehiclefile_test
