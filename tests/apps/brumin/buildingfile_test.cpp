// Building files through the real window: the sample house loads and saves to the same bytes, every
// control comes back from a saved file, the ways, mesh rows and empty choices are stored as the
// file wants them, and bad files are refused without changing a control.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "apps/brumin/mainform.h"
#include "apps/brumin/textures.h"
#include "engine/base/worldstate.h"
#include "engine/files/buildingfile.h"
#include "engine/files/rle.h"
#include "script/scriptfile.h"
#include "script/sdatabase.h"
#include "tests/apps/brumin/form_fixture.h"
#include "tests/support/editor_fields.h"
#include "tests/support/editor_files.h"
#include "tests/support/editor_form.h"
#include "tests/support/record_names.h"
#include "tools/sample_building.h"
#include "tools/sample_mesh.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_buildingfile_test {

using brumin_test::Boxes;
using brumin_test::BruminForm;

namespace {

// The state of every control that holds a part of the document, and the name table.
std::vector<std::string> Snapshot(brumin::MainForm& f) {
  std::vector<std::string> s;
  auto add = [&](const QObject* o, const QString& v) { s.push_back(o->objectName().toStdString() + "=" + v.toStdString()); };
  for (const QComboBox* c : f.findChildren<QComboBox*>()) {
    if (c == f.CB_Filenames || c == f.CB_Language) continue;
    add(c, QString::number(c->currentIndex()) + ":" + c->currentText());
  }
  for (const QSpinBox* sp : f.findChildren<QSpinBox*>()) add(sp, QString::number(sp->value()));
  for (const QCheckBox* b : f.findChildren<QCheckBox*>())
    if (b != f.CB_ShowNodes) add(b, b->isChecked() ? "1" : "0");
  for (const QLineEdit* e : f.findChildren<QLineEdit*>())
    if (!qobject_cast<QComboBox*>(e->parent()) && !qobject_cast<QSpinBox*>(e->parent())) add(e, e->text());
  for (const platform::StringGrid* g : {f.SGrid_Points, f.SGrid_Ways, f.SGrid_Nodes, f.SGrid_Meshes})
    for (int r = 1; r < g->rowCount(); ++r)
      for (int c = 1; c < g->columnCount(); ++c) add(g, QString("%1,%2:").arg(c).arg(r) + g->cell(c, r));
  add(f.srcmemo, f.srcmemo->toPlainText());
  for (const TLanguageName& n : f.NameTable) s.push_back("name:" + n.Language.str() + "/" + n.Name.str());
  s.push_back("script:" + f.ScriptFileName);
  return s;
}

QString F(int i) { return QString::number(i) + ".5"; }  // a float the controls show as it is typed

// Gives every control of the document a value of its own, each as the controls show it after a
// load: used ways in the first rows, unused mesh rows "NONE".
void FillEveryControl(brumin::MainForm& f) {
  for (int i : {1, 0}) {
    f.CB_Language->setCurrentIndex(i);
    f.E_BuildingName->clear();
    QTest::keyClicks(f.E_BuildingName, QString("Name%1").arg(i));
  }
  f.CB_BuildingType->setCurrentIndex(13);
  f.Startyear->setEditText("1999");
  f.Endyear->setEditText("2075");
  int n = 1;
  for (QSpinBox* sp : f.findChildren<QSpinBox*>()) sp->setValue(std::min(sp->maximum(), sp->minimum() + 1 + n++ % 20));
  f.wealth->setCurrentIndex(5);
  f.fixedsize->setChecked(true);
  for (size_t i = 0; i < 4; ++i) {
    f.bbx[i]->setText(F(int(i)));
    f.bby[i]->setText("-" + F(int(i) + 10));
    f.bbz[i]->setText(F(int(i) + 20));
    f.front[i]->setChecked(i % 2 == 1);
  }
  f.btop->setText("12.5");
  f.bbottom->setText("-0.5");
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 3; ++c) f.SGrid_Points->setCell(c, r, F(r * 3 + c));
  for (int r = 1; r <= 20; ++r) {
    f.WayUsedBoxes[r]->setChecked(r <= 3);
    f.WayTypeBoxes[r]->setCurrentIndex(r % 5);
    for (int c = 2; c <= 5; ++c) f.SGrid_Ways->setCell(c, r, QString::number((r * 7 + c) % 31));
  }
  for (int r = 1; r <= 30; ++r) {
    const bool used = r % 3 == 1;
    f.MeshRowBoxes[r]->setChecked(used);
    f.SGrid_Meshes->setCell(1, r, used ? QString("'m%1.msh2'").arg(r) : QString("NONE"));
    for (int c = 2; c <= 7; ++c) f.SGrid_Meshes->setCell(c, r, F(r + c));
  }
  f.CB_Style->setEditText("chequerwork");
  f.CB_Location->setCurrentIndex(4);
  f.CB_Placement->setCurrentIndex(1);
  f.smoking->setChecked(true);
  f.smoketp->setCurrentIndex(8);
  f.smokeposx->setText("1.5");
  f.smokeposy->setText("2.5");
  f.smokeposz->setText("-3.5");
  for (int k = 1; k <= 100; ++k) {
    for (int c = 1; c <= 3; ++c) f.SGrid_Nodes->setCell(c, k, F(k + c));
    f.SGrid_Nodes->setCell(4, k, QString::number(k % 100));
    f.SGrid_Nodes->setCell(5, k, QString::number((k + 1) % 100));
    f.NodeStationBoxes[k]->setChecked(k % 2 == 0);
    f.NodeSwitcherBoxes[k]->setChecked(k % 3 == 0);
    f.NodeScriptedBoxes[k]->setChecked(k % 5 == 0);
  }
  f.CB_Wayed->setChecked(true);
  f.CB_Waytype->setCurrentIndex(2);
  f.nirvdepot->setChecked(true);
  f.slotl->setText("7.5");
  f.mdepotspeed->setText("0.5");
  f.CB_WayInvisible->setChecked(true);
  f.E_Sound15M->setText("bell16.wav");
  f.CB_Play15Minutes->setChecked(true);
  f.MapUni->setChecked(true);
  f.CitySp->setChecked(true);
  f.srcmemo->setPlainText("definevar frame;\nBegin\nEnd;");
  f.ScriptFileName = "mill.mas";
  f.ScriptSaved = true;
}

class BuildingFileForm : public BruminForm {
 protected:
  std::string Buildings(const std::string& name = "") const { return base_ + "buildings/" + name; }
  std::string Sample() const { return Buildings("samplehouse.bif"); }
  // A building file of the sample house changed by `change`.
  void WriteHouse(const std::string& name, void (*change)(TBuildingInfo&)) {
    TBuildingInfo b = sample_building::SampleHouseInfo();
    change(b);
    std::string error;
    ASSERT_TRUE(SaveBuildingFile(Buildings(name), "Sample house", b, error)) << error;
  }
  // Selects the list item of the file `name` and clicks "Load it".
  static void LoadItFromTheList(brumin::MainForm& f, const std::string& name) {
    editor_files::LoadItFromTheList(f.CB_Filenames, f.Bn_Loadit, name);
  }
  // The building editor in the cases both editors share: its buildings are the sample house with
  // what a case names, and its number is the costs.
  editor_files::TEditorFiles<brumin::MainForm> Files() {
    using brumin::MainForm;
    editor_files::TEditorFiles<MainForm> e;
    e.Program = "Brumin";
    e.Caption = "Corvane Brumin v8.0";
    e.Work = Buildings();
    e.Extension = ".bif";
    e.Files = &MainForm::FileListBox_Buildingfilenames;
    e.Items = &MainForm::CB_Filenames;
    e.LoadIt = &MainForm::Bn_Loadit;
    e.Open = &MainForm::Bn_Open;
    e.Save = &MainForm::Bn_Save;
    e.SaveAs = &MainForm::Bn_SaveAs;
    e.ScriptText = &MainForm::srcmemo;
    e.LoadScript = &MainForm::LoadSB;
    e.SaveScript = &MainForm::SaveSB;
    e.Language = &MainForm::CB_Language;
    e.Name = &MainForm::E_BuildingName;
    e.SaveTarget = &MainForm::SaveTarget;
    e.ScriptSaved = &MainForm::ScriptSaved;
    e.Document = "building";
    e.Write = [](const std::string& path, const editor_files::TDocumentFile& d) {
      TBuildingInfo b = sample_building::SampleHouseInfo();
      if (d.Script) b.ScriptFile = *d.Script;
      if (d.Names) std::copy(d.Names->begin(), d.Names->end(), b.Names);
      if (d.Value) b.Costs = *d.Value;
      std::string error;
      ASSERT_TRUE(SaveBuildingFile(path, d.Head, b, error)) << error;
    };
    e.Read = [](const std::string& path) {
      TBuildingInfo b{};
      ShortString<40> head{};
      std::string error;
      EXPECT_TRUE(ReadBuildingFile(path, b, head, error)) << error;
      std::array<TLanguageName, 20> names{};
      std::copy(std::begin(b.Names), std::end(b.Names), names.begin());
      return editor_files::TDocumentFile{head.str(), b.ScriptFile.str(), names, b.Costs};
    };
    e.WriteNewer = [](const std::string& path) {
      TBuildingInfo b = sample_building::SampleHouseInfo();
      b.Version = kBuildingInfoVersion + 1;
      std::string error;
      ASSERT_TRUE(SaveBuildingFile(path, "newer", b, error)) << error;
    };
    e.Value = [](MainForm& f) { return f.costs->value(); };
    e.SetValue = [](MainForm& f, int v) { f.costs->setValue(v); };
    e.Shown = [](MainForm& f) { return Snapshot(f); };
    e.Run = [this](const std::function<void(MainForm&)>& body) { RunForm(body); };
    e.Boxes = &Boxes;
    e.PickMesh = [](MainForm& f) {
      f.SGrid_MeshesMouseMove(QPoint(f.SGrid_Meshes->columnViewportPosition(1) + 5,
                                     f.SGrid_Meshes->rowViewportPosition(3) + 5));
      f.SGrid_MeshesDblClick();
    };
    e.MeshCell = [](MainForm& f) { return f.SGrid_Meshes->cell(1, 3); };
    e.PickSound = [](MainForm& f) { f.Button_LoadSound->click(); };
    e.SoundField = [](MainForm& f) { return f.E_Sound15M->text(); };
    e.Mesh = "samplevane.msh2";
    return e;
  }
  // The form as the field tests both editors share drive it.
  static editor_fields::TFieldsForm Fields(brumin::MainForm& f) {
    return {&f,           "Brumin",  "building",  f.CB_Language, f.E_BuildingName,
            &f.NameTable, f.Bn_Save, f.Bn_Loadit, &Boxes(),
            [&f](const std::string& file) { LoadItFromTheList(f, file); }};
  }
  static editor_fields::TSavedNames SavedNames(const std::string& path) {
    TBuildingInfo b{};
    ShortString<40> head{};
    std::string error;
    EXPECT_TRUE(ReadBuildingFile(path, b, head, error)) << error;
    return editor_fields::SavedNamesOf(b, head.str());
  }
  void WriteRaw(const std::string& name, const std::string& stream) {
    testing_support::WriteFileBytes(Buildings(name), std::string("\x05House", 6) + std::string(35, '\0') + stream);
  }
  static std::string Packed(const std::vector<uint8_t>& bytes) {
    std::string out(static_cast<size_t>(rlePackBound(static_cast<int64_t>(bytes.size()))), '\0');
    out.resize(static_cast<size_t>(rlecompress(bytes.data(), static_cast<int32_t>(bytes.size()),
                                               reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(out.size()))));
    return out;
  }
};

TEST_F(BuildingFileForm, TheSampleHouseLoadsFromTheListAndSavesToTheSameBytes) {
  const std::string original = testing_support::ReadFileBytes(Sample());
  const std::vector<std::string> folder = testing_support::FolderEntries(Buildings());
  RunForm([&](brumin::MainForm& f) {
    ASSERT_EQ(f.CB_Filenames->count(), 1);
    EXPECT_EQ(f.CB_Filenames->itemText(0), "Sample house (samplehouse.bif)");
    EXPECT_FALSE(f.Bn_Save->isEnabled());
    f.CB_Language->setCurrentIndex(f.CB_Language->findText("English"));
    f.CB_Filenames->setCurrentIndex(0);
    QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0 - samplehouse.bif");
    EXPECT_TRUE(f.Bn_Save->isEnabled());
    EXPECT_EQ(f.E_BuildingName->text(), "Sample house");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 1), "'samplehouse.msh2'");
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 11), "NONE");
    EXPECT_EQ(f.SGrid_Meshes->cell(2, 11), "12.5");
    EXPECT_TRUE(f.WayUsedBoxes[2]->isChecked());
    EXPECT_FALSE(f.WayUsedBoxes[3]->isChecked());
    EXPECT_EQ(f.CB_Style->currentText(), "classic");
    EXPECT_EQ(f.dcosts->value(), -1);
    std::string source;
    for (const std::string& line : sample_building::SampleHouseScript()) source += (source.empty() ? "" : "\n") + line;
    EXPECT_EQ(f.srcmemo->toPlainText().toStdString(), source);
    EXPECT_FALSE(f.CodeStream.empty());  // compiled: the vane turns at once
    EXPECT_TRUE(f.ScriptSaved);
    EXPECT_EQ(f.ScriptFileName, "samplehouse.mas");
    // "Save file" writes over the loaded file, and "Save file as" another one, byte for byte.
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    brumin::SetFileDialogRunner([&](QFileDialog& dlg, QString& chosen) {
      EXPECT_EQ(dlg.objectName(), "DLG_SaveBIF");
      EXPECT_EQ(dlg.windowTitle(), "Save building-info");
      chosen = QString::fromStdString(Buildings("copy.bif"));
      return true;
    });
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0 - copy.bif");
  });
  EXPECT_EQ(testing_support::ReadFileBytes(Sample()), original);
  EXPECT_EQ(testing_support::ReadFileBytes(Buildings("copy.bif")), original);
  std::vector<std::string> entries = folder;
  entries.push_back("copy.bif");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(testing_support::FolderEntries(Buildings()), entries);  // no temporary file
}

// The sample house in a base folder whose paths pass 255 characters: 241 characters deep (its mesh
// paths are some 265), and 254, 255 and 256 (its work folder passes 255). The list shows it, "Load
// it" loads it with its script, both meshes with their polygons and their textures, and nothing is
// told or warned; the work folder is the one below the base folder.
TEST_F(BuildingFileForm, TheSampleHouseLoadsFromADeepBaseFolder) {
  for (const size_t length : {size_t{241}, size_t{254}, size_t{255}, size_t{256}}) {
    SCOPED_TRACE(length);
    const std::string deep = testing_support::MakeDeepFolder(length + 1);
    std::filesystem::copy(base_, deep, std::filesystem::copy_options::recursive);
    const std::string base = deep.substr(0, length);
    testing_support::WriteFileBytes(base_ + "brumin.ini", base + "\r\n");
    ASSERT_EQ(chdir(base_.c_str()), 0);  // where the start looks for its ini file
    testing_support::CaptureDebugger();
    RunForm([&](brumin::MainForm& f) {
      EXPECT_EQ(Base_DIR, base + "\\");
      EXPECT_EQ(Work_DIR, base + "\\buildings\\");
      ASSERT_EQ(f.CB_Filenames->count(), 1);
      EXPECT_EQ(f.CB_Filenames->itemText(0), "Sample house (samplehouse.bif)");
      LoadItFromTheList(f, "samplehouse.bif");
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0 - samplehouse.bif");
      EXPECT_EQ(f.ScriptFileName, "samplehouse.mas");
      EXPECT_FALSE(f.CodeStream.empty());
      for (const int row : {1, 2}) {
        const sample_mesh::MeshFile mesh = row == 1 ? sample_building::SampleHouse() : sample_building::SampleVane();
        EXPECT_EQ(static_cast<size_t>((*f.PreviewBlocks)[row].Mesh.VertexCount), mesh.vertices.size()) << row;
        EXPECT_GT((*f.PreviewBlocks)[row].Mesh.QuadCount + (*f.PreviewBlocks)[row].Mesh.TriangleCount, 0) << row;
      }
      bool wall = false;
      for (int slot = 1; slot <= brumin::MeshTextureCount; ++slot)
        wall = wall || (brumin::MeshTextureTable[slot].FileName.str() == "hwall.bmp" &&
                        brumin::MeshTextureTable[slot].Width == 64);
      EXPECT_TRUE(wall);
    });
    EXPECT_EQ(testing_support::Warnings(), std::vector<std::string>{});
    platform::SetDebuggerSink(nullptr);
    Boxes().clear();
  }
}

// The sample house holds 0 "English"/"Sample house" and 1 "Deutsch"/"Beispielhaus"; the language
// files here are German only. Each language shows and edits its own entry; the head stays English.
TEST_F(BuildingFileForm, NamesOfALanguageWithoutItsFileKeepTheirEntries) {
  std::filesystem::remove(base_ + "ui/English.lgd");
  const std::string original = testing_support::ReadFileBytes(Sample());
  TBuildingInfo before{};
  ShortString<40> head{};
  std::string error;
  ASSERT_TRUE(ReadBuildingFile(Sample(), before, head, error)) << error;
  RunForm([&](brumin::MainForm& f) {
    ASSERT_EQ(f.CB_Language->count(), 1);
    ASSERT_EQ(f.CB_Language->itemText(0), "Deutsch");
    f.CB_Filenames->setCurrentIndex(0);
    QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.E_BuildingName->text(), "Beispielhaus");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    EXPECT_EQ(testing_support::ReadFileBytes(Sample()), original);

    f.E_BuildingName->selectAll();
    QTest::keyClicks(f.E_BuildingName, "Musterhaus");
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    TBuildingInfo after{};
    ASSERT_TRUE(ReadBuildingFile(Sample(), after, head, error)) << error;
    EXPECT_EQ(head.str(), "Sample house");
    EXPECT_EQ(after.Names[1].Language.str(), "Deutsch");
    EXPECT_EQ(after.Names[1].Name.str(), "Musterhaus");
    after.Names[1] = before.Names[1];
    EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0);  // every other entry and field keeps its bytes
  });
}

TEST_F(BuildingFileForm, AShowEventKeepsThePickedLanguageAndItsNameSoTheNextKeysChangeThatNameAlone) {
  RunForm([&](brumin::MainForm& f) {
    editor_fields::ExpectAShowEventKeepsThePickedLanguage(Fields(f), "samplehouse.bif", Sample(), "Sample house",
                                                          SavedNames);
  });
}

TEST_F(BuildingFileForm, ANameForALanguageWithoutAFreeEntryIsRefusedAsItIsTypedWithANote) {
  WriteHouse("crowded.bif", [](TBuildingInfo& b) {
    for (size_t i = 0; i < 19; ++i) b.Names[i] = {"Language" + std::to_string(i), "Name" + std::to_string(i)};
    b.Names[19] = {"Deutsch", "Kiste"};
  });
  RunForm([&](brumin::MainForm& f) {
    editor_fields::ExpectANameForALanguageWithoutAFreeEntryIsRefusedWithANote(Fields(f), "crowded.bif",
                                                                              Buildings("crowded.bif"), SavedNames);
  });
}

// Values the controls cannot show: items outside the combos, floats whose text reads back as
// another float, numbers outside the spin boxes' ranges and flag bytes other than 0 and 1. Loaded
// and saved untouched, the file keeps every byte; a picked item or a changed box is saved.
TEST_F(BuildingFileForm, ValuesTheControlsCannotShowAreSavedBackAsLoaded) {
  WriteHouse("odd.bif", [](TBuildingInfo& b) {
    const float inf = std::numeric_limits<float>::infinity();
    b.BuildingType = 40;
    b.Wealth = 9;
    b.Ways[0].Kind = 77;
    b.Location = 200;
    b.Placement = 255;
    b.SmokeType = 12;
    b.WayType = -4;
    b.BoundTop = inf;
    b.SmokePosition.x = std::bit_cast<float>(0x7FC01234u);
    b.Points[0].y = -0.0f;
    b.Meshes[0].Gier = -inf;
    b.SlotLength = std::bit_cast<float>(0xFF800001u);
    b.Nodes[3].Position.z = inf;
    b.MinCitySize = -5;
    b.Costs = std::numeric_limits<int32_t>::min();
    b.MaxInhabitants = std::numeric_limits<int32_t>::max();
    b.Waypoint1 = 200;
    b.Waypoint2 = -1;
    b.GeneratorPoint = 0;
    b.ParkingSlots = 101;
    b.FixedSize = 7;
    b.Fronts[2] = 255;
    b.Meshes[1].Used = 9;
    b.Nodes[5].Station = 2;
    b.NodeScripted[9] = 3;
    b.Play15Minutes = 128;
    b.UsedWays = 21;  // more than the 20 ways
  });
  const std::string original = testing_support::ReadFileBytes(Buildings("odd.bif"));
  RunForm([&](brumin::MainForm& f) {
    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("odd.bif")));
    EXPECT_TRUE(Boxes().empty());
    for (const QComboBox* c : {f.CB_BuildingType, f.wealth, f.WayTypeBoxes[1], f.CB_Location, f.CB_Placement, f.smoketp,
                               f.CB_Waytype})
      EXPECT_EQ(c->currentIndex(), -1) << c->objectName().toStdString();
    // The spin boxes show the numbers as loaded.
    EXPECT_EQ(f.SP_MinCitySize->text(), "-5");
    EXPECT_EQ(f.Spin_Waypoint1->text(), "200");
    EXPECT_EQ(f.generatorpoint->text(), "0");
    EXPECT_EQ(f.parkingslots->text(), "101");
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("odd.bif")));
    EXPECT_EQ(testing_support::ReadFileBytes(Buildings("odd.bif")), original);

    f.CB_BuildingType->setCurrentIndex(2);
    f.smoketp->setCurrentIndex(1);
    f.slotl->setText("3.4028235e38");
    f.fixedsize->setChecked(false);
    f.front[2]->setChecked(false);
    f.front[2]->setChecked(true);  // checked again by the author: still the loaded byte
    f.Spin_Waypoint1->setValue(12);
    f.SP_MinCitySize->stepUp();
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("odd.bif")));
    TBuildingInfo back{};
    ShortString<40> head{};
    std::string error;
    ASSERT_TRUE(ReadBuildingFile(Buildings("odd.bif"), back, head, error)) << error;
    EXPECT_EQ(back.BuildingType, 2);
    EXPECT_EQ(back.SmokeType, 1);
    EXPECT_EQ(back.SlotLength, std::numeric_limits<float>::max());
    EXPECT_EQ(back.Wealth, 9);
    EXPECT_EQ(back.WayType, -4);
    EXPECT_EQ(std::bit_cast<uint32_t>(back.SmokePosition.x), 0x7FC01234u);
    EXPECT_TRUE(std::isinf(back.BoundTop));
    EXPECT_EQ(back.FixedSize, 0);
    EXPECT_EQ(back.Fronts[2], 255);
    EXPECT_EQ(back.Waypoint1, 12);
    EXPECT_EQ(back.MinCitySize, -4);
    EXPECT_EQ(back.Waypoint2, -1);
    EXPECT_EQ(back.Costs, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(back.Meshes[1].Used, 9);
    EXPECT_EQ(back.Nodes[5].Station, 2);
    EXPECT_EQ(back.NodeScripted[9], 3);
    EXPECT_EQ(back.UsedWays, 21);

    // The next load gives each box its own range again.
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    EXPECT_EQ(f.Spin_Waypoint1->minimum(), 0);
    EXPECT_EQ(f.Spin_Waypoint1->maximum(), 30);
    EXPECT_EQ(f.SP_MinCitySize->minimum(), 0);
    EXPECT_EQ(f.generatorpoint->minimum(), 1);
    EXPECT_EQ(f.parkingslots->maximum(), 100);
    EXPECT_EQ(f.costs->minimum(), -1);
  });
}

TEST_F(BuildingFileForm, EveryControlComesBackFromASavedFile) {
  std::string error;
  ASSERT_TRUE(WriteScriptFile(Buildings("mill.mas"), "definevar frame;\r\nBegin\r\nEnd;\r\n", {}, error)) << error;
  // The meshes the used rows name exist: a missing one would be told in a box.
  for (int r = 1; r <= 30; r += 3)
    std::filesystem::copy_file(Buildings("samplehouse.msh2"), Buildings("m" + std::to_string(r) + ".msh2"));
  RunForm([&](brumin::MainForm& f) {
    FillEveryControl(f);
    const std::vector<std::string> saved = Snapshot(f);
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("mill.bif")));
    // Other values over all of it, then the file again.
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    ASSERT_NE(Snapshot(f), saved);
    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("mill.bif")));
    EXPECT_TRUE(Boxes().empty());
    const std::vector<std::string> loaded = Snapshot(f);
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(loaded[i], saved[i]);
    // The name field shows the entry of the selected language, the head the English name.
    EXPECT_EQ(f.E_BuildingName->text(), "Name0");
    const int english = f.CB_Language->findText("English");
    ASSERT_GE(english, 0);
    EXPECT_EQ(testing_support::ReadFileBytes(Buildings("mill.bif")).substr(0, 6),
              std::string("\x05Name") + char('0' + english));
  });
}

// Every text and whole-number field at its limit and one past it. At the limit the value is saved
// and comes back; one past it, the control takes no more than its field keeps (or its range), or
// the save is refused with a box that names the field and the file stays as it was.
TEST_F(BuildingFileForm, EveryTextAndNumberFieldSavesItsLimitAndRefusesOnePast) {
  struct FieldLimit {
    const char* control;  // an edit, an editable combo box, a spin box, or a grid with the cell below
    int col, row;         // the grid cell; -1 for another control
    QString atLimit, pastLimit;
    QString pastShown;    // what the control shows after the past value was typed into it
    const char* field;    // named by the refusal; nullptr where the control itself takes no more
  };
  const QString x40(40, 'x'), s20(20, 's'), w40 = QString(36, 'w') + ".wav";
  const FieldLimit limits[] = {
      // The controls take no more than their fields (the spin boxes no more than their ranges).
      {"E_BuildingName", -1, -1, x40, x40 + "x", x40, nullptr},
      {"CB_Style", -1, -1, s20, s20 + "s", s20, nullptr},
      {"E_Sound15M", -1, -1, w40, "w" + w40, ("w" + w40).left(40), nullptr},
      {"SP_MinCitySize", -1, -1, "2000000000", "2000000001", "200000000", nullptr},
      {"minindust", -1, -1, "2000000000", "2000000001", "200000000", nullptr},
      {"minwealth", -1, -1, "2000000000", "2000000001", "200000000", nullptr},
      {"inhmax", -1, -1, "2000000000", "2000000001", "200000000", nullptr},
      {"costs", -1, -1, "2000000000", "2000000001", "200000000", nullptr},
      {"dcosts", -1, -1, "2000000000", "2000000001", "200000000", nullptr},
      {"generatorpoint", -1, -1, "30", "31", "3", nullptr},
      {"Spin_Waypoint1", -1, -1, "30", "31", "3", nullptr},
      {"Spin_Waypoint2", -1, -1, "30", "31", "3", nullptr},
      {"entrynode", -1, -1, "100", "101", "10", nullptr},
      {"depotnode", -1, -1, "100", "101", "10", nullptr},
      {"parkingslots", -1, -1, "100", "101", "10", nullptr},
      // The save refuses what the field cannot keep.
      {"Startyear", -1, -1, "65535", "65536", "", "Startyear"},
      {"Endyear", -1, -1, "0", "-1", "", "Endyear"},
      {"SGrid_Ways", 2, 1, "255", "256", "", "Way 1, Point1"},
      {"SGrid_Ways", 5, 20, "0", "-1", "", "Way 20, Point4"},
      {"SGrid_Nodes", 4, 1, "255", "256", "", "Node 1, Next1"},
      {"SGrid_Nodes", 5, 100, "0", "-1", "", "Node 100, Next2"},
  };
  std::string error;
  ASSERT_TRUE(WriteScriptFile(Buildings("mill.mas"), "definevar frame;\r\nBegin\r\nEnd;\r\n", {}, error)) << error;
  RunForm([&](brumin::MainForm& f) {
    using brumin_test::Find;
    const std::string path = Buildings("limits.bif");
    f.CB_Language->setCurrentIndex(0);
    f.ScriptFileName = "mill.mas";
    f.ScriptSaved = true;
    // Typed into the control's own edit, as the author types.
    auto put = [&](const FieldLimit& c, const QString& text) {
      if (c.col >= 0) return Find<platform::StringGrid>(f, c.control)->setCell(c.col, c.row, text);
      QObject* o = Find<QObject>(f, c.control);
      if (auto* sp = qobject_cast<QSpinBox*>(o)) {
        sp->selectAll();
        return QTest::keyClicks(sp, text);
      }
      QLineEdit* e = qobject_cast<QComboBox*>(o) ? qobject_cast<QComboBox*>(o)->lineEdit() : qobject_cast<QLineEdit*>(o);
      e->clear();
      QTest::keyClicks(e, text);
    };
    auto shown = [&](const FieldLimit& c) {
      if (c.col >= 0) return Find<platform::StringGrid>(f, c.control)->cell(c.col, c.row);
      QObject* o = Find<QObject>(f, c.control);
      if (auto* sp = qobject_cast<QSpinBox*>(o)) return QString::number(sp->value());
      if (auto* cb = qobject_cast<QComboBox*>(o)) return cb->currentText();
      return qobject_cast<QLineEdit*>(o)->text();
    };
    for (const FieldLimit& c : limits) {
      SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.col) + "," + std::to_string(c.row));
      Boxes().clear();
      put(c, c.atLimit);
      ASSERT_TRUE(f.SaveBuildingInfo(path));
      put(c, "1");
      ASSERT_TRUE(f.LoadBuildingInfo(path));
      EXPECT_EQ(shown(c), c.atLimit);
      EXPECT_TRUE(Boxes().empty());

      put(c, c.pastLimit);
      if (!c.field) {
        EXPECT_EQ(shown(c), c.pastShown);
        continue;
      }
      const std::string saved = testing_support::ReadFileBytes(path);
      const QString caption = f.windowTitle();
      EXPECT_FALSE(f.SaveBuildingInfo(path));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].first, "Brumin");
      EXPECT_EQ(Boxes()[0].second.rfind(std::string("The building was not saved: ") + c.field + " keeps ", 0), 0u)
          << Boxes()[0].second;
      EXPECT_EQ(testing_support::ReadFileBytes(path), saved);
      EXPECT_EQ(f.windowTitle(), caption);
      put(c, c.atLimit);
    }
  });
}

// The number fields' save check (shared): a stray character, a float beyond the float range.
TEST_F(BuildingFileForm, ANumberTypedWithAStrayCharacterOrBeyondTheFloatRangeRefusesTheSaveNamingTheField) {
  const std::vector<editor_fields::TNumberCase> cases = {
      {"Startyear", -1, -1, "19O5", "Startyear", "1905", "1905"},
      {"Endyear", -1, -1, "2O5O", "Endyear", " 2050 ", "2050"},
      {"slotl", -1, -1, "12,5", "Slotlength", "12.5", "12.5"},
      {"smokeposx", -1, -1, "abc", "Smoke X", "-0.25", "-0.25"},
      {"smokeposx", -1, -1, "4,75", "Smoke X", "4.5", "4.5"},
      {"smokeposz", -1, -1, "1e", "Smoke Z", "1e1", "10.0"},
      {"mdepotspeed", -1, -1, "3 km/h", "Depotspeed", "3", "3.0"},
      {"bbx2", -1, -1, "1,5", "Bounding box 2, X", "1.5", "1.5"},
      {"btop", -1, -1, "7.0.0", "Bounding box, Top", "7", "7.0"},
      {"SGrid_Points", 3, 7, "2,5", "Points 7, Z", "2.5", "2.5"},
      {"SGrid_Nodes", 2, 100, "0,5", "Node 100, Y", ".5", "0.5"},
      {"SGrid_Meshes", 5, 12, "45deg", "Meshes 12, NICK", "45", "45.0"},
      {"SGrid_Ways", 2, 2, "1.5", "Way 2, Point1", "15", "15"},
      // Beyond the float range the reading would give the largest float.
      {"slotl", -1, -1, "1e39", "Slotlength", "12.5", "12.5"},
      {"SGrid_Points", 1, 3, "-1e39", "Points 3, X", "-4.5", "-4.5"},
  };
  RunForm([&](brumin::MainForm& f) {
    LoadItFromTheList(f, "samplehouse.bif");
    ASSERT_TRUE(Boxes().empty());
    editor_fields::ExpectNumbersTheFileCannotKeepRefused(Fields(f), Sample(), cases);
    std::string error;
    ShortString<40> head;
    TBuildingInfo back{};
    ASSERT_TRUE(ReadBuildingFile(Sample(), back, head, error)) << error;
    EXPECT_EQ(back.SmokePosition.x, 4.5f);
    EXPECT_EQ(back.SlotLength, 12.5f);
    EXPECT_EQ(back.Points[2].x, -4.5f);
    EXPECT_EQ(back.StartYear, 1905);
    EXPECT_EQ(back.LastYear, 2050);
  });
}

// What the author sees is what is saved: the name, style and sound edits refuse characters that
// Windows-1252 lacks, typed, pasted or dropped, and say so in a note (every one-line field refuses
// line breaks and tabs); a text that holds one anyway (a file name a picker wrote,
// the script) refuses the save and says where it is.
TEST_F(BuildingFileForm, CharactersTheFileCannotKeepAreRefusedByTheControlsOrTheSave) {
  std::string error;
  ASSERT_TRUE(WriteScriptFile(Buildings("mill.mas"), "definevar frame;\r\nBegin\r\nEnd;\r\n", {}, error)) << error;
  RunForm([&](brumin::MainForm& f) {
    const std::string path = Buildings("chars.bif");
    f.ScriptFileName = "mill.mas";
    f.ScriptSaved = true;
    f.CB_Language->setCurrentIndex(0);
    const QString lodz = QString::fromUtf8("\xc5\x81\xc3\xb3\x64\xc5\xba");  // "Łódź"
    const QString ood = QString::fromUtf8("\xc3\xb3\x64");                    // "ód"
    editor_test::TypeText(f.E_BuildingName, lodz + " Bus");
    EXPECT_EQ(f.E_BuildingName->text(), ood + " Bus");
    f.E_BuildingName->selectAll();
    f.E_BuildingName->insert(QString::fromUtf8("\xd0\x94\xd0\xbe\xd0\xbc \xd1\x83 \xd1\x80\xd0\xb5\xd0\xba\xd0\xb8"));  // "Дом у реки", pasted
    EXPECT_EQ(f.E_BuildingName->text(), ood + " Bus");
    f.CB_Style->lineEdit()->clear();
    editor_test::TypeText(f.CB_Style->lineEdit(), lodz);
    EXPECT_EQ(f.CB_Style->currentText(), ood);
    // Each refusal says so beside the edit.
    for (QLineEdit* edit : {f.E_BuildingName, f.CB_Style->lineEdit(), f.E_Sound15M})
      editor_test::ExpectRefusalsShowTheNote(edit);
    // Every other one-line field refuses line breaks and tabs alike: a number edit, an editable
    // combo box, the cells' editors of a plain grid and of one with key rules of its own.
    editor_test::ExpectOneLineRefusals(f.slotl);
    editor_test::ExpectOneLineRefusals(f.Startyear->lineEdit());
    for (platform::StringGrid* grid : {f.SGrid_Points, f.SGrid_Nodes})
      if (QLineEdit* cell = editor_test::OpenCellEditor(grid, 1, 1)) {
        editor_test::ExpectOneLineRefusals(cell);
        QTest::keyClick(cell, Qt::Key_Escape);
      }
    ASSERT_TRUE(f.SaveBuildingInfo(path));
    TBuildingInfo back{};
    ShortString<40> head{};
    ASSERT_TRUE(ReadBuildingFile(path, back, head, error)) << error;
    EXPECT_EQ(back.Names[0].Name.str(), "\xf3" "d Bus");
    EXPECT_EQ(back.Style.str(), "\xf3" "d");

    // A sound file name a picker wrote into the edit.
    const std::string saved = testing_support::ReadFileBytes(path);
    Boxes().clear();
    f.E_Sound15M->setText(QString::fromUtf8("\xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.wav"));  // "звук.wav"
    EXPECT_FALSE(f.SaveBuildingInfo(path));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second,
              "The building was not saved: Sound cannot keep the character U+0437 (character 1): the file keeps "
              "Windows-1252 characters only.");
    EXPECT_EQ(testing_support::ReadFileBytes(path), saved);

    // The script: a comment in a script the file cannot keep.
    Boxes().clear();
    f.srcmemo->setPlainText(QString::fromUtf8("// \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80\nBegin\nEnd;"));
    EXPECT_FALSE(f.SaveScriptTo(Buildings("chars.mas")));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second,
              "The script was not saved: line 1 cannot keep the character U+043F (character 4): the file keeps "
              "Windows-1252 characters only.");
    EXPECT_FALSE(std::filesystem::exists(Buildings("chars.mas")));
    EXPECT_FALSE(f.ScriptSaved);
  });
}

// Names typed under another code page hold bytes Windows-1252 leaves unassigned; a tool's file may
// hold tabs and line breaks. The sample house with such texts, and a link beyond two digits.
TBuildingInfo HouseWithLoadedControlCharacters() {
  TBuildingInfo house = sample_building::SampleHouseInfo();
  house.Names[0].Name = "Haus\tAlt";  // English
  house.Names[1].Name = "Haus\x81";   // Deutsch
  house.Style = "cl\tassic\r\n";
  house.Sound15Minutes = "bell\x8d.wav";
  house.Nodes[1].Next1 = 255;
  return house;
}

// Each loaded text stays, and only what the author adds is judged.
TEST_F(BuildingFileForm, ALoadedTextHoldingCharactersNoFieldTakesStaysAndOnlyWhatTheAuthorAddsIsJudged) {
  const TBuildingInfo house = HouseWithLoadedControlCharacters();
  const std::string path = Buildings("loaded.bif");
  std::string written;
  ASSERT_TRUE(SaveBuildingFile(path, "Haus\tAlt", house, written)) << written;
  const auto read = [](const std::string& at) {
    TBuildingInfo b{};
    ShortString<40> head{};
    std::string error;
    EXPECT_TRUE(ReadBuildingFile(at, b, head, error)) << error;
    return b;
  };
  RunForm([&](brumin::MainForm& f) {
    const auto name = [&f](const char* language) {
      return [&f, language] {
        editor_test::PickWithTheMouse(f.CB_Language, language);
        return f.E_BuildingName;
      };
    };
    const auto savedName = [&read](size_t entry) {
      return [&read, entry](const std::string& at) { return read(at).Names[entry].Name.str(); };
    };
    editor_fields::ExpectOnlyWhatTheAuthorAddsIsJudged(
        Fields(f), "loaded.bif", path,
        {
            {"Name, Deutsch", "Haus\x81", name("Deutsch"), savedName(1)},
            {"Name, English", "Haus\tAlt", name("English"), savedName(0)},
            {"Style", "cl\tassic\r\n", [&f] { return f.CB_Style->lineEdit(); },
             [&read](const std::string& at) { return read(at).Style.str(); }},
            {"Sound", "bell\x8d.wav", [&f] { return f.E_Sound15M; },
             [&read](const std::string& at) { return read(at).Sound15Minutes.str(); }},
        });

    // A node's link cell takes two digits at most, by a rule beside the one-line rules: a loaded
    // 255 leaves both judging the next change.
    QLineEdit* link = editor_test::OpenCellEditor(f.SGrid_Nodes, 4, 2);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->text(), "255");
    link->end(false);
    editor_test::TypeText(link, "7");
    EXPECT_EQ(link->text(), "255");
    editor_test::ExpectNote(link, brumin::MainForm::kTwoDigitsNote, "typed");
    for (const editor_test::TPasteWay& way : editor_test::PasteWays()) {
      way.Put(link, "\t");
      EXPECT_EQ(link->text(), "255") << way.Name;
      editor_test::ExpectNote(link, appcommon::kOneLineNote, way.Name);
    }
    QTest::keyClick(link, Qt::Key_Backspace);
    EXPECT_EQ(link->text(), "25");
    editor_test::TypeText(link, "x");
    EXPECT_EQ(link->text(), "25");
    QTest::keyClick(link, Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
    EXPECT_EQ(read(path).Nodes[1].Next1, 25);
  });
}

// A loaded character deleted and put back is judged as what the author adds.
TEST_F(BuildingFileForm, ALoadedCharacterDeletedAndPutBackIsJudgedAsAnAddition) {
  TBuildingInfo house = sample_building::SampleHouseInfo();
  house.Names[0].Name = "Haus";       // English
  house.Names[1].Name = "Haus\x81";  // Deutsch
  const std::string path = Buildings("putback.bif");
  std::string written;
  ASSERT_TRUE(SaveBuildingFile(path, "Haus", house, written)) << written;
  RunForm([&](brumin::MainForm& f) {
    editor_fields::ExpectADeletedLoadedCharacterPutBackIsRefused(Fields(f), "putback.bif", path, SavedNames,
                                                                 "Deutsch", "English", "Haus");
  });
}

// The editable lists offer their own items alone: Return in their edit adds no item. Added, a
// loaded style holding a tab and line breaks stayed in the list past the next load, and picked
// there it came into that building's style, which the save then refused.
TEST_F(BuildingFileForm, ReturnInAnEditableListAddsNoItemSoAPickedStyleIsOneOfItsOwn) {
  const std::string path = Buildings("loaded.bif");
  std::string written;
  ASSERT_TRUE(SaveBuildingFile(path, "Haus\tAlt", HouseWithLoadedControlCharacters(), written)) << written;
  const QStringList styles = {"none", "classic", "chequerwork"};
  const auto itemsOf = [](const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->itemText(i));
    return items;
  };
  RunForm([&](brumin::MainForm& f) {
    LoadItFromTheList(f, "loaded.bif");
    ASSERT_TRUE(Boxes().empty());
    for (QComboBox* list : {f.CB_Style, f.Startyear, f.Endyear}) {
      SCOPED_TRACE(list->objectName().toStdString());
      const QStringList items = itemsOf(list);
      if (list == f.CB_Style) {
        EXPECT_EQ(items, styles);
      }
      QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
      QTest::keyClick(list->lineEdit(), Qt::Key_Return);
      EXPECT_EQ(itemsOf(list), items);
      list->lineEdit()->selectAll();
      QTest::keyClicks(list->lineEdit(), "3999");
      QTest::keyClick(list->lineEdit(), Qt::Key_Return);
      EXPECT_EQ(itemsOf(list), items);
    }
    LoadItFromTheList(f, "samplehouse.bif");
    for (const QString& style : styles) {
      editor_test::PickWithTheMouse(f.CB_Style, style);
      QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
      EXPECT_TRUE(Boxes().empty()) << Boxes().front().second;
      Boxes().clear();
    }
  });
}

// However a text came into a field, "Save file" judges it against what the load put there.
TEST_F(BuildingFileForm, TheSaveJudgesEveryTextFieldAgainstItsLoadedTextWhateverWayTheTextCameIn) {
  const std::string path = Buildings("loaded.bif");
  std::string written;
  ASSERT_TRUE(SaveBuildingFile(path, "Haus\tAlt", HouseWithLoadedControlCharacters(), written)) << written;
  const std::string control = "a one-line field takes no line breaks, tabs or other control characters.";
  RunForm([&](brumin::MainForm& f) {
    const auto name = [&f](const char* language, const char* text) {
      return [&f, language, text] {
        editor_test::PickWithTheMouse(f.CB_Language, language);
        f.E_BuildingName->setText(QString::fromUtf8(text));
      };
    };
    editor_fields::ExpectTheSaveJudgesWhatBypassedTheFields(
        Fields(f), "loaded.bif", path,
        {
            {"Name, Deutsch", name("Deutsch", "Haus\u0081\u0081"),
             ("cannot keep the character U+0081 (character 6): " + control)},
            {"Name, English", name("English", "Haus\tAlt\xd0\xb6"),
             "cannot keep the character U+0436 (character 9): the file keeps Windows-1252 characters only."},
            {"Style", [&f] { f.CB_Style->lineEdit()->setText("cl\tassic\r\nA\nB"); },
             "cannot keep the character U+000A (character 12): " + control},
            {"Style", [&f] { f.CB_Style->lineEdit()->setText("\nclassic"); }, ""},
            {"Sound", [&f] { f.E_Sound15M->setText("\tbell.wav"); },
             ("cannot keep the character U+0009 (character 1): " + control)},
            {"Meshes 1, file", [&f] { f.SGrid_Meshes->setCell(1, 1, "'sample\thouse.msh2'"); },
             ("cannot keep the character U+0009 (character 8): " + control)},
        });
  });
}

TEST_F(BuildingFileForm, StoresCheckedWaysFirstUnusedMeshRowsAsNoneAndEmptyChoicesAsAllOnes) {
  RunForm([&](brumin::MainForm& f) {
    f.ScriptFileName = "samplehouse.mas";
    for (int r : {2, 5, 9}) {
      f.WayUsedBoxes[r]->setChecked(true);
      f.SGrid_Ways->setCell(2, r, QString::number(r));
      f.WayTypeBoxes[r]->setCurrentIndex(r % 5);
    }
    f.SGrid_Ways->setCell(2, 1, "11");
    f.SGrid_Ways->setCell(2, 3, "13");
    f.MeshRowBoxes[4]->setChecked(false);
    f.SGrid_Meshes->setCell(1, 4, "'house.msh2'");
    // Checked rows keep what their cells name: only a pair of surrounding quotes goes.
    const struct {
      int row;
      const char *cell, *stored, *shown;
    } named[] = {{5, "'", "'", "'''"}, {6, "NONE", "NONE", "NONE"}, {7, "'shed.msh2'", "shed.msh2", "'shed.msh2'"}};
    for (const auto& n : named) {
      f.MeshRowBoxes[n.row]->setChecked(true);
      f.SGrid_Meshes->setCell(1, n.row, n.cell);
    }
    f.CB_BuildingType->setCurrentIndex(-1);
    f.smoketp->setCurrentIndex(-1);
    f.CB_Waytype->setCurrentIndex(-1);
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("ways.bif")));

    TBuildingInfo b{};
    ShortString<40> head{};
    std::string error;
    ASSERT_TRUE(ReadBuildingFile(Buildings("ways.bif"), b, head, error)) << error;
    EXPECT_EQ(b.UsedWays, 3);
    const uint8_t firstPoints[6] = {2, 5, 9, 11, 13, 0};  // rows 2, 5, 9, then 1, 3, 4
    const uint8_t kinds[6] = {2, 0, 4, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(b.Ways[i].Points[0], firstPoints[i]) << "way " << i + 1;
      EXPECT_EQ(b.Ways[i].Kind, kinds[i]) << "way " << i + 1;
    }
    EXPECT_EQ(b.Meshes[3].FileName.str(), "NONE");
    EXPECT_EQ(b.Meshes[3].Used, 0);
    for (const auto& n : named) {
      EXPECT_EQ(b.Meshes[n.row - 1].FileName.str(), n.stored) << n.cell;
      EXPECT_EQ(b.Meshes[n.row - 1].Used, 1) << n.cell;
    }
    EXPECT_EQ(b.BuildingType, 255);
    EXPECT_EQ(b.SmokeType, -1);
    EXPECT_EQ(b.WayType, -1);
    EXPECT_EQ(b.Version, 2048u);

    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("ways.bif")));
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(f.WayUsedBoxes[r]->isChecked(), r <= 3) << "row " << r;
    EXPECT_EQ(f.SGrid_Ways->cell(2, 1), "2");
    EXPECT_EQ(f.SGrid_Ways->cell(2, 3), "9");
    EXPECT_EQ(f.SGrid_Ways->cell(2, 4), "11");
    EXPECT_EQ(f.WayTypeBoxes[3]->currentIndex(), 4);
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 4), "NONE");
    for (const auto& n : named) {
      EXPECT_EQ(f.SGrid_Meshes->cell(1, n.row).toStdString(), n.shown) << n.cell;
      EXPECT_TRUE(f.MeshRowBoxes[n.row]->isChecked()) << n.cell;
    }
    EXPECT_EQ(f.CB_BuildingType->currentIndex(), -1);
    EXPECT_EQ(f.smoketp->currentIndex(), -1);
  });
}

TEST_F(BuildingFileForm, OlderAndOwnVersionsLoadAndBadFilesAreRefusedWithoutChangingAControl) {
  WriteHouse("v2047.bif", [](TBuildingInfo& b) { b.Version = 2047, b.Costs = 2047; });
  WriteHouse("v2049.bif", [](TBuildingInfo& b) { b.Version = 2049; });
  testing_support::WriteFileBytes(Buildings("head.bif"), std::string("\x05Hou", 4));
  const TBuildingInfoBytes record = BuildingInfoToBytes(sample_building::SampleHouseInfo());
  const std::string stream = Packed({record.begin(), record.end()});
  WriteRaw("corrupt.bif", stream.substr(0, stream.size() / 2));
  std::vector<uint8_t> twice(record.begin(), record.end());
  twice.insert(twice.end(), record.begin(), record.end());
  WriteRaw("inflating.bif", Packed(twice));
  const struct {
    const char* file;
    const char* caption;
    std::string text;  // the whole box text, or a part of it after '~'
  } refused[] = {
      {"v2049.bif", "Loading Cancelled!",
       "ERROR : The file you tried to load has been created with a newer version of this program!\r"
       "Version needed for the chosen file: v8.1 Your version is v8.0!"},
      {"head.bif", "Brumin", "~ends inside its name head"},
      {"corrupt.bif", "Brumin", "~damaged"},
      {"inflating.bif", "Brumin", "~more than 9436 bytes"},
  };
  RunForm([&](brumin::MainForm& f) {
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    EXPECT_EQ(f.costs->value(), 25000);
    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("v2047.bif")));
    EXPECT_EQ(f.costs->value(), 2047);
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    const std::vector<std::string> before = Snapshot(f);
    const std::string code = f.CodeStream;
    for (const auto& c : refused) {
      SCOPED_TRACE(c.file);
      Boxes().clear();
      EXPECT_FALSE(f.LoadBuildingInfo(Buildings(c.file)));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].first, c.caption);
      if (c.text[0] == '~')
        EXPECT_NE(Boxes()[0].second.find(c.text.substr(1)), std::string::npos) << Boxes()[0].second;
      else
        EXPECT_EQ(Boxes()[0].second, c.text);
      EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0 - samplehouse.bif");  // the building still shown
      EXPECT_EQ(Snapshot(f), before);
      EXPECT_EQ(f.CodeStream, code);
      EXPECT_TRUE(f.ScriptSaved);
    }
  });
}

TEST_F(BuildingFileForm, ABuildingWhoseScriptIsMissingOrDamagedLoadsWithAnEmptyScriptAndABox) {
  WriteHouse("noscript.bif", [](TBuildingInfo& b) {
    b.ScriptFile = "gone.mas";
    b.Costs = 111;
  });
  WriteHouse("shortscript.bif", [](TBuildingInfo& b) {
    b.ScriptFile = "short.mas";
    b.Costs = 222;
  });
  testing_support::WriteFileBytes(Buildings("short.mas"), std::string("\x09\0\0\0abc", 7));
  // The preview runs a building's image at once: one that fails the interpreter's check is refused.
  WriteHouse("letterscript.bif", [](TBuildingInfo& b) {
    b.ScriptFile = "letters.mas";
    b.Costs = 333;
  });
  testing_support::WriteFileBytes(Buildings("letters.mas"), std::string("\x04\0\0\0x\r\ny\x08\0\0\0ABCDEFGH", 20));
  struct Case {
    std::string file, script;
    int costs;
    std::string says;  // the problem the box begins with, when the case names it
  };
  std::vector<Case> cases = {{"noscript.bif", "gone.mas", 111, "The script file " + Buildings("gone.mas") + " was not found"},
                             {"shortscript.bif", "short.mas", 222, ""},
                             {"letterscript.bif", "letters.mas", 333, ""}};
  // A script whose name is a socket, a device, a pipe, a folder or a link to one is there, but is no
  // regular file, as the script page's load says too.
  const testing_support::OtherThanFiles others(Buildings(), ".mas");
  for (const auto& n : others.Nodes()) {
    const std::string file = "on-" + n.Name.substr(0, n.Name.size() - 4) + ".bif";
    const int costs = 400 + static_cast<int>(cases.size());
    TBuildingInfo b = sample_building::SampleHouseInfo();
    b.ScriptFile = n.Name;
    b.Costs = costs;
    std::string error;
    ASSERT_TRUE(SaveBuildingFile(Buildings(file), "Sample house", b, error)) << error;
    cases.push_back({file, n.Name, costs, Buildings(n.Name) + " is not a regular file"});
  }
  RunForm([&](brumin::MainForm& f) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
      f.CodeStream = "old code";
      f.srcmemo->setPlainText("old script");
      Boxes().clear();
      ASSERT_TRUE(f.LoadBuildingInfo(Buildings(c.file)));
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].first, "Brumin");
      EXPECT_NE(Boxes()[0].second.find(Buildings(c.script)), std::string::npos) << Boxes()[0].second;
      EXPECT_NE(Boxes()[0].second.find("The building is loaded with an empty script."), std::string::npos)
          << Boxes()[0].second;
      if (!c.says.empty()) {
        EXPECT_EQ(Boxes()[0].second.rfind(c.says + ". ", 0), 0u) << Boxes()[0].second;
      }
      EXPECT_EQ(f.costs->value(), c.costs);
      EXPECT_EQ(f.ScriptFileName, c.script);
      EXPECT_TRUE(f.CodeStream.empty());
      EXPECT_TRUE(f.srcmemo->toPlainText().isEmpty());
    }
  });
}

// Older-layout meshes (a name without ".msh2"): one missing, one cut short; a missing "*.msh2"
// file, which shows the stand-in. The building loads whole, the older-layout rows show no mesh,
// the others theirs, and one box names the three files. A used row that names no mesh ("NONE"),
// loaded or checked by hand, holds none: it is no missing file.
TEST_F(BuildingFileForm, ABuildingWhoseMeshFilesAreMissingOrShortLoadsAndSaysSoInABox) {
  WriteHouse("oldmeshes.bif", [](TBuildingInfo& b) {
    const std::pair<int, const char*> used[] = {{2, "gone.msh"}, {3, "cut.msh"}, {4, "NONE"}, {5, "gone.msh2"}};
    for (const auto& [k, name] : used) {
      b.Meshes[k].FileName = name;
      b.Meshes[k].Used = 1;
    }
    b.Costs = 444;
  });
  testing_support::WriteFileBytes(Buildings("cut.msh"), std::string("\x08\0\0\0", 4));  // 8 vertices, none there
  testing_support::CaptureDebugger();
  RunForm([&](brumin::MainForm& f) {
    Boxes().clear();
    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("oldmeshes.bif")));
    EXPECT_EQ(f.costs->value(), 444);
    EXPECT_EQ(f.ScriptFileName, "samplehouse.mas");
    EXPECT_TRUE(f.MeshRowBoxes[3]->isChecked());
    EXPECT_GT((*f.PreviewBlocks)[1].Mesh.VertexCount, 0);
    EXPECT_EQ((*f.PreviewBlocks)[3].Mesh.VertexCount, 0);
    EXPECT_EQ((*f.PreviewBlocks)[4].Mesh.VertexCount, 0);
    EXPECT_TRUE(f.MeshRowBoxes[5]->isChecked());
    EXPECT_EQ((*f.PreviewBlocks)[5].Mesh.VertexCount, 0);
    EXPECT_EQ((*f.PreviewBlocks)[6].Mesh.VertexCount, sample_mesh::NoMeshFile().vertices.size());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Brumin");
    const std::string& text = Boxes()[0].second;
    EXPECT_NE(text.find("The mesh file " + Buildings("gone.msh") + " was not found"), std::string::npos) << text;
    EXPECT_NE(text.find("The mesh file " + Buildings("cut.msh") + " ends before its counts say"), std::string::npos)
        << text;
    const std::string standIn =
        "The mesh file " + Buildings("gone.msh2") + " was not found: NoMesh.msh2 is shown in its place.";
    EXPECT_NE(text.find(standIn), std::string::npos) << text;
    EXPECT_EQ(text.find("NONE"), std::string::npos) << text;
    // A page change rebuilds the preview without telling again.
    f.Notebook->setCurrentIndex(f.Notebook->currentIndex() == 1 ? 2 : 1);
    QApplication::processEvents();
    EXPECT_EQ(Boxes().size(), 1u);
    // A row still reading "NONE" checked by hand holds no mesh after the next page change either.
    f.Notebook->setCurrentIndex(f.Notebook->count() - 1);  // "Meshes"
    QApplication::processEvents();
    QCheckBox* box = f.MeshRowBoxes[7];
    ASSERT_EQ(f.SGrid_Meshes->cell(1, 7), "NONE");
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    ASSERT_TRUE(box->isChecked());
    f.Notebook->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE((*f.PreviewBlocks)[7].Loaded);
    EXPECT_EQ((*f.PreviewBlocks)[7].Mesh.VertexCount, 0);
    for (const std::string& w : testing_support::Warnings()) EXPECT_EQ(w.find("NONE"), std::string::npos) << w;
    // The sample house names no such file: no box.
    Boxes().clear();
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    EXPECT_TRUE(Boxes().empty());
  });
  platform::SetDebuggerSink(nullptr);
}

// A mesh the author takes by hand, a damaged file picked by double-click or a row naming a missing
// file checked, is told at the next page change as a load tells it, in the same box. A further
// page change does not tell it again; picking the file again, or checking the row again, does.
TEST_F(BuildingFileForm, AMeshThatDoesNotLoadTakenByHandIsToldAsTheLoadTellsIt) {
  testing_support::WriteFileBytes(Buildings("garbage.msh2"), std::string(300, '\x5a'));
  const struct {
    const char* what;
    std::string file;
    bool picked;  // by double-click; else the row's box is checked
  } cases[] = {
      {"a damaged file picked by double-click", "garbage.msh2", true},
      {"a missing file checked by hand", "gone.msh2", false},
  };
  // Per file, a building naming it in row 3: used ("1...") and not used ("0...").
  for (const auto& c : cases) {
    for (const uint8_t used : {0, 1}) {
      TBuildingInfo b = sample_building::SampleHouseInfo();
      b.Meshes[2].FileName = c.file;
      b.Meshes[2].Used = used;
      std::string error;
      ASSERT_TRUE(SaveBuildingFile(Buildings(std::to_string(used) + c.file + ".bif"), "Sample house", b, error))
          << error;
    }
  }
  RunForm([&](brumin::MainForm& f) {
    const int row = 3;
    QCheckBox* box = f.MeshRowBoxes[row];
    const int meshes = f.Notebook->count() - 1;
    const auto turnTo = [&](int page) {
      f.Notebook->setCurrentIndex(page);
      QApplication::processEvents();
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Boxes().clear();
      ASSERT_TRUE(f.LoadBuildingInfo(Buildings("1" + c.file + ".bif")));
      ASSERT_EQ(Boxes().size(), 1u);
      const auto loadTells = Boxes();
      EXPECT_NE(loadTells[0].second.find("The mesh file " + Buildings(c.file)), std::string::npos)
          << loadTells[0].second;

      ASSERT_TRUE(f.LoadBuildingInfo(Buildings("0" + c.file + ".bif")));
      ASSERT_FALSE(box->isChecked());
      turnTo(0);
      turnTo(meshes);
      const auto byHand = [&] {
        if (c.picked) {
          brumin::SetFileDialogRunner([&](QFileDialog&, QString& chosen) {
            chosen = QString::fromStdString(Buildings(c.file));
            return true;
          });
          f.SGrid_MeshesMouseMove(QPoint(f.SGrid_Meshes->columnViewportPosition(1) + 5,
                                         f.SGrid_Meshes->rowViewportPosition(row) + 5));
          f.SGrid_MeshesDblClick();
          brumin::SetFileDialogRunner(nullptr);
        } else {
          QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        }
        ASSERT_TRUE(box->isChecked());
      };
      Boxes().clear();
      byHand();
      EXPECT_TRUE(Boxes().empty());  // told once the preview takes the mesh
      turnTo(0);
      EXPECT_EQ(Boxes(), loadTells);
      turnTo(meshes);
      EXPECT_EQ(Boxes(), loadTells);
      if (!c.picked) {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        turnTo(0);
        turnTo(meshes);
      }
      Boxes().clear();
      byHand();
      turnTo(0);
      EXPECT_EQ(Boxes(), loadTells);
    }
  });
}

TEST_F(BuildingFileForm, ARefusedFileDoesNotBecomeTheSaveTarget) {
  WriteHouse("v2049.bif", [](TBuildingInfo& b) { b.Version = 2049; });
  const std::string newer = testing_support::ReadFileBytes(Buildings("v2049.bif"));
  RunForm([&](brumin::MainForm& f) {
    brumin::SetFileDialogRunner([&](QFileDialog& dlg, QString& chosen) {
      EXPECT_EQ(dlg.objectName(), "DLG_LoadBIF");
      chosen = QString::fromStdString(Buildings("v2049.bif"));
      return true;
    });
    QTest::mouseClick(f.Bn_Open, Qt::LeftButton);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(f.Bn_Save->isEnabled());
    EXPECT_TRUE(f.SaveTarget.empty());
  });
  EXPECT_EQ(testing_support::ReadFileBytes(Buildings("v2049.bif")), newer);
}

TEST_F(BuildingFileForm, ABuildingWithoutScriptAsksForTheScriptFileBeforeItIsSaved) {
  WriteHouse("plain.bif", [](TBuildingInfo& b) { b.ScriptFile = ""; });
  RunForm([&](brumin::MainForm& f) {
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("plain.bif")));
    EXPECT_TRUE(f.srcmemo->toPlainText().isEmpty());
    EXPECT_TRUE(f.CodeStream.empty());
    EXPECT_FALSE(f.ScriptSaved);
    // The script's save is cancelled: no building file either.
    std::vector<std::string> asked;
    brumin::SetFileDialogRunner([&](QFileDialog& dlg, QString&) {
      asked.push_back(dlg.objectName().toStdString());
      return false;
    });
    EXPECT_FALSE(f.SaveBuildingInfo(Buildings("plain2.bif")));
    EXPECT_EQ(asked, std::vector<std::string>{"DLG_SaveScript"});
    EXPECT_FALSE(std::filesystem::exists(Buildings("plain2.bif")));
    // Saved under a name, the script file is written and the building names it.
    brumin::SetFileDialogRunner([&](QFileDialog&, QString& chosen) {
      chosen = QString::fromStdString(Buildings("plain.mas"));
      return true;
    });
    // A script that does not compile is not saved: no building file either.
    f.srcmemo->setPlainText("Begin\n  nosuchproc(1);\nEnd;");
    EXPECT_FALSE(f.SaveBuildingInfo(Buildings("plain2.bif")));
    EXPECT_FALSE(std::filesystem::exists(Buildings("plain2.bif")));
    EXPECT_FALSE(std::filesystem::exists(Buildings("plain.mas")));
    ScriptErrorFlag = false;
    f.srcmemo->setPlainText("definevar frame;");
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("plain2.bif")));
    EXPECT_TRUE(f.ScriptSaved);
    TBuildingInfo b{};
    ShortString<40> head{};
    std::string error;
    ASSERT_TRUE(ReadBuildingFile(Buildings("plain2.bif"), b, head, error)) << error;
    EXPECT_EQ(b.ScriptFile.str(), "plain.mas");
    TScriptFileData script;
    ASSERT_TRUE(ReadScriptFile(Buildings("plain.mas"), script, error)) << error;
    EXPECT_EQ(script.Source, "definevar frame;\r\n");
  });
}

TEST_F(BuildingFileForm, ALanguageWithoutNameEntryTakesAnUnusedOneAndNeverAnotherLanguagesName) {
  RunForm([&](brumin::MainForm& f) {
    for (int i = f.CB_Language->count(); i < 25; ++i) f.CB_Language->addItem(QString("Lang%1").arg(i));
    // Every entry holds another language's name: nothing is shown, nothing stored.
    for (size_t i = 0; i < 20; ++i) f.NameTable[i] = {"Other" + std::to_string(i), "Name" + std::to_string(i)};
    f.NameTable[7] = {"Lang22", ""};  // an entry of its own, though its item lies past the entries
    auto table = f.NameTable;
    f.CB_Language->setCurrentIndex(23);
    f.CB_LanguageChange();
    EXPECT_TRUE(f.E_BuildingName->text().isEmpty());
    QTest::keyClicks(f.E_BuildingName, "Nowhere");
    EXPECT_EQ(std::memcmp(&table, &f.NameTable, sizeof(table)), 0);
    f.CB_Language->setCurrentIndex(22);
    f.CB_LanguageChange();
    QTest::keyClicks(f.E_BuildingName, "Somewhere");
    EXPECT_EQ(f.NameTable[7].Name.str(), "Somewhere");
    // An unused entry is taken by the first language without one.
    f.NameTable[12] = {};
    table = f.NameTable;
    f.CB_Language->setCurrentIndex(23);
    f.CB_LanguageChange();
    EXPECT_TRUE(f.E_BuildingName->text().isEmpty());
    QTest::keyClicks(f.E_BuildingName, "Here");
    EXPECT_EQ(f.NameTable[12].Language.str(), "Lang23");
    EXPECT_EQ(f.NameTable[12].Name.str(), "Here");
    table[12] = f.NameTable[12];
    EXPECT_EQ(std::memcmp(&table, &f.NameTable, sizeof(table)), 0);
    f.NameTable = {};
    // A language with an entry: stored, cut to 40 characters, and shown again.
    f.CB_Language->setCurrentIndex(1);
    f.E_BuildingName->clear();
    QTest::keyClicks(f.E_BuildingName, QString(45, 'x'));
    EXPECT_EQ(f.E_BuildingName->text(), QString(40, 'x'));  // the edit takes no more than the entry keeps
    EXPECT_EQ(f.NameTable[1].Name.str(), std::string(40, 'x'));
    EXPECT_EQ(f.NameTable[1].Language.str(), f.CB_Language->itemText(1).toStdString());
    f.CB_Language->setCurrentIndex(22);
    f.CB_LanguageChange();
    EXPECT_TRUE(f.E_BuildingName->text().isEmpty());
    f.CB_Language->setCurrentIndex(1);
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_BuildingName->text(), QString(40, 'x'));
  });
}

// The list reads only the heads: a file with a good head and a damaged record is listed, and
// "Load it" refuses it with its message and changes nothing; a file shorter than its head is left
// out with a warning.
TEST_F(BuildingFileForm, TheListShowsADamagedFileByItsHeadAndLeavesOutOneShorterThanItsHead) {
  const std::string damaged = std::string("\x07" "Damaged") + std::string(33, '\0') + std::string(20, '\xFF');
  testing_support::WriteFileBytes(Buildings("damaged.bif"), damaged);
  testing_support::WriteFileBytes(Buildings("cut.bif"), std::string("\x05Ho", 3));
  testing_support::WriteFileBytes(Buildings("empty.bif"), "");
  testing_support::CaptureDebugger();
  RunForm([&](brumin::MainForm& f) {
    ASSERT_EQ(f.CB_Filenames->count(), 2);
    EXPECT_EQ(f.CB_Filenames->itemText(0), "Damaged (damaged.bif)");
    EXPECT_EQ(f.CB_Filenames->itemText(1), "Sample house (samplehouse.bif)");
    const std::vector<std::string> before = Snapshot(f);
    f.CB_Filenames->setCurrentIndex(0);
    QTest::mouseClick(f.Bn_Loadit, Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Brumin");
    EXPECT_NE(Boxes()[0].second.find("damaged.bif is damaged"), std::string::npos) << Boxes()[0].second;
    EXPECT_EQ(Snapshot(f), before);
    EXPECT_FALSE(f.Bn_Save->isEnabled());
    EXPECT_TRUE(f.SaveTarget.empty());
  });
  EXPECT_EQ(testing_support::ReadFileBytes(Buildings("damaged.bif")), damaged);
  int warned = 0;
  for (const std::string& w : testing_support::Warnings())
    warned += w.find("Left out of the building list") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warned, 2);
  platform::SetDebuggerSink(nullptr);
}

TEST_F(BuildingFileForm, ARefusedOpenKeepsTheCaptionAndTheSaveTargetOnTheBuildingShown) {
  editor_files::ExpectARefusedOpenKeepsTheCaptionAndTheSaveTarget(Files());
}

// A named pipe with a building's or a script's name: opened, it would wait for a writer for ever.
// The start-up leaves it out of the list, "Open file" and the script page's "Load" refuse it at once.
TEST_F(BuildingFileForm, ANamedPipeIsLeftOutOfTheListAndRefusedByOpenFileAndLoad) {
  ASSERT_EQ(mkfifo(Buildings("pipe.bif").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(Buildings("pipe.mas").c_str(), 0600), 0);
  testing_support::CaptureDebugger();
  RunForm([&](brumin::MainForm& f) {
    ASSERT_EQ(f.CB_Filenames->count(), 1);
    EXPECT_EQ(f.CB_Filenames->itemText(0), "Sample house (samplehouse.bif)");
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    f.SaveTarget = Sample();
    const std::vector<std::string> before = Snapshot(f);
    const std::string code = f.CodeStream;
    const struct {
      QPushButton* button;
      std::string file, says;
    } cases[] = {
        {f.Bn_Open, Buildings("pipe.bif"),
         "Cannot open the building file " + Buildings("pipe.bif") + " (not a regular file)"},
        {f.LoadSB, Buildings("pipe.mas"), Buildings("pipe.mas") + " is not a regular file"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      Boxes().clear();
      editor_test::ClickWithDialogAnswer(c.button, c.file);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_NE(Boxes()[0].second.find(c.says), std::string::npos) << Boxes()[0].second;
      EXPECT_EQ(Snapshot(f), before);
      EXPECT_EQ(f.CodeStream, code);
      EXPECT_EQ(f.SaveTarget, Sample());
    }
  });
  int warned = 0;
  for (const std::string& w : testing_support::Warnings())
    warned += w.find("Left out of the building list: Cannot open the building file " + Buildings("pipe.bif") +
                     " (not a regular file)") != std::string::npos;
  EXPECT_EQ(warned, 1);
  platform::SetDebuggerSink(nullptr);
}

// Typed numbers are read as the controls show them, the longest number at the start of the text
// with its sign and point, and the 3D view reads the grid texts as saving does: every text the save
// takes previews as the value the file receives. The save takes only a text that is wholly a
// number (blanks around it aside) and refuses any other naming the field. The smoke point and the
// box are saved the same way.
TEST_F(BuildingFileForm, GridTextsPreviewAsTheyAreSaved) {
  std::string error;
  ASSERT_TRUE(WriteScriptFile(Buildings("grid.mas"), "definevar frame;\r\nBegin\r\nEnd;\r\n", {}, error)) << error;
  struct Case {
    const char* text;
    float value;    // as a float field, in the view
    int32_t whole;  // as an integer field, in the view
    bool savedFloat, savedWhole;  // whether a float field, a byte field saves the text
  };
  const Case cases[] = {{"0.5 ", 0.5f, 0, true, false},   {"-3.7", -3.7f, -3, true, false},
                        {"2.5x", 2.5f, 2, false, false},  {"1.5 ", 1.5f, 1, true, false},
                        {" 7", 7.0f, 7, true, true},      {"1e2", 100.0f, 1, true, false},
                        {"abc", 0.0f, 0, false, false},   {"", 0.0f, 0, true, true},
                        {"$1A", 0.0f, 26, false, true},   {"1.9", 1.9f, 1, true, false},
                        {"4.75 ", 4.75f, 4, true, false}, {"-12", -12.0f, -12, true, false}};
  RunForm([&](brumin::MainForm& f) {
    f.ScriptFileName = "grid.mas";
    f.ScriptSaved = true;
    f.MeshRowBoxes[1]->setChecked(true);
    f.SGrid_Meshes->setCell(1, 1, "'samplehouse.msh2'");
    int page = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("\"") + c.text + "\"");
      for (int col = 1; col <= 3; ++col) f.SGrid_Nodes->setCell(col, 1, c.text);
      for (int col = 4; col <= 5; ++col) f.SGrid_Nodes->setCell(col, 1, c.text);
      for (int col = 2; col <= 7; ++col) f.SGrid_Meshes->setCell(col, 1, c.text);
      for (QLineEdit* e : {f.smokeposx, f.smokeposy, f.smokeposz, f.btop}) e->setText(c.text);
      page = page == 4 ? 5 : 4;  // each change of page rebuilds the preview
      f.Notebook->setCurrentIndex(page);
      const brumin::TPreviewNode& node = f.PreviewNodes[1];
      EXPECT_EQ(std::vector<float>({node.X, node.Y, node.Z}), std::vector<float>(3, c.value));
      EXPECT_EQ(node.Next1, c.whole);
      EXPECT_EQ(node.Next2, c.whole);
      const brumin::TPreviewPlacement& row = (*f.PreviewBlocks)[1].RowPlacement;
      EXPECT_EQ(std::vector<float>({row.X, row.Y, row.Z, row.Nick, row.Gier, row.Roll}),
                std::vector<float>(6, c.value));

      // Node numbers are stored in 8 bits: a text that is not one number of 0..255 refuses the
      // save; so does a float text that is not wholly a number.
      const auto expectRefused = [&](const std::string& refusal) {
        EXPECT_FALSE(f.SaveBuildingInfo(Buildings("grid.bif")));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].second.rfind("The building was not saved: " + refusal, 0), 0u) << Boxes()[0].second;
        Boxes().clear();
      };
      const bool wholeFits = c.savedWhole && c.whole >= 0;
      if (!wholeFits) {
        expectRefused("Node 1, Next1 keeps whole numbers");
        for (int col = 4; col <= 5; ++col) f.SGrid_Nodes->setCell(col, 1, "0");
      }
      if (!c.savedFloat) {
        expectRefused("Bounding box, Top keeps numbers");
        continue;
      }
      ShortString<40> head;
      TBuildingInfo saved{};
      ASSERT_TRUE(f.SaveBuildingInfo(Buildings("grid.bif")));
      ASSERT_TRUE(ReadBuildingFile(Buildings("grid.bif"), saved, head, error)) << error;

      const TVector& p = saved.Nodes[0].Position;
      EXPECT_EQ(std::vector<float>({node.X, node.Y, node.Z}), std::vector<float>({p.x, p.y, p.z}));
      const TInfoMeshRow& m = saved.Meshes[0];
      EXPECT_EQ(std::vector<float>({row.X, row.Y, row.Z, row.Nick, row.Gier, row.Roll}),
                std::vector<float>({m.X, m.Y, m.Z, m.Nick, m.Gier, m.Roll}));
      EXPECT_EQ(std::vector<float>({saved.SmokePosition.x, saved.SmokePosition.y, saved.SmokePosition.z, saved.BoundTop}),
                std::vector<float>(4, c.value));
      EXPECT_EQ(saved.Nodes[0].Next1, wholeFits ? c.whole : 0);
      EXPECT_EQ(saved.Nodes[0].Next2, wholeFits ? c.whole : 0);
    }
    EXPECT_TRUE(Boxes().empty());
  });
}

// A loaded float is shown with one decimal, and with as many more as it needs to read back: a
// load and a save keep every value, however many decimals it has.
TEST_F(BuildingFileForm, FloatsShowAsManyDecimalsAsTheyNeedSoALoadAndSaveKeepThem) {
  WriteHouse("fine.bif", [](TBuildingInfo& b) {
    b.BoundTop = 0.25f;
    b.BoundBottom = 12.5f;
    b.SmokePosition = {3.14159f, 1e-7f, -4999.987f};
    b.Meshes[0].X = 1e10f;
    b.Meshes[0].Y = 3.4e38f;
    b.Nodes[0].Position = {0.1f, -0.001f, 2.0f / 3.0f};
  });
  RunForm([&](brumin::MainForm& f) {
    ASSERT_TRUE(f.LoadBuildingInfo(Buildings("fine.bif")));
    EXPECT_EQ(f.btop->text(), "0.25");
    EXPECT_EQ(f.bbottom->text(), "12.5");
    EXPECT_EQ(f.smokeposx->text(), "3.14159");
    EXPECT_EQ(f.SGrid_Nodes->cell(1, 1), "0.1");
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("fine2.bif")));
    EXPECT_TRUE(Boxes().empty());
  });
  TBuildingInfo written{}, saved{};
  ShortString<40> head;
  std::string error;
  ASSERT_TRUE(ReadBuildingFile(Buildings("fine.bif"), written, head, error)) << error;
  ASSERT_TRUE(ReadBuildingFile(Buildings("fine2.bif"), saved, head, error)) << error;
  EXPECT_EQ(saved.SmokePosition.y, 1e-7f);
  EXPECT_EQ(saved.Meshes[0].Y, 3.4e38f);
  EXPECT_TRUE(BuildingInfoToBytes(saved) == BuildingInfoToBytes(written));
}


// The file dialogs answer with the next of the names given (none left: cancelled).
class BuildingNames : public BuildingFileForm {
 protected:
  void TearDown() override {
    ScriptErrorFlag = false;
    BuildingFileForm::TearDown();
  }
  void Answer(std::initializer_list<std::string> paths) {
    answers_.assign(paths.begin(), paths.end());
    brumin::SetFileDialogRunner([this](QFileDialog&, QString& chosen) {
      if (answers_.empty()) return false;
      chosen = QString::fromStdString(answers_.front());
      answers_.erase(answers_.begin());
      return true;
    });
  }
  std::vector<std::string> answers_;
};

const char* const kTypedScript = "definevar frame;\nBegin\nEnd;";

// A script and a mesh whose names hold letters beyond ASCII are looked for under the names the
// disk gave them, and under the record's bytes where a copy from a Windows-1252 system keeps those;
// documents named in other scripts are files of their own.
TEST_F(BuildingNames, LettersBeyondAsciiNameTheFilesTheAuthorChose) {
  std::filesystem::copy_file(Buildings("samplehouse.msh2"), Buildings("würfel.msh2"));
  RunForm([&](brumin::MainForm& f) {
    ASSERT_TRUE(f.LoadBuildingInfo(Sample()));
    const uint16_t houseVertices = (*f.PreviewBlocks)[1].Mesh.VertexCount;
    ASSERT_GT(houseVertices, 0);
    f.SGrid_Meshes->setCell(1, 1, QString::fromUtf8("'würfel.msh2'"));  // as the picker puts it
    f.srcmemo->setPlainText(kTypedScript);
    Answer({Buildings("zug.bif"), Buildings("zug-ä.mas")});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(f.ScriptFileName, "zug-\xE4.mas");  // the record's spelling
    ASSERT_TRUE(std::filesystem::exists(Buildings("zug-ä.mas")));
    // The script and the mesh as saved, then renamed to the record's bytes.
    using TFileNames = std::pair<std::string, std::string>;
    TFileNames held = {"zug-ä.mas", "würfel.msh2"};
    for (const TFileNames& names : {held, TFileNames{"zug-\xE4.mas", "w\xFCrfel.msh2"}}) {
      SCOPED_TRACE(names.first);
      std::filesystem::rename(Buildings(held.first), Buildings(names.first));
      std::filesystem::rename(Buildings(held.second), Buildings(names.second));
      held = names;
      f.srcmemo->setPlainText("Begin End;");
      f.ScriptSaved = true;
      (*f.PreviewBlocks)[1].Mesh.VertexCount = 0;
      ASSERT_TRUE(f.LoadBuildingInfo(Buildings("zug.bif")));
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(f.srcmemo->toPlainText().toStdString(), kTypedScript);
      EXPECT_EQ((*f.PreviewBlocks)[1].Mesh.VertexCount, houseVertices);  // the house mesh, found
    }

    // Two documents whose names the code page cannot spell.
    Answer({Buildings("дом.bif")});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    f.costs->setValue(777);
    Answer({Buildings("кот.bif")});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Corvane Brumin v8.0 - кот.bif"));
    ASSERT_TRUE(std::filesystem::exists(Buildings("дом.bif")));
    EXPECT_NE(testing_support::ReadFileBytes(Buildings("дом.bif")),
              testing_support::ReadFileBytes(Buildings("кот.bif")));
    Answer({Buildings("дом.bif")});
    QTest::mouseClick(f.Bn_Open, Qt::LeftButton);
    EXPECT_NE(f.costs->value(), 777);
    EXPECT_TRUE(Boxes().empty());
  });
}

// Meshes and a sound picked with letters beyond ASCII are kept in the record's spelling
// (Windows-1252) and found again: the saved building loads back the same names and meshes, and each
// mesh finds the texture it names in that spelling, not the decoy its bytes would name on the disk.
// A file whose name on the disk is Windows-1252 bytes (the dialog shows it with U+FFFD) is kept as
// those bytes and found again as that file.
TEST_F(BuildingNames, FilesPickedBeyondAsciiAreSavedInTheRecordsSpellingAndFoundAgain) {
  const std::vector<record_names::Spelling>& spellings = record_names::LoadedSpellings();
  record_names::WriteMeshesNamingTheirTextures(Buildings(), base_ + "gfx/");
  std::filesystem::create_directory(base_ + "sfx");
  for (const record_names::Spelling* sound : {&spellings[2], &spellings.back()})
    testing_support::WriteFileBytes(base_ + "sfx/" + sound->disk + ".wav", "RIFF");
  RunForm([&](brumin::MainForm& f) {
    ASSERT_TRUE(f.SaveBuildingInfo(Buildings("plain.bif")));
    std::vector<QString> cells;
    for (size_t i = 0; i < spellings.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      Answer({Buildings(spellings[i].disk + ".msh2")});
      f.SGrid_MeshesMouseMove(QPoint(f.SGrid_Meshes->columnViewportPosition(1) + 5,
                                     f.SGrid_Meshes->rowViewportPosition(row) + 5));
      f.SGrid_MeshesDblClick();
      cells.push_back(f.SGrid_Meshes->cell(1, row));
      EXPECT_TRUE(cells.back().contains(platform::FromWinText(spellings[i].record))) << cells.back().toStdString();
    }
    for (const record_names::Spelling* sound : {&spellings[2], &spellings.back()}) {
      SCOPED_TRACE(sound->what);
      Answer({base_ + "sfx/" + sound->disk + ".wav"});
      f.Button_LoadSound->click();
      EXPECT_TRUE(Boxes().empty()) << Boxes()[0].second;
      f.ScriptSaved = true;  // the building names no script
      ASSERT_TRUE(f.SaveBuildingInfo(Buildings("named.bif")));
      TBuildingInfo saved{};
      ShortString<40> head;
      std::string error;
      ASSERT_TRUE(ReadBuildingFile(Buildings("named.bif"), saved, head, error)) << error;
      for (size_t i = 0; i < spellings.size(); ++i)
        EXPECT_EQ(saved.Meshes[i].FileName.str(), spellings[i].record + ".msh2") << spellings[i].what;
      EXPECT_EQ(saved.Sound15Minutes.str(), sound->record + ".wav");

      ASSERT_TRUE(f.LoadBuildingInfo(Buildings("plain.bif")));
      ASSERT_TRUE(f.LoadBuildingInfo(Buildings("named.bif")));
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(f.E_Sound15M->text(), platform::FromWinText(sound->record + ".wav"));
      for (size_t i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(spellings[i].what);
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(f.SGrid_Meshes->cell(1, row), cells[i]);
        const brumin::TMeshBlock& mesh = (*f.PreviewBlocks)[static_cast<size_t>(row)].Mesh;
        EXPECT_EQ(mesh.VertexCount, 24);  // the box, not the stand-in
        EXPECT_EQ(brumin::MeshTextureTable[mesh.SlotAt(1)].Width, record_names::kNamedSide);
      }
    }
  });
}

TEST_F(BuildingNames, NamesFromTheDiskShowAsTheDiskSpellsThem) {
  editor_files::ExpectNamesFromTheDiskShowAsTheDiskSpellsThem(Files());
}

TEST_F(BuildingNames, ANameChosenBackAsItShowsIsTheFileItShowsFor) {
  editor_files::ExpectANameChosenBackAsItShowsIsTheFileItShowsFor(Files());
}

TEST_F(BuildingNames, AScriptChosenBackAsItShowsIsTheFileItShowsFor) {
  editor_files::ExpectAScriptChosenBackAsItShowsIsTheFileItShowsFor(Files());
}

// A base folder whose path is not UTF-8: the dialogs cannot show the work folder, which the author
// is told once; an edited script and the building, saved under a name typed alone, go into the work
// folder, and the building finds its script there.
TEST_F(BuildingNames, AWorkFolderTheDialogsCannotShowTakesANameTypedAlone) {
  const std::string moved = base_.substr(0, base_.size() - 1) + "-s5-\xE4/";
  std::filesystem::rename(base_, moved);
  base_ = moved;
  testing_support::WriteFileBytes(base_ + "brumin.ini", base_.substr(0, base_.size() - 1) + "\r\n");
  ASSERT_EQ(chdir(base_.c_str()), 0);
  const std::string work = Buildings();
  const std::string shownWork = platform::FromDiskName(work).toStdString();
  RunForm([&](brumin::MainForm& f) {
    LoadItFromTheList(f, "samplehouse.bif");
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0].second;
    const QString edited = f.srcmemo->toPlainText() + "\n";
    f.srcmemo->setPlainText(edited);
    editor_files::TKeyboardAnswer answer{"haus.mas", true, {}};
    editor_files::AnswerDialogsByKeyboard(answer);
    f.SaveSB->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].second.find("cannot show the folder " + shownWork), std::string::npos) << Boxes()[0].second;
    ASSERT_TRUE(std::filesystem::exists(work + "haus.mas"));
    EXPECT_TRUE(f.ScriptSaved);
    EXPECT_EQ(f.ScriptFileName, "haus.mas");
    answer.Typed = "samplevane.msh2";
    f.SGrid_MeshesMouseMove(QPoint(f.SGrid_Meshes->columnViewportPosition(1) + 5,
                                   f.SGrid_Meshes->rowViewportPosition(3) + 5));
    f.SGrid_MeshesDblClick();
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 3), "'samplevane.msh2'");
    answer.Typed = "haus.bif";
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(Boxes().size(), 1u);  // said once
    EXPECT_EQ(f.SaveTarget, work + "haus.bif");
    f.srcmemo->setPlainText("begin end;");
    ASSERT_TRUE(f.LoadBuildingInfo(work + "haus.bif"));
    EXPECT_EQ(f.srcmemo->toPlainText(), edited);
    EXPECT_EQ(Boxes().size(), 1u);
    brumin::SetFileDialogRunner(nullptr);
  });
}

TEST_F(BuildingNames, AFolderShownInPlaceOfTheWorkFolderKeepsItsOwnFiles) {
  base_ = editor_files::MoveBaseToANameNotUtf8(base_, "brumin.ini");
  editor_files::ExpectAFolderShownInPlaceOfTheWorkFolderKeepsItsOwnFiles(Files(), base_);
}

TEST_F(BuildingNames, ANameTypedAsTheFieldShowsItIsTheFileTheRecordNames) {
  editor_files::ExpectANameTypedAsTheFieldShowsItIsTheFileTheRecordNames(Files(), base_);
}

TEST_F(BuildingNames, APickedNameWithAnUnassignedByteIsSavedAsTheFileItNames) {
  editor_files::ExpectAPickedNameWithAnUnassignedByteIsSavedAsTheFileItNames(Files(), base_);
}

TEST_F(BuildingNames, ANameHoldingANulIsRefused) { editor_files::ExpectANameHoldingANulIsRefused(Files()); }

TEST_F(BuildingNames, TheScriptDialogsOfferTheScriptTheLoadFound) {
  editor_files::ExpectTheScriptDialogsOfferTheScriptTheLoadFound(Files());
}

TEST_F(BuildingNames, AShownReplacementCharacterIsNoLetterOfANewName) {
  editor_files::ExpectAShownReplacementCharacterIsNoLetterOfANewName(Files());
}

TEST_F(BuildingNames, ARemovedWorkFolderIsSaidBeforeASaveGoesElsewhere) {
  editor_files::ExpectARemovedWorkFolderIsSaidBeforeASaveGoesElsewhere(Files(), base_);
}

TEST_F(BuildingNames, ALanguageNamedBeyondAsciiFindsItsEntries) {
  editor_files::ExpectALanguageNamedBeyondAsciiFindsItsEntries(Files(), base_);
}

TEST_F(BuildingNames, SaveAsANameDifferingOnlyInLetterCaseAsksBeforeItReplacesTheFile) {
  const std::string sample = testing_support::ReadFileBytes(Sample());
  RunForm([&](brumin::MainForm& f) {
    f.costs->setValue(4711);
    f.ScriptSaved = true;  // a building without a script
    {
      editor_test::AnsweredQuestions no(false);
      Answer({Buildings("SampleHouse.bif")});
      QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
      ASSERT_EQ(no.Asked, std::vector<std::string>{"samplehouse.bif already exists.\nDo you want to replace it?"});
      EXPECT_EQ(testing_support::ReadFileBytes(Sample()), sample);
      EXPECT_EQ(f.SaveTarget, "");
      EXPECT_FALSE(f.Bn_Save->isEnabled());
      EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0");
    }
    editor_test::AnsweredQuestions yes(true);
    Answer({Buildings("SampleHouse.bif")});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(yes.Asked.size(), 1u);
    EXPECT_NE(testing_support::ReadFileBytes(Sample()), sample);
    EXPECT_EQ(f.SaveTarget, Sample());
    EXPECT_EQ(f.windowTitle(), "Corvane Brumin v8.0 - samplehouse.bif");
    EXPECT_FALSE(std::filesystem::exists(Buildings("SampleHouse.bif")));
    EXPECT_TRUE(Boxes().empty());
  });
}

// The script page's "Save" asks as "Save file as" does: a building whose record spells the script
// in any letter case would otherwise find either of two files.
TEST_F(BuildingNames, TheScriptSaveOfANameDifferingOnlyInLetterCaseAsksBeforeItReplacesTheFile) {
  const std::string script = testing_support::ReadFileBytes(Buildings("samplehouse.mas"));
  const std::string building = testing_support::ReadFileBytes(Sample());
  const std::vector<std::string> folder = testing_support::FolderEntries(Buildings());
  const std::vector<std::string> question = {"samplehouse.mas already exists.\nDo you want to replace it?"};
  RunForm([&](brumin::MainForm& f) {
    f.srcmemo->setPlainText(kTypedScript);
    {
      editor_test::AnsweredQuestions no(false);
      // "Save" on the page: No writes nothing and says nothing more.
      Answer({Buildings("SampleHouse.mas")});
      QTest::mouseClick(f.SaveSB, Qt::LeftButton);
      EXPECT_EQ(no.Asked, question);
      EXPECT_TRUE(Boxes().empty());
      // The save a building's save asks for first: No writes neither file, and the box says so.
      no.Asked.clear();
      Answer({Buildings("samplehouse.bif"), Buildings("SAMPLEHOUSE.MAS")});
      QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
      EXPECT_EQ(no.Asked, question);
      EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{
                             {"Brumin", "The script and the building were not saved: the script's file "
                                        "samplehouse.mas was not replaced."}}));
      EXPECT_EQ(testing_support::FolderEntries(Buildings()), folder);
      EXPECT_EQ(testing_support::ReadFileBytes(Buildings("samplehouse.mas")), script);
      EXPECT_EQ(testing_support::ReadFileBytes(Sample()), building);
      EXPECT_FALSE(f.ScriptSaved);
      Boxes().clear();
    }
    // Yes writes the existing file, and the record names it as the disk spells it.
    editor_test::AnsweredQuestions yes(true);
    Answer({Buildings("SampleHouse.mas")});
    QTest::mouseClick(f.SaveSB, Qt::LeftButton);
    EXPECT_EQ(yes.Asked, question);
    EXPECT_TRUE(f.ScriptSaved);
    EXPECT_EQ(f.ScriptFileName, "samplehouse.mas");
    EXPECT_NE(testing_support::ReadFileBytes(Buildings("samplehouse.mas")), script);
    EXPECT_FALSE(std::filesystem::exists(Buildings("SampleHouse.mas")));
    EXPECT_TRUE(Boxes().empty());
  });
}

// The script lies in the work folder, where the script dialog saves it, wherever the building is
// saved; a name the building cannot keep or would read as no script is refused at the save.
TEST_F(BuildingNames, TheScriptIsFoundInTheWorkFolderAndNamesItCannotKeepAreRefused) {
  std::filesystem::create_directory(base_ + "other");
  RunForm([&](brumin::MainForm& f) {
    f.srcmemo->setPlainText(kTypedScript);
    for (const std::string& refused : {std::string(37, 'l') + ".mas", std::string("none.mas")}) {
      Answer({Buildings(refused)});
      QTest::mouseClick(f.SaveSB, Qt::LeftButton);
      EXPECT_FALSE(std::filesystem::exists(Buildings(refused)));
      EXPECT_FALSE(f.ScriptSaved);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].second.rfind("The script was not saved: its name ", 0), 0u) << Boxes()[0].second;
      Boxes().clear();
    }
    Answer({base_ + "other/r.bif", Buildings("r.mas")});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(base_ + "other/r.bif"));
    ASSERT_TRUE(std::filesystem::exists(Buildings("r.mas")));
    f.srcmemo->setPlainText("Begin End;");
    f.ScriptSaved = true;
    Answer({base_ + "other/r.bif"});
    QTest::mouseClick(f.Bn_Open, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.srcmemo->toPlainText().toStdString(), kTypedScript);
    EXPECT_EQ(f.ScriptFileName, "r.mas");
  });
}

TEST_F(BuildingNames, ASaveThatWritesNothingSaysSoAndKeepsTheCaptionAndTheTarget) {
  RunForm([&](brumin::MainForm& f) {
    Answer({Sample()});
    QTest::mouseClick(f.Bn_Open, Qt::LeftButton);
    const QString caption = f.windowTitle();
    ASSERT_EQ(caption, "Corvane Brumin v8.0 - samplehouse.bif");
    f.srcmemo->setPlainText(kTypedScript);
    Answer({Buildings("silent.bif")});  // the script dialog is cancelled
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(Buildings("silent.bif")));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(std::string("Brumin"),
                                         std::string("The script and the building were not saved: the script's "
                                                     "file was not chosen.")));
    EXPECT_EQ(f.windowTitle(), caption);
    EXPECT_EQ(f.SaveTarget, Sample());
  });
}

// Every save that replaces a file, onto a read-only one or into a read-only folder: refused with a
// box that names the file (or the folder) as read-only, the file as it was (inode, time, bytes),
// nothing new in the folder, and the work still in the window, unsaved. Run as root too, as the CI
// runs: the permission bits count, not what root may do.
TEST_F(BuildingNames, SavesOntoAReadOnlyFileOrIntoAReadOnlyFolderWriteNothingAndKeepTheWork) {
  // The listing is written before the folder is taken.
  editor_files::ExpectSavesOntoAReadOnlyFileOrIntoAReadOnlyFolderWriteNothingAndKeepTheWork(
      Files(), "samplehouse.bif", "samplehouse.mas",
      [](brumin::MainForm& f) { QTest::mouseClick(f.CompileB, Qt::LeftButton); });
}

// "Save file as", "Save file" and the script page's "Save" onto a name that is, or links to, a pipe,
// a socket, a folder or a device, in the work folder or outside it: refused with a box naming the
// file, nothing written, the node as it was, and the work still unsaved in the window. A building
// save whose script would go to such a name writes neither file.
TEST_F(BuildingNames, SavesOntoWhatIsNoRegularFileWriteNothingAndKeepTheWork) {
  using testing_support::OtherThanFiles;
  const OtherThanFiles documents(Buildings(), ".bif");
  const OtherThanFiles scripts(Buildings(), ".mas");
  const std::string sample = testing_support::ReadFileBytes(Sample());
  const auto refused = [](const std::string& path) {
    return "Saving failed: " + path + " is not a regular file. The file " + path + " was left as it was.";
  };
  using Boxed = std::vector<std::pair<std::string, std::string>>;
  RunForm([&](brumin::MainForm& f) {
    Answer({Sample()});
    QTest::mouseClick(f.Bn_Open, Qt::LeftButton);
    f.costs->setValue(4711);
    f.srcmemo->setPlainText(kTypedScript);
    QTest::mouseClick(f.CompileB, Qt::LeftButton);  // the listing is written before the folder is taken
    const std::vector<std::string> entries = testing_support::FolderEntries(Buildings());
    const QString caption = f.windowTitle();
    f.ScriptSaved = true;  // the documents first, with a script that needs no save
    for (const auto& n : documents.Nodes()) {
      SCOPED_TRACE(n.What);
      const std::string path = Buildings(n.Name);
      const std::string before = OtherThanFiles::State(path);
      Answer({path});
      QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
      EXPECT_EQ(f.SaveTarget, Sample());
      f.SaveTarget = path;  // "Save file" aimed at it
      QTest::mouseClick(f.Bn_Save, Qt::LeftButton);
      f.SaveTarget = Sample();
      EXPECT_EQ(Boxes(), (Boxed{{"Brumin", refused(path)}, {"Brumin", refused(path)}}));
      Boxes().clear();
      EXPECT_EQ(OtherThanFiles::State(path), before);
      EXPECT_EQ(f.windowTitle(), caption);
      EXPECT_EQ(f.costs->value(), 4711);
    }
    f.ScriptSaved = false;
    for (const auto& n : scripts.Nodes()) {
      SCOPED_TRACE(n.What);
      const std::string path = Buildings(n.Name);
      const std::string before = OtherThanFiles::State(path);
      Answer({path});
      QTest::mouseClick(f.SaveSB, Qt::LeftButton);
      EXPECT_EQ(Boxes(), (Boxed{{"Brumin", refused(path)}}));
      Boxes().clear();
      EXPECT_EQ(OtherThanFiles::State(path), before);
      EXPECT_FALSE(f.ScriptSaved);
      EXPECT_EQ(f.srcmemo->toPlainText().toStdString(), kTypedScript);
    }
    Answer({Buildings("both.bif"), Buildings("topipe.mas")});
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_EQ(Boxes(), (Boxed{{"Brumin", refused(Buildings("topipe.mas")) +
                                             "\nThe script and the building were not saved."}}));
    EXPECT_FALSE(f.ScriptSaved);
    EXPECT_EQ(f.SaveTarget, Sample());
    EXPECT_EQ(testing_support::FolderEntries(Buildings()), entries);
  });
  EXPECT_EQ(testing_support::ReadFileBytes(Sample()), sample);
}

// The pickers take a file whose name the record keeps whole, a mesh only from the work folder.
TEST_F(BuildingNames, FilePickersTakeOnlyNamesTheRecordKeeps) {
  RunForm([&](brumin::MainForm& f) {
    const int row = 3;
    const auto pickMesh = [&] {
      f.SGrid_MeshesMouseMove(QPoint(f.SGrid_Meshes->columnViewportPosition(1) + 5,
                                     f.SGrid_Meshes->rowViewportPosition(row) + 5));
      f.SGrid_MeshesDblClick();
    };
    struct Case {
      std::string path;
      const char* refusal;  // nullptr: taken
    };
    const std::string fits = "ä" + std::string(34, 'x') + ".msh2";  // 40 characters
    const Case meshes[] = {
        {Buildings(fits), nullptr},
        {Buildings("x" + fits), "The mesh of row 3 was not taken: its name \"x\xC3\xA4"},
        {Buildings("дом.msh2"), "The mesh of row 3 was not taken: its name \"дом.msh2\" holds characters"},
        {base_ + "gfx/" + fits, "The mesh of row 3 was not taken: choose it in the work folder "},
    };
    for (const Case& c : meshes) {
      SCOPED_TRACE(c.path);
      Boxes().clear();
      Answer({c.path});
      pickMesh();
      EXPECT_EQ(f.SGrid_Meshes->cell(1, row), "'" + QString::fromStdString(fits) + "'");
      ASSERT_EQ(Boxes().size(), c.refusal ? 1u : 0u);
      if (c.refusal) {
        EXPECT_EQ(Boxes()[0].second.rfind(c.refusal, 0), 0u) << Boxes()[0].second;
      }
    }
    const std::string sound = std::string(36, 's') + ".wav";
    Boxes().clear();
    Answer({base_ + "sfx/" + sound});
    f.Button_LoadSound->click();
    Answer({base_ + "sfx/s" + sound});
    f.Button_LoadSound->click();
    EXPECT_EQ(f.E_Sound15M->text().toStdString(), sound);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "The sound was not taken: its name \"s" + sound +
                                     "\" has 41 characters, and the file keeps 40.");
    // A byte the code page leaves free is kept by its own bytes, as a loaded record keeps it; a
    // control character is refused as what it is.
    testing_support::WriteFileBytes(base_ + "sfx/bell\x81.wav", "RIFF");
    Boxes().clear();
    Answer({base_ + "sfx/bell\x81.wav"});
    f.Button_LoadSound->click();
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].second;
    EXPECT_EQ(f.E_Sound15M->text(), platform::FromWinText("bell\x81.wav"));
    testing_support::WriteFileBytes(base_ + "sfx/bell\x1B.wav", "RIFF");
    Answer({base_ + "sfx/bell\x1B.wav"});
    f.Button_LoadSound->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "The sound was not taken: its name \"bell\x1B.wav\" holds the control character "
                                 "0x1B, which the field cannot show.");
  });
}

}  // namespace

}  // namespace test_apps_brumin_buildingfile_test
