// The editing pages of the running window: their controls and texts, the names per language,
// the grids, the pickers, the sound and script pages, and the two tools.
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "engine/base/worldstate.h"
#include "engine/files/vehiclefile.h"
#include "engine/mesh/mesh.h"
#include "engine/render/graphics.h"
#include "platform/wintext.h"
#include "script/gamecommands.h"
#include "tests/apps/vadrel/form_fixture.h"
#include "tests/support/record_names.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_vadrel_pages_test {

namespace {

using testing_support::WriteFileBytes;
using vadrel::MainForm;
using vadrel_test::Boxes;
using vadrel_test::Find;
using vadrel_test::SeenDialog;
using vadrel_test::VadrelForm;

using vadrel_test::CellCentre;
using vadrel_test::DoubleClickCell;

TEST_F(VadrelForm, PagesHoldTheirControlsWithTheirTexts) {
  RunForm([&](MainForm& f) {
    QStringList tabs;
    for (int i = 0; i < f.Notebook->count(); ++i) tabs << f.Notebook->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General", "Bounding box", "Script", "Points", "Meshes", "SpecialVars", "Sound",
                                 "Light"}));

    const std::pair<const char*, const char*> edits[] = {
        {"E_Vehiclename", ""},     {"E_Startyear", "1800"}, {"E_Lastyear", "2000"},  {"E_PsgrCapacity", ""},
        {"E_Price", ""},           {"E_CostsPerYear", "0"}, {"E_CostsPerKM", "0"},   {"coplength", "0"},
        {"axlength", "0"},         {"coplength2", "0"},     {"E_NextVehicle", ""},   {"E_NextVehicle2", ""},
        {"E_SmokeX", "0.0"},       {"smokeposy", "0.0"},    {"smokeposz", "0.0"},    {"E_Power", ""},
        {"E_MaxSpeed", "0"},       {"E_Weight", "0"},       {"E_Wheelsize", "0"},    {"E_LoadingWeight", "0"},
        {"E_Volume", "0"},         {"brakespeed", "0"},     {"bbx1", "0.0"},         {"bbz4", "0.0"},
        {"btop", "0.0"},           {"bbottom", "0.0"},      {"sndenginestart", ""},  {"sndmoving", ""},
        {"speed2stepse", "1.0"},   {"sminfactor", "1.0"},   {"smaxsfactor", "1.0"},  {"basesf", "1.0"},
        {"gfrom1", "0.0"},         {"gfrch6", "0.0"},       {"firstsil1", "0"},      {"LastSil2", "0"},
        {"LightCoord3", "0"},      {"firstsi", "1"},        {"silco", "16"},         {"SilRadius", "10.0"},
    };
    for (const auto& e : edits) {
      QLineEdit* w = Find<QLineEdit>(f, e.first);
      if (w) {
        EXPECT_EQ(w->text().toStdString(), e.second) << e.first;
      }
    }
    for (int i = 1; i <= 4; ++i)
      for (const char* axis : {"bbx", "bby", "bbz"}) Find<QLineEdit>(f, (axis + std::to_string(i)).c_str());
    for (int i = 1; i <= 6; ++i) {
      Find<QLineEdit>(f, ("gfrom" + std::to_string(i)).c_str());
      Find<QLineEdit>(f, ("gfrch" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(f.E_Vehiclename->toolTip(), "Name of vehicle in selected language (max. 40 chars)");

    const std::pair<const char*, const char*> checks[] = {
        {"CB_Trainhead", "Trainhead"},     {"CB_Semitrailer", "Semitrailer"},
        {"ewcb", "At end"},                {"IsAddOn_", "AddOn"},
        {"smoking", "Object is smoking"},  {"GoodsMixCB", "Goods mixable"},
        {"CB_b1", "b1"},                   {"CB_b2", "b2"},
        {"IsSteering_", "b3/x"},           {"Light1active", "Light 1 active"},
        {"Light2Active", "Light 2 active"}, {"Light3Active", "Light 3 active"},
        {"ShowLights", "Show lights in 3D-view"}, {"IgnScript", "Ignore scriptchanges"},
        {"CB_Nodes", "Show Nodes"},
    };
    for (const auto& c : checks) {
      QCheckBox* w = Find<QCheckBox>(f, c.first);
      if (!w) continue;
      EXPECT_EQ(w->text().toStdString(), c.second) << c.first;
      EXPECT_FALSE(w->isChecked()) << c.first;
    }

    const struct {
      const char* name;
      const char* caption;
      bool enabled;
    } buttons[] = {
        {"AutoBoundB", "AutoBound", true},     {"CreateSC", "Create", true},
        {"Bn_Load", "Open file", true},        {"Bn_Save", "Save file", false},
        {"Bn_SaveAs", "Save file as", true},   {"Bn_LoadIt", "Load it", true},
        {"Bn_LoadNextVehicle", "...", true},   {"Bn_LoadNextVehicle2", "...", false},
        {"Bn_CompileScript", "Compile", true}, {"Bn_LoadScript", "Load", true},
        {"Bn_SaveScript", "Save", true},       {"Bn_ExecuteScript", "Execute script", true},
    };
    for (const auto& b : buttons) {
      QPushButton* w = Find<QPushButton>(f, b.name);
      if (!w) continue;
      EXPECT_EQ(w->text().toStdString(), b.caption) << b.name;
      EXPECT_EQ(w->isEnabled(), b.enabled) << b.name;
    }

    const std::pair<const char*, QStringList> combos[] = {
        {"CB_Vehicletype", {"Car", "Train", "Plane", "Ship"}},
        {"enginetype", {"None", "Steam", "Electro", "Diesel", "Benzine"}},
        {"CB_Smoketype",
         {"Steam engine smoke (gray)", "Industry smoke (black)", "Reserved1", "Reserved2", "Reserved3", "Reserved4",
          "Reserved5", "Reserved6", "Reserved7"}},
        {"motorsoundt", {"Steamenginetrain", "Car", "Dieseltrain", "Futuristic"}},
        {"gearcc", {"1", "2", "3", "4", "5", "6"}},
        {"prequ1", {"Nothing"}}, {"prequ2", {"Nothing"}}, {"prequ3", {"Nothing"}}, {"prequ4", {"Nothing"}},
    };
    for (const auto& c : combos) {
      QComboBox* w = Find<QComboBox>(f, c.first);
      if (!w) continue;
      QStringList items;
      for (int i = 0; i < w->count(); ++i) items << w->itemText(i);
      EXPECT_EQ(items, c.second) << c.first;
      EXPECT_EQ(w->currentIndex(), 0) << c.first;
    }
    EXPECT_FALSE(f.CB_Language->isEditable());

    std::set<QString> texts;
    for (QLabel* l : f.findChildren<QLabel*>()) texts.insert(l->text());
    for (QGroupBox* g : f.findChildren<QGroupBox*>()) texts.insert(g->title());
    for (const char* t : {"Engine-start", "Engine-off", "Before accelration", "Prebraking", "Braking", "Moving",
                          "Speed-->Steps/s : ", "min. factor:", "max. factor:", "Base:", "Count of gears",
                          "First silouette-point:", "Last", "Coord", "Lightconelengths:", "First", "Count", "Radius",
                          "Top", "Bottom", "DM", "Horsepower", "Smoke", "Sounds", "unused stuff",
                          "Make lightsilouette", "Front of vehicle --> Front axis", "Length of axis",
                          "Back-axis --> End of vehicle", "Label27"})
      EXPECT_TRUE(texts.count(t)) << t;

    // Hidden at start: the gear panel and the assembler view.
    EXPECT_TRUE(f.motorpan->isHidden());
    EXPECT_TRUE(f.Memox->isHidden());
    EXPECT_FALSE(f.srcmemo->isHidden());
    EXPECT_TRUE(f.srcmemo->toPlainText().startsWith("defineproc setrotation,setposition,setnick,setgier,setroll;\n"));
    EXPECT_TRUE(f.srcmemo->toPlainText().endsWith("\n\nBegin\nEnd;"));
    EXPECT_TRUE(f.ScriptSaved);
    EXPECT_FALSE(f.findChild<QWidget*>("motorpan")->findChild<QComboBox*>("gearcc") == nullptr);
  });
}

TEST_F(VadrelForm, NamesFollowTheSelectedLanguage) {
  RunForm([&](MainForm& f) {
    ASSERT_EQ(f.CB_Language->currentText(), "Deutsch");
    QTest::keyClicks(f.E_Vehiclename, "Stadtbus");
    QTest::keyClick(f.CB_Language, Qt::Key_Down);  // the author picks English
    EXPECT_EQ(f.CB_Language->currentText(), "English");
    EXPECT_EQ(f.E_Vehiclename->text(), "");
    QTest::keyClicks(f.E_Vehiclename, "City bus");
    QTest::keyClick(f.CB_Language, Qt::Key_Up);
    EXPECT_EQ(f.E_Vehiclename->text(), "Stadtbus");
    EXPECT_EQ(f.LanguageNames[0].Language.str(), "Deutsch");
    EXPECT_EQ(f.LanguageNames[1].Language.str(), "English");
    EXPECT_EQ(f.LanguageNames[1].Name.str(), "City bus");
    // A name is cut to 40 characters, and the edit shows the name as it is kept.
    QTest::keyClicks(f.E_Vehiclename, std::string(45, 'x').c_str());
    EXPECT_EQ(f.LanguageNames[0].Name.str(), "Stadtbus" + std::string(32, 'x'));
    EXPECT_EQ(f.E_Vehiclename->text().toStdString(), f.LanguageNames[0].Name.str());

    // Names saved in another language order are found by their language.
    f.LanguageNames = {};
    f.LanguageNames[0].Language = "English";
    f.LanguageNames[0].Name = "E";
    f.LanguageNames[1].Language = "Deutsch";
    f.LanguageNames[1].Name = "D";
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_Vehiclename->text(), "D");
    QTest::keyClick(f.CB_Language, Qt::Key_Down);
    EXPECT_EQ(f.E_Vehiclename->text(), "E");
    // A language without entry shows and takes an unused entry, never another language's name.
    f.LanguageNames[0].Language = "Francais";
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_Vehiclename->text(), "");
    QTest::keyClicks(f.E_Vehiclename, "Bus");
    EXPECT_EQ(f.LanguageNames[2].Language.str(), "English");
    EXPECT_EQ(f.LanguageNames[2].Name.str(), "Bus");
    EXPECT_EQ(f.LanguageNames[0].Name.str(), "E");
    EXPECT_EQ(f.LanguageNames[1].Name.str(), "D");

    // Every entry held by another language: a language without its own stores and shows nothing.
    for (size_t i = 3; i < 20; ++i) f.LanguageNames[i] = {"Other" + std::to_string(i), "x"};
    const auto before = f.LanguageNames;
    for (int i = 2; i < 25; ++i) f.CB_Language->addItem(QString("Language%1").arg(i));
    f.CB_Language->setCurrentIndex(22);
    f.CB_LanguageChange();
    EXPECT_EQ(f.E_Vehiclename->text(), "");
    QTest::keyClicks(f.E_Vehiclename, "lost");
    EXPECT_EQ(std::memcmp(&before, &f.LanguageNames, sizeof(before)), 0);
    // With no language at all nothing is stored either.
    f.CB_Language->clear();
    QTest::keyClicks(f.E_Vehiclename, "lost too");
    EXPECT_EQ(std::memcmp(&before, &f.LanguageNames, sizeof(before)), 0);
  });
}

// Language files whose names come to one name entry (alike in their first 40 characters, or one
// name in UTF-8 and in Windows-1252 bytes) give the list one item: each item the author picks
// keeps the name typed for it, and no name replaces another's.
TEST_F(VadrelForm, TheLanguageListHoldsOneItemForEachNameEntry) {
  const std::string m40(40, 'M');
  for (const std::string& name : {m40 + "1", m40 + "2", std::string("Fran\xC3\xA7" "ais"), std::string("Fran\xE7" "ais")})
    WriteFileBytes(base_ + "ui/" + name + ".lgd", "HELLO\r\n" + name + "\r\n@@\r\n^^\r\n");
  RunForm([&](MainForm& f) {
    const QStringList languages = {"Deutsch", "English", QString::fromUtf8("Fran\xC3\xA7" "ais"),
                                   QString::fromStdString(m40 + "1")};
    QStringList items;
    for (int i = 0; i < f.CB_Language->count(); ++i) items << f.CB_Language->itemText(i);
    ASSERT_EQ(items, languages);
    f.LanguageNames = {};
    for (const QString& language : languages) {
      editor_test::PickWithTheMouse(f.CB_Language, language);
      QTest::keyClicks(f.E_Vehiclename, ("Bus " + language.left(4)).toUtf8().constData());
    }
    for (const QString& language : languages) {
      editor_test::PickWithTheMouse(f.CB_Language, language);
      EXPECT_EQ(f.E_Vehiclename->text(), "Bus " + language.left(4));
    }
    for (int i = 0; i < 4; ++i) {
      const auto entry = f.LanguageNames[static_cast<size_t>(i)];
      EXPECT_EQ(entry.Language.str(), platform::ToWinText(languages[i]).substr(0, 40));
      EXPECT_EQ(entry.Name.str(), platform::ToWinText("Bus " + languages[i].left(4)));
    }
  });
  const std::string log = DebugLog();
  for (const std::string& later : {m40 + "2.lgd", std::string("Fran\xE7" "ais.lgd")})
    EXPECT_NE(log.find(", left out: " + base_.substr(0, base_.size() - 1) + "\\ui\\" + later), std::string::npos) << log;
}

// A key that changes no text stores the name too, under the selected language.
TEST_F(VadrelForm, EveryKeyInTheNameEditStoresTheNameWithTheSelectedLanguage) {
  RunForm([&](MainForm& f) {
    f.LanguageNames = {};
    f.LanguageNames[1] = {"English", "Car"};
    f.CB_Language->setCurrentIndex(0);
    ASSERT_EQ(f.CB_Language->currentText(), "Deutsch");
    f.CB_LanguageChange();
    ASSERT_EQ(f.E_Vehiclename->text(), "");
    QTest::keyClick(f.E_Vehiclename, Qt::Key_End);
    EXPECT_EQ(f.LanguageNames[0].Language.str(), "Deutsch");
    EXPECT_EQ(f.LanguageNames[0].Name.str(), "");
    EXPECT_EQ(f.LanguageNames[1].Name.str(), "Car");
  });
}

// A mesh lies in the work folder, where the vehicle looks for it: one picked elsewhere is refused
// as the script page refuses a script saved elsewhere, and the picker starts again at the last mesh
// taken.
TEST_F(VadrelForm, MeshPickedOutsideTheWorkFolderIsRefused) {
  const std::string folder = base_ + "Ordner_ü_€/";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::filesystem::copy_file(work_ + "cube.msh2", folder + "cube.msh2");
  std::vector<SeenDialog> seen;
  std::string answer = work_ + "cube.msh2";
  AnswerDialogs(seen, [&answer] { return QString::fromStdString(answer); });
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    DoubleClickCell(f.SGrid_Meshes, 1, 2);
    answer = folder + "cube.msh2";
    DoubleClickCell(f.SGrid_Meshes, 1, 3);
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 3), "NONE");
    EXPECT_FALSE(f.MeshRowBoxes[3]->isChecked());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(std::string("Vadrel"),
                                         "The mesh of row 3 was not taken: choose it in the work folder " + work_ +
                                             ". The vehicle names it without a folder and finds it there."));
    DoubleClickCell(f.SGrid_Meshes, 1, 4);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].directory + "/", work_);
    EXPECT_EQ(seen[2].preset, work_ + "cube.msh2");
  });
}

// Each picker takes a file whose name its field keeps whole, letters of the code page included,
// and refuses a longer name, one with letters the code page lacks or one with a control character,
// naming what it refused. A byte the code page leaves free is taken as the field keeps it from a
// loaded record: by its own bytes.
TEST_F(VadrelForm, FilePickersTakeOnlyNamesTheirFieldKeeps) {
  std::vector<SeenDialog> seen;
  QString answer;
  AnswerDialogs(seen, [&answer] { return answer; });
  RunForm([&](MainForm& f) {
    struct Picker {
      const char* what;
      size_t length;
      std::function<void()> pick;
      std::function<QString()> shown;  // what the picked name went into
    };
    const Picker pickers[] = {
        {"mesh of row 2", 40, [&] { DoubleClickCell(f.SGrid_Meshes, 1, 2); },
         [&] { return f.SGrid_Meshes->cell(1, 2); }},
        {"goods mesh of row 4", 30, [&] { DoubleClickCell(f.SGrid_Goods, 2, 3); },
         [&] { return f.SGrid_Goods->cell(2, 3); }},
        {"sound", 30, [&] { f.SoundPickers[2]->click(); }, [&] { return f.sndpreaccel->text(); }},
        {"following vehicle", 30, [&] { f.Bn_LoadNextVehicle->click(); }, [&] { return f.E_NextVehicle->text(); }},
    };
    for (const Picker& p : pickers) {
      SCOPED_TRACE(p.what);
      f.Notebook->setCurrentIndex(p.length == 40 ? 4 : 0);
      QApplication::processEvents();
      const QString fits = QString::fromUtf8("ä") + QString(int(p.length) - 6, 'x') + ".msh2";
      // A file the dialog offers exists: a mesh row loads it.
      std::filesystem::copy_file(work_ + "cube.msh2", work_ + fits.toStdString(),
                                 std::filesystem::copy_options::overwrite_existing);
      answer = QString::fromStdString(work_) + fits;
      Boxes().clear();
      p.pick();
      EXPECT_TRUE(Boxes().empty());
      EXPECT_TRUE(p.shown().contains(fits)) << p.shown().toStdString();
      const std::pair<QString, std::string> refusals[] = {
          {"x" + fits, "has " + std::to_string(p.length + 1) + " characters, and the file keeps " +
                           std::to_string(p.length) + "."},
          {QString::fromUtf8("дом.msh2"), "holds characters that the file cannot keep"},
          {"tab\t.msh2", "holds a tab, which the field cannot show"},
          {"line\nbreak.msh2", "holds a line break, which the field cannot show"},
          {"esc\x1B.msh2", "holds the control character 0x1B, which the field cannot show"},
      };
      for (const auto& [refused, why] : refusals) {
        answer = QString::fromStdString(work_) + refused;
        Boxes().clear();
        p.pick();
        EXPECT_TRUE(p.shown().contains(fits)) << p.shown().toStdString();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].second.rfind("The " + std::string(p.what) + " was not taken: its name \"", 0), 0u)
            << Boxes()[0].second;
        EXPECT_NE(Boxes()[0].second.find(why), std::string::npos) << Boxes()[0].second;
      }
      for (const std::string free : {"bell\x81.msh2", "zug\x8D\x8F\x90\x9D.msh2"}) {
        std::filesystem::copy_file(work_ + "cube.msh2", work_ + free, std::filesystem::copy_options::overwrite_existing);
        answer = platform::FromDiskName(work_ + free);
        Boxes().clear();
        p.pick();
        EXPECT_TRUE(Boxes().empty()) << Boxes()[0].second;
        EXPECT_TRUE(p.shown().contains(platform::FromWinText(free))) << p.shown().toStdString();
        std::filesystem::remove(work_ + free);
      }
    }
  });
}

TEST_F(VadrelForm, MeshGridFileCellsArePickedOrClearedNeverTyped) {
  std::vector<SeenDialog> seen;
  AnswerDialogs(seen, [this] { return QString::fromStdString(work_ + "cube.msh2"); });
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    platform::StringGrid* g = f.SGrid_Meshes;
    for (int r = 1; r <= 5; ++r) {
      EXPECT_FALSE(g->item(r, 1)->flags() & Qt::ItemIsEditable) << r;
      EXPECT_TRUE(g->item(r, 2)->flags() & Qt::ItemIsEditable) << r;
    }
    // The double-click picker puts the chosen name between quotes and uses the row.
    DoubleClickCell(g, 1, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "DLG_LoadMesh");
    EXPECT_EQ(seen[0].title, "Select mesh-file to open");
    EXPECT_EQ(g->cell(1, 2), "'cube.msh2'");
    EXPECT_TRUE(f.MeshRowBoxes[2]->isChecked());

    // A plain right click does nothing; with Shift it clears the file cell and the row's box.
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, CellCentre(g, 1, 2));
    EXPECT_EQ(g->cell(1, 2), "'cube.msh2'");
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::ShiftModifier, CellCentre(g, 2, 2));
    EXPECT_EQ(g->cell(1, 2), "'cube.msh2'");
    EXPECT_TRUE(f.MeshRowBoxes[2]->isChecked());
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::ShiftModifier, CellCentre(g, 1, 2));
    EXPECT_EQ(g->cell(1, 2), "NONE");
    EXPECT_FALSE(f.MeshRowBoxes[2]->isChecked());
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::ShiftModifier, CellCentre(g, 1, 0));
    EXPECT_EQ(g->cell(1, 0), "FILENAME");
  });
}

TEST_F(VadrelForm, GoodsGridPicksMeshesOnlyInItsMeshColumn) {
  std::vector<SeenDialog> seen;
  AnswerDialogs(seen, [this] { return QString::fromStdString(work_ + "cube.msh2"); });
  RunForm([&](MainForm& f) {
    platform::StringGrid* g = f.SGrid_Goods;
    for (int col : {1, 3}) DoubleClickCell(g, col, 3);
    EXPECT_TRUE(seen.empty());
    DoubleClickCell(g, 2, 3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "DLG_LoadMesh");
    EXPECT_EQ(seen[0].preset, "");
    EXPECT_EQ(g->cell(2, 3), "cube.msh2");
    EXPECT_EQ(g->cell(1, 3), "");
  });
}

TEST_F(VadrelForm, SoundPickersFillTheEditOfTheirButton) {
  std::vector<SeenDialog> seen;
  QString answer;
  AnswerDialogs(seen, [&answer] { return answer; });
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(6);
    QApplication::processEvents();
    QLineEdit* edits[6] = {f.sndenginestart, f.sndengineoff, f.sndpreaccel, f.sndprebrake, f.sndbraking, f.sndmoving};
    for (int i = 0; i < 6; ++i) {
      answer = QString::fromStdString(base_ + "sfx/sound" + std::to_string(i) + ".wav");
      QTest::mouseClick(f.SoundPickers[i], Qt::LeftButton);
      ASSERT_EQ(seen.size(), static_cast<size_t>(i + 1));
      EXPECT_EQ(seen[i].name, "openwavdlg");
      EXPECT_EQ(seen[i].title, "Choose sound");
      EXPECT_EQ(seen[i].directory + "/", base_ + "sfx/");
      EXPECT_EQ(seen[i].defaultSuffix, "wav");
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(edits[k]->text().toStdString(), k <= i ? "sound" + std::to_string(k) + ".wav" : "") << i << k;
    }
    answer.clear();  // cancelled
    QTest::mouseClick(f.SoundPickers[0], Qt::LeftButton);
    EXPECT_EQ(f.sndenginestart->text(), "sound0.wav");
  });
}

TEST_F(VadrelForm, SoundPanelsFollowTheAuthorsMotorSoundChoice) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;  // its motor sound is "Car"
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(6);
    QApplication::processEvents();
    // Choices made by the program change nothing.
    f.motorsoundt->setCurrentIndex(1);
    EXPECT_TRUE(f.motorpan->isHidden());
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "samplebus.vif"));
    EXPECT_EQ(f.motorsoundt->currentIndex(), 1);
    EXPECT_TRUE(f.motorpan->isHidden());
    EXPECT_FALSE(f.sndmoving->isHidden());

    QTest::keyClick(f.motorsoundt, Qt::Key_Up);  // "Steamenginetrain"
    EXPECT_TRUE(f.motorpan->isHidden());
    EXPECT_TRUE(f.sndmoving->isHidden());
    QTest::keyClick(f.motorsoundt, Qt::Key_Down);  // "Car"
    EXPECT_FALSE(f.motorpan->isHidden());
    EXPECT_FALSE(f.sndmoving->isHidden());
    QTest::keyClick(f.motorsoundt, Qt::Key_Down);  // "Dieseltrain"
    EXPECT_TRUE(f.motorpan->isHidden());
    EXPECT_FALSE(f.sndmoving->isHidden());
  });
}

TEST_F(VadrelForm, ScriptPageSwitchesViewsAndNotesChanges) {
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(2);
    QApplication::processEvents();
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(f.Memox->isHidden());
    EXPECT_TRUE(f.srcmemo->isHidden());
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    EXPECT_TRUE(f.Memox->isHidden());
    EXPECT_FALSE(f.srcmemo->isHidden());
    EXPECT_TRUE(f.ScriptSaved);
    QTest::keyClicks(f.srcmemo, "x");
    EXPECT_FALSE(f.ScriptSaved);
  });
}

// The record keeps a following vehicle's bare name, found among the vehicles of the work folder:
// a vehicle picked anywhere else is refused as the mesh and script pickers refuse theirs.
TEST_F(VadrelForm, FollowingVehiclePickersTakeAVehicleOfTheWorkFolderOnly) {
  const std::string other = base_ + "elsewhere/";
  ASSERT_TRUE(std::filesystem::create_directory(other));
  std::vector<SeenDialog> seen;
  std::string answer = work_ + "next.vif";
  AnswerDialogs(seen, [&answer] { return QString::fromStdString(answer); });
  RunForm([&](MainForm& f) {
    QTest::mouseClick(f.Bn_LoadNextVehicle, Qt::LeftButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "DLG_LoadVIF");
    EXPECT_EQ(seen[0].title, "Load vehicle-info");
    EXPECT_EQ(seen[0].filters, QStringList{"Vehicle-info-file (*.vif)"});
    EXPECT_EQ(seen[0].directory + "/", work_);
    EXPECT_EQ(f.E_NextVehicle->text(), "next.vif");
    EXPECT_TRUE(Boxes().empty());
    for (const std::string& refused : {other + "far.vif", base_ + "far.vif"}) {
      SCOPED_TRACE(refused);
      answer = refused;
      Boxes().clear();
      QTest::mouseClick(f.Bn_LoadNextVehicle, Qt::LeftButton);
      EXPECT_EQ(f.E_NextVehicle->text(), "next.vif");
      EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{
                             {"Vadrel", "The following vehicle was not taken: choose it in the work folder " + work_ +
                                            ". The vehicle names it without a folder and finds it there."}}));
    }
    // The second picker keeps the same rule; its button is disabled in the window.
    answer = other + "far.vif";
    Boxes().clear();
    f.Bn_LoadNextVehicle2Click();
    EXPECT_EQ(f.E_NextVehicle2->text(), "");
    EXPECT_EQ(Boxes().size(), 1u);
    answer = work_ + "next2.vif";
    f.Bn_LoadNextVehicle2Click();
    EXPECT_EQ(f.E_NextVehicle2->text(), "next2.vif");
    const size_t asked = seen.size();
    QTest::mouseClick(f.Bn_LoadNextVehicle2, Qt::LeftButton);  // disabled
    EXPECT_EQ(seen.size(), asked);
  });
}

// Files picked with letters beyond ASCII are kept in the record's spelling (Windows-1252) and
// found again: the saved vehicle loads back the same names and meshes, and each mesh finds the
// texture it names in that spelling, not the decoy its bytes would name on the disk. A file whose
// name on the disk is Windows-1252 bytes (the dialog shows it with U+FFFD) is kept as those bytes
// and found again as that file.
TEST_F(VadrelForm, FilesPickedBeyondAsciiAreSavedInTheRecordsSpellingAndFoundAgain) {
  const std::vector<record_names::Spelling>& spellings = record_names::LoadedSpellings();
  const record_names::Spelling& bytes = spellings.back();
  record_names::WriteMeshesNamingTheirTextures(work_, base_ + "gfx/");
  std::vector<SeenDialog> seen;
  std::string answer;
  AnswerDialogs(seen, [&answer] { return QString::fromStdString(answer); });
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "plain.vif"));
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    std::vector<QString> cells;
    for (size_t i = 0; i < spellings.size(); ++i) {
      answer = work_ + spellings[i].disk + ".msh2";
      DoubleClickCell(f.SGrid_Meshes, 1, static_cast<int>(i) + 1);
      cells.push_back(f.SGrid_Meshes->cell(1, static_cast<int>(i) + 1));
      EXPECT_TRUE(cells.back().contains(platform::FromWinText(spellings[i].record))) << cells.back().toStdString();
    }
    // The pickers of the other pages, each with a spelling of its own, and the record field it fills.
    struct Picker {
      const char* what;
      std::string path;
      std::function<void()> pick;
      std::function<QString()> shown;
      std::function<std::string(const TVehicleInfo&)> saved;
      std::string record;  // what the record keeps (Windows-1252)
    };
    const Picker pickers[] = {
        {"sound", base_ + "sfx/" + spellings[2].disk + ".wav", [&] { f.SoundPickers[0]->click(); },
         [&] { return f.sndenginestart->text(); }, [](const TVehicleInfo& v) { return v.Sounds[0].str(); },
         spellings[2].record + ".wav"},
        {"sound in Windows-1252 bytes", base_ + "sfx/" + bytes.disk + ".wav", [&] { f.SoundPickers[1]->click(); },
         [&] { return f.sndengineoff->text(); }, [](const TVehicleInfo& v) { return v.Sounds[1].str(); },
         bytes.record + ".wav"},
        {"following vehicle", work_ + spellings[1].disk + ".vif", [&] { f.Bn_LoadNextVehicle->click(); },
         [&] { return f.E_NextVehicle->text(); }, [](const TVehicleInfo& v) { return v.NextVehicle1.str(); },
         spellings[1].record + ".vif"},
        {"goods mesh", work_ + spellings[3].disk + ".msh2", [&] { DoubleClickCell(f.SGrid_Goods, 2, 3); },
         [&] { return f.SGrid_Goods->cell(2, 3); }, [](const TVehicleInfo& v) { return v.GoodsMeshes[3].str(); },
         spellings[3].record + ".msh2"},
        {"goods mesh in Windows-1252 bytes", work_ + bytes.disk + ".msh2", [&] { DoubleClickCell(f.SGrid_Goods, 2, 4); },
         [&] { return f.SGrid_Goods->cell(2, 4); }, [](const TVehicleInfo& v) { return v.GoodsMeshes[4].str(); },
         bytes.record + ".msh2"},
    };
    f.Notebook->setCurrentIndex(0);
    QApplication::processEvents();
    for (const Picker& p : pickers) {
      // The files are there, as a dialog's list shows them.
      if (!std::filesystem::exists(p.path)) testing_support::WriteFileBytes(p.path, "");
      answer = p.path;
      p.pick();
      EXPECT_EQ(p.shown(), platform::FromWinText(p.record)) << p.what;
    }
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "named.vif"));
    TVehicleInfo saved{};
    ASSERT_TRUE(LoadVehicleFile(work_ + "named.vif", saved));
    for (size_t i = 0; i < spellings.size(); ++i)
      EXPECT_EQ(saved.Meshes[i].FileName.str(), spellings[i].record + ".msh2") << spellings[i].what;
    for (const Picker& p : pickers) EXPECT_EQ(p.saved(saved), p.record) << p.what;

    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "plain.vif"));
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "named.vif"));
    EXPECT_TRUE(Boxes().empty());
    for (const Picker& p : pickers) EXPECT_EQ(p.shown(), platform::FromWinText(p.record)) << p.what;
    for (size_t i = 0; i < spellings.size(); ++i) {
      SCOPED_TRACE(spellings[i].what);
      const int row = static_cast<int>(i) + 1;
      EXPECT_EQ(f.SGrid_Meshes->cell(1, row), cells[i]);
      const TMesh2& mesh = (*f.PreviewMeshes)[static_cast<size_t>(row)];
      EXPECT_EQ(mesh.VertexCount, 24);  // the box, not the stand-in
      EXPECT_EQ(TextureTable[mesh.Polygons[0].Texture].Width, record_names::kNamedSide);
    }
  });
}

// The following vehicle and a goods mesh picked under names holding bytes Windows-1252 leaves
// unassigned are kept as those bytes: the save takes them without a box, and the vehicle loads
// them back.
TEST_F(VadrelForm, PickedNamesWithUnassignedBytesAreSavedAndLoadedBack) {
  const std::string next = "zug\x81.vif", goods = "kiste\x8D\x9D.msh2";
  std::filesystem::copy_file(work_ + "cube.msh2", work_ + goods);
  std::vector<SeenDialog> seen;
  std::string answer;
  AnswerDialogs(seen, [&answer] { return QString::fromStdString(answer); });
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + next));
    answer = work_ + next;
    QTest::mouseClick(f.Bn_LoadNextVehicle, Qt::LeftButton);
    answer = work_ + goods;
    DoubleClickCell(f.SGrid_Goods, 2, 3);
    EXPECT_EQ(f.E_NextVehicle->text(), platform::FromWinText(next));
    EXPECT_EQ(f.SGrid_Goods->cell(2, 3), platform::FromWinText(goods));
    answer = work_ + "picked.vif";
    QTest::mouseClick(f.Bn_SaveAs, Qt::LeftButton);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].second;
    TVehicleInfo saved{};
    ASSERT_TRUE(LoadVehicleFile(work_ + "picked.vif", saved));
    EXPECT_EQ(saved.NextVehicle1.str(), next);
    EXPECT_EQ(saved.GoodsMeshes[3].str(), goods);
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + next));
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "picked.vif"));
    EXPECT_EQ(f.E_NextVehicle->text(), platform::FromWinText(next));
    EXPECT_EQ(f.SGrid_Goods->cell(2, 3), platform::FromWinText(goods));
  });
}

TEST_F(VadrelForm, AutoBoundTakesTheBoxOfTheCheckedMeshes) {
  RunForm([&](MainForm& f) {
    // A cube of side 10 around the origin as row 1, loaded through a vehicle file.
    f.SGrid_Meshes->setCell(1, 1, "'cube.msh2'");
    f.MeshRowBoxes[1]->setChecked(true);
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "cube.vif"));
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "cube.vif"));
    ASSERT_EQ((*f.PreviewMeshes)[1].VertexCount, 24);
    f.Notebook->setCurrentIndex(1);
    QApplication::processEvents();
    QTest::mouseClick(f.AutoBoundB, Qt::LeftButton);
    const char* expect[4][3] = {{"-5.00", "0.00", "-5.00"}, {"-5.00", "0.00", "5.00"}, {"5.00", "0.00", "5.00"},
                                {"5.00", "0.00", "-5.00"}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f.bbx[i]->text().toStdString(), expect[i][0]) << i;
      EXPECT_EQ(f.bby[i]->text().toStdString(), expect[i][1]) << i;
      EXPECT_EQ(f.bbz[i]->text().toStdString(), expect[i][2]) << i;
    }
    EXPECT_EQ(f.btop->text(), "5.00");
    EXPECT_EQ(f.bbottom->text(), "-5.00");

    // The placement of the row is not applied; only checked rows count, and without a vertex the
    // author's box stays as it is.
    f.SGrid_Meshes->setCell(2, 1, "100");
    f.MeshRowBoxes[1]->setChecked(false);
    f.bbx[0]->setText("1.5");
    f.bbottom->setText("-0.25");
    QTest::mouseClick(f.AutoBoundB, Qt::LeftButton);
    EXPECT_EQ(f.bbx[0]->text(), "1.5");
    EXPECT_EQ(f.bbx[2]->text(), "5.00");
    EXPECT_EQ(f.btop->text(), "5.00");
    EXPECT_EQ(f.bbottom->text(), "-0.25");
    f.MeshRowBoxes[1]->setChecked(true);
    QTest::mouseClick(f.AutoBoundB, Qt::LeftButton);
    EXPECT_EQ(f.bbx[0]->text(), "-5.00");
    EXPECT_EQ(f.bbottom->text(), "-5.00");
  });
}

// The body (from y 1.1 up) in row 1 of both vehicles; the cube (down to -5) in row 2 of the first
// only. What the first vehicle's row 2 held plays no part after the second is loaded.
TEST_F(VadrelForm, MeshRowsTheLoadDoesNotReadHoldNoMeshAndAPickedFileIsLoadedForItsRow) {
  std::vector<SeenDialog> seen;
  AnswerDialogs(seen, [this] { return QString::fromStdString(work_ + "samplebogie.msh2"); });
  RunForm([&](MainForm& f) {
    f.SGrid_Meshes->setCell(1, 1, "'samplebus.msh2'");
    f.MeshRowBoxes[1]->setChecked(true);
    f.SGrid_Meshes->setCell(1, 2, "'cube.msh2'");
    f.MeshRowBoxes[2]->setChecked(true);
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "first.vif"));
    f.MeshRowBoxes[2]->setChecked(false);
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "second.vif"));
    auto bottom = [&f] {
      QTest::mouseClick(f.AutoBoundB, Qt::LeftButton);
      return f.bbottom->text().toStdString();
    };

    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "first.vif"));
    EXPECT_EQ(bottom(), "-5.00");
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "second.vif"));
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 0);
    EXPECT_EQ(bottom(), "1.10");
    f.MeshRowBoxes[2]->setChecked(true);  // checked without a click, which would load the row
    EXPECT_EQ(bottom(), "1.10");

    // The picker loads the file it puts in the row.
    f.MeshRowBoxes[2]->setChecked(false);
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    DoubleClickCell(f.SGrid_Meshes, 1, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 2), "'samplebogie.msh2'");
    EXPECT_GT((*f.PreviewMeshes)[2].VertexCount, 0);
    EXPECT_EQ(bottom(), "0.00");  // the bogie's wheels reach the ground

    // Cleared with Shift and a right click, the row keeps no mesh either.
    platform::StringGrid* g = f.SGrid_Meshes;
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::ShiftModifier, CellCentre(g, 1, 2));
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 0);
    f.MeshRowBoxes[2]->setChecked(true);
    EXPECT_EQ(bottom(), "1.10");
    EXPECT_TRUE(vadrel_test::Boxes().empty());
  });
}

// A box checked by the author's hand loads the mesh its row names, as the picker and the load do,
// for AutoBound and the test run alike; unchecked, the row holds no mesh, as the load leaves an
// unchecked row. A vehicle saved and loaded again gives the same box.
TEST_F(VadrelForm, CheckingAMeshRowByHandLoadsItsMeshAndUncheckingDropsIt) {
  TVehicleInfo v{};
  v.Version = 2560;
  v.VehicleType = 1;  // a train
  v.Meshes[0].FileName = "samplebus.msh2";
  v.Meshes[0].Used = 1;
  v.Meshes[1].FileName = "cube.msh2";  // named, not used
  std::string error;
  ASSERT_TRUE(SaveVehicleFile(work_ + "parts.vif", ShortString<40>("Parts"), v, &error)) << error;
  RunForm([&](MainForm& f) {
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "parts.vif"));
    ASSERT_EQ(f.SGrid_Meshes->cell(1, 2), "'cube.msh2'");
    ASSERT_FALSE(f.MeshRowBoxes[2]->isChecked());
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    const auto bottom = [&f] {
      QTest::mouseClick(f.AutoBoundB, Qt::LeftButton);
      return f.bbottom->text().toStdString();
    };
    const auto parts = [&f] {
      EXPECT_TRUE(f.CalcWClick());
      std::vector<int> vertices;
      for (int k = 1; k <= PartCount; ++k) vertices.push_back(PartMeshes[k].VertexCount);
      return vertices;
    };
    EXPECT_EQ(bottom(), "1.10");
    const std::vector<int> bus = parts();
    ASSERT_EQ(bus.size(), 1u);

    QCheckBox* box = f.MeshRowBoxes[2];
    const QPoint centre = box->rect().center();
    QTest::mouseClick(box, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 24);
    EXPECT_EQ(bottom(), "-5.00");
    EXPECT_EQ(parts(), (std::vector<int>{bus[0], 24}));
    // Saved and loaded again, the vehicle gives the same.
    ASSERT_TRUE(f.SaveVehicleInfo(work_ + "parts2.vif"));
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "parts2.vif"));
    EXPECT_EQ(bottom(), "-5.00");
    EXPECT_EQ(parts(), (std::vector<int>{bus[0], 24}));

    QTest::mouseClick(box, Qt::LeftButton, {}, centre);
    ASSERT_FALSE(box->isChecked());
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 0);
    EXPECT_EQ(bottom(), "1.10");
    EXPECT_EQ(parts(), bus);
    // The keyboard checks it as the mouse does.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ((*f.PreviewMeshes)[2].VertexCount, 24);
    EXPECT_EQ(bottom(), "-5.00");
    EXPECT_TRUE(Boxes().empty());
  });
}

// A row that names no mesh ("NONE") holds none, however its box is checked: the stand-in of a
// missing file would give AutoBound and the test run a box the author never chose. A named file
// that does not load as it is, missing or damaged, is told in a box, and the stand-in shows in its
// place; when the stand-in cannot be loaded either, the same box says so and the row holds nothing.
TEST_F(VadrelForm, ARowThatNamesNoMeshHoldsNoneAndAMeshThatDoesNotLoadIsToldInABox) {
  testing_support::WriteFileBytes(work_ + "garbage.msh2", std::string(300, '\x5a'));
  RunForm([&](MainForm& f) {
    const auto standIn = std::make_unique<TMesh2>();
    LoadMesh2(*standIn, Work_DIR, kNoMeshFile);
    const std::string shownInPlace = ": NoMesh.msh2 is shown in its place.";
    const std::string noStandIn =
        ", and the stand-in mesh file " + work_ + "NoMesh.msh2 was not found: its row shows no mesh.";
    const std::string garbage =
        "The mesh file " + work_ + "garbage.msh2 " + Mesh2FileFault(Work_DIR, "garbage.msh2");
    const std::string gone = "The mesh file " + work_ + "gone.msh2 was not found";
    enum Holds { kNothing, kStandIn, kCube };
    const struct {
      const char* cell;
      bool standIn;  // NoMesh.msh2 in the work folder
      Holds holds;
      std::string box;  // what the author is told; empty: nothing
    } cases[] = {
        {"NONE", true, kNothing, ""},
        {"'NONE'", true, kNothing, ""},  // saved as the row that names no mesh
        {"''", true, kNothing, ""},
        {"'cube.msh2'", true, kCube, ""},
        {"'gone.msh2'", true, kStandIn, gone + shownInPlace},
        {"'garbage.msh2'", true, kStandIn, garbage + shownInPlace},
        {"NONE", false, kNothing, ""},
        {"'gone.msh2'", false, kNothing, gone + noStandIn},
        {"'garbage.msh2'", false, kNothing, garbage + noStandIn},
    };
    const std::string kept = testing_support::ReadFileBytes(work_ + kNoMeshFile);
    f.Notebook->setCurrentIndex(4);
    QApplication::processEvents();
    QCheckBox* box = f.MeshRowBoxes[1];
    const QPoint centre = box->rect().center();
    const auto check = [&](const std::string& what, Holds holds) {
      SCOPED_TRACE(what);
      ASSERT_TRUE(box->isChecked());
      const TMesh2& mesh = (*f.PreviewMeshes)[1];
      switch (holds) {
        case kNothing: EXPECT_EQ(mesh.VertexCount, 0); break;
        case kStandIn: EXPECT_EQ(std::memcmp(&mesh, standIn.get(), sizeof(TMesh2)), 0); break;
        case kCube: EXPECT_EQ(mesh.VertexCount, 24); break;
      }
      // Without a vertex AutoBound leaves the author's box as it is.
      f.bbx[0]->setText("1.5");
      QTest::mouseClick(f.AutoBoundB, Qt::LeftButton);
      EXPECT_EQ(f.bbx[0]->text().toStdString(), holds == kNothing ? "1.5" : holds == kStandIn ? "-2.00" : "-5.00");
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.cell) + (c.standIn ? "" : " without the stand-in"));
      if (c.standIn)
        testing_support::WriteFileBytes(work_ + kNoMeshFile, kept);
      else
        std::filesystem::remove(work_ + kNoMeshFile);
      f.SGrid_Meshes->setCell(1, 1, c.cell);
      box->setChecked(false);
      Boxes().clear();
      const std::vector<std::pair<std::string, std::string>> told =
          c.box.empty() ? std::vector<std::pair<std::string, std::string>>{}
                        : std::vector<std::pair<std::string, std::string>>{{"Vadrel", c.box}};
      // By mouse, then, unchecked again, by keyboard.
      QTest::mouseClick(box, Qt::LeftButton, {}, centre);
      check("mouse", c.holds);
      EXPECT_EQ(Boxes(), told);
      QTest::mouseClick(box, Qt::LeftButton, {}, centre);
      EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 0);
      Boxes().clear();
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Space);
      check("keyboard", c.holds);
      EXPECT_EQ(Boxes(), told);
    }
    testing_support::WriteFileBytes(work_ + kNoMeshFile, kept);
    EXPECT_EQ(DebugLog().find("NONE NOT EXISTS"), std::string::npos);
    EXPECT_EQ(DebugLog().find("/NOT EXISTS"), std::string::npos);  // an empty name looked for

    // A damaged file picked by double-click alike.
    std::vector<SeenDialog> seen;
    AnswerDialogs(seen, [&] { return QString::fromStdString(work_ + "garbage.msh2"); });
    box->setChecked(false);
    Boxes().clear();
    DoubleClickCell(f.SGrid_Meshes, 1, 1);
    check("double-click", kStandIn);
    EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{"Vadrel", garbage + shownInPlace}}));

    // A loaded vehicle's used rows alike: one box, for the missing file only.
    TVehicleInfo v{};
    v.Version = 2560;
    v.VehicleType = 2;
    const std::pair<int, const char*> used[] = {{0, "NONE"}, {1, "gone.msh2"}, {2, "cube.msh2"}};
    for (const auto& [k, name] : used) {
      v.Meshes[k].FileName = name;
      v.Meshes[k].Used = 1;
    }
    std::string error;
    ASSERT_TRUE(SaveVehicleFile(work_ + "rows.vif", ShortString<40>("Rows"), v, &error)) << error;
    Boxes().clear();
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "rows.vif"));
    ASSERT_TRUE(f.MeshRowBoxes[1]->isChecked());
    EXPECT_EQ(f.SGrid_Meshes->cell(1, 1), "NONE");
    EXPECT_EQ((*f.PreviewMeshes)[1].VertexCount, 0);
    EXPECT_EQ(std::memcmp(&(*f.PreviewMeshes)[2], standIn.get(), sizeof(TMesh2)), 0);
    EXPECT_EQ((*f.PreviewMeshes)[3].VertexCount, 24);
    EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{"Vadrel", gone + shownInPlace}}));
  });
}

TEST_F(VadrelForm, CreateLaysTheSilhouetteCircle) {
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(7);
    QApplication::processEvents();
    QTest::mouseClick(f.CreateSC, Qt::LeftButton);
    const struct {
      int row;
      const char *x, *y;
    } rows[] = {{1, "10.00", "0.00"}, {3, "7.07", "7.07"}, {5, "0.00", "10.00"}, {9, "-10.00", "0.00"},
                {13, "0.00", "-10.00"}, {16, "9.24", "-3.83"}};
    for (const auto& r : rows) {
      EXPECT_EQ(f.lightcoords->cell(1, r.row).toStdString(), r.x) << r.row;
      EXPECT_EQ(f.lightcoords->cell(2, r.row).toStdString(), r.y) << r.row;
      EXPECT_EQ(f.lightcoords->cell(3, r.row), "0.00") << r.row;
    }
    EXPECT_EQ(f.lightcoords->cell(1, 17), "0.0");

    // Another centre, near the end of the grid: rows past 51 get nothing.
    f.silcrcoord->setCell(0, 1, "1");
    f.silcrcoord->setCell(1, 1, "2");
    f.silcrcoord->setCell(2, 1, "3");
    f.firstsi->setText("50");
    f.silco->setText("4");
    f.SilRadius->setText("1");
    QTest::mouseClick(f.CreateSC, Qt::LeftButton);
    EXPECT_EQ(f.lightcoords->cell(1, 50), "2.00");
    EXPECT_EQ(f.lightcoords->cell(2, 50), "2.00");
    EXPECT_EQ(f.lightcoords->cell(3, 50), "3.00");
    EXPECT_EQ(f.lightcoords->cell(1, 51), "1.00");
    EXPECT_EQ(f.lightcoords->cell(2, 51), "3.00");
    EXPECT_EQ(f.lightcoords->rowCount(), 52);

    // No count, nothing written.
    for (const char* count : {"0", "-3"}) {
      f.firstsi->setText("20");
      f.silco->setText(count);
      QTest::mouseClick(f.CreateSC, Qt::LeftButton);
      EXPECT_EQ(f.lightcoords->cell(1, 20), "0.0") << count;
    }

    // A circle that starts at row 0: the header keeps its texts, and row 1 takes the second of
    // the two points, half the circle round.
    for (int c = 0; c <= 2; ++c) f.silcrcoord->setCell(c, 1, "0");
    f.firstsi->setText("0");
    f.silco->setText("2");
    f.SilRadius->setText("3");
    QTest::mouseClick(f.CreateSC, Qt::LeftButton);
    const char* expect[2][3] = {{"X", "Y", "Z"}, {"-3.00", "0.00", "0.00"}};
    for (int r = 0; r <= 1; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(f.lightcoords->cell(c, r).toStdString(), expect[r][c - 1]) << r << "," << c;
  });
}

// The tool's fields are held as the save holds number fields: a text that is not wholly a number
// of its kind is refused with a box naming the field, and the rows stay as they were; the field
// typed as a number then lays the circle.
TEST_F(VadrelForm, ASilhouetteFieldThatIsNotWhollyANumberIsRefusedAndTheRowsStay) {
  RunForm([&](MainForm& f) {
    f.Notebook->setCurrentIndex(7);
    QApplication::processEvents();
    const struct {
      const char* control;  // an edit, or the coordinate grid with the cell below
      int col;
      const char* typed;
      const char* refusal;
      const char* fixed;
    } cases[] = {
        {"SilRadius", -1, "10,5", "Radius keeps numbers written like 2.5, -0.75 or 1.5e3, not \"10,5\".", "10.5"},
        {"SilRadius", -1, "1e39", "Radius keeps numbers from -3.4028235e38 to 3.4028235e38, not \"1e39\".", "10"},
        {"silco", -1, "4x", "Count keeps whole numbers from -2147483648 to 2147483647, not \"4x\".", "4"},
        {"firstsi", -1, "1.5", "First keeps whole numbers from -2147483648 to 2147483647, not \"1.5\".", "2"},
        {"silcrcoord", 1, "2,5", "Coord 1, Y keeps numbers written like 2.5, -0.75 or 1.5e3, not \"2,5\".", "-2.5"},
    };
    const auto rows = [&] {
      std::vector<QString> cells;
      for (int r = 1; r <= 51; ++r)
        for (int c = 1; c <= 3; ++c) cells.push_back(f.lightcoords->cell(c, r));
      return cells;
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      const auto put = [&](const char* text) {
        if (c.col >= 0) return editor_test::TypeIntoCell(f.silcrcoord, c.col, 1, text);
        QLineEdit* e = Find<QLineEdit>(f, c.control);
        e->clear();
        QTest::keyClicks(e, text);
      };
      const std::vector<QString> before = rows();
      put(c.typed);
      Boxes().clear();
      QTest::mouseClick(f.CreateSC, Qt::LeftButton);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], std::make_pair(std::string("Vadrel"),
                                           std::string("The light silhouette was not made: ") + c.refusal));
      EXPECT_EQ(rows(), before);
      Boxes().clear();
      put(c.fixed);
      QTest::mouseClick(f.CreateSC, Qt::LeftButton);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_NE(rows(), before);
    }
    // The last circle: 4 points of radius 10 from row 2 round (0, -2.5, 0).
    EXPECT_EQ(f.lightcoords->cell(1, 2), "10.00");
    EXPECT_EQ(f.lightcoords->cell(2, 2), "-2.50");
    EXPECT_EQ(f.lightcoords->cell(2, 3), "7.50");
  });
}

}  // namespace

}  // namespace test_apps_vadrel_pages_test
