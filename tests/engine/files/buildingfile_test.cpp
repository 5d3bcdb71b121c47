/*
 * Tests how a building record is turned into its fixed byte layout and back, and how building
 * files built on that layout are saved, read, refused and listed. The byte tests set one field in
 * a zeroed record and check every byte that BuildingInfoToBytes writes. The file tests save
 * through SaveBuildingFile and read through ReadBuildingFile. They also write raw files from a
 * 41-byte name head plus a stream packed with rlecompress, so short, damaged or oversized streams
 * can be made on purpose. Version, head-name and name-entry rules are checked as plain functions.
 * Each file test works in its own fresh temporary folder.
 */
#include "engine/files/buildingfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/files/rle.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_files_buildingfile_test {

namespace {

using Bytes = std::vector<uint8_t>;

// One row per field: a name for the failure trace, the byte offset the field must start at, a
// setter applied to a zeroed record, and the exact bytes expected there.
struct FieldCase {
  const char* field;
  size_t offset;
  std::function<void(TBuildingInfo&)> set;
  Bytes bytes;  // what the field writes at its offset, little-endian
};

// Every field once (the first and last element of each array), each with a value whose bytes
// differ from each other, so a field written at a wrong offset, in a wrong order or too wide shows.
std::vector<FieldCase> FieldCases() {
  const Bytes f1_5 = {0x00, 0x00, 0xC0, 0x3F};     // 1.5f
  const Bytes fm2_25 = {0x00, 0x00, 0x10, 0xC0};   // -2.25f
  // -1 fills all four bytes, so a field written too narrow shows. 258 is 0x0102, so the low byte
  // 0x02 must come first; a big-endian write would swap it with 0x01.
  const Bytes i_m1 = {0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes i_258 = {0x02, 0x01, 0x00, 0x00};
  // Offsets follow the strides of the arrays. Names entries are 82 bytes apart with Name at 41 of
  // each, so Names[19].Name is at 1599. Points are 12 bytes apart from 1792, Ways 5 bytes apart
  // from 2154, Meshes 72 from 2256 and Nodes 16 from 4468. Texts start with their length byte.
  return {
      {"Names[0].Language", 0, [](TBuildingInfo& b) { b.Names[0].Language = "En"; }, {2, 'E', 'n'}},
      {"Names[0].Name", 41, [](TBuildingInfo& b) { b.Names[0].Name = "H"; }, {1, 'H'}},
      {"Names[19].Name", 82 * 19 + 41, [](TBuildingInfo& b) { b.Names[19].Name = "Z"; }, {1, 'Z'}},
      {"BuildingType", 1640, [](TBuildingInfo& b) { b.BuildingType = 13; }, {13}},
      {"StartYear", 1642, [](TBuildingInfo& b) { b.StartYear = 1850; }, {0x3A, 0x07}},
      {"LastYear", 1644, [](TBuildingInfo& b) { b.LastYear = 3000; }, {0xB8, 0x0B}},
      {"MinCitySize", 1648, [](TBuildingInfo& b) { b.MinCitySize = 258; }, i_258},
      {"MinIndustrySize", 1652, [](TBuildingInfo& b) { b.MinIndustrySize = 258; }, i_258},
      {"Storeys", 1656, [](TBuildingInfo& b) { b.Storeys = 258; }, i_258},
      {"Wealth", 1660, [](TBuildingInfo& b) { b.Wealth = 5; }, {5}},
      {"MaxInhabitants", 1664, [](TBuildingInfo& b) { b.MaxInhabitants = 258; }, i_258},
      {"FixedSize", 1668, [](TBuildingInfo& b) { b.FixedSize = 1; }, {1}},
      {"BoundCorners[0].x", 1688, [](TBuildingInfo& b) { b.BoundCorners[0].x = 1.5f; }, f1_5},
      {"BoundCorners[3].z", 1728 + 4, [](TBuildingInfo& b) { b.BoundCorners[3].z = -2.25f; }, fm2_25},
      {"BoundTop", 1736, [](TBuildingInfo& b) { b.BoundTop = 1.5f; }, f1_5},
      {"BoundBottom", 1740, [](TBuildingInfo& b) { b.BoundBottom = -2.25f; }, fm2_25},
      {"Fronts[0]", 1744, [](TBuildingInfo& b) { b.Fronts[0] = 1; }, {1}},
      {"Fronts[3]", 1747, [](TBuildingInfo& b) { b.Fronts[3] = 1; }, {1}},
      {"ScriptFile", 1748, [](TBuildingInfo& b) { b.ScriptFile = "a.mas"; }, {5, 'a', '.', 'm', 'a', 's'}},
      {"Points[0].y", 1796, [](TBuildingInfo& b) { b.Points[0].y = 1.5f; }, f1_5},
      {"Points[29].z", 1792 + 12 * 29 + 8, [](TBuildingInfo& b) { b.Points[29].z = -2.25f; }, fm2_25},
      {"GeneratorPoint", 2152, [](TBuildingInfo& b) { b.GeneratorPoint = 30; }, {30}},
      {"UsedWays", 2153, [](TBuildingInfo& b) { b.UsedWays = 3; }, {3}},
      {"Ways[0]", 2154, [](TBuildingInfo& b) { b.Ways[0] = {{1, 2, 3, 4}, 4}; }, {1, 2, 3, 4, 4}},
      {"Ways[19]", 2154 + 95, [](TBuildingInfo& b) { b.Ways[19] = {{9, 8, 7, 6}, 2}; }, {9, 8, 7, 6, 2}},
      {"Meshes[0].FileName", 2256, [](TBuildingInfo& b) { b.Meshes[0].FileName = "NONE"; }, {4, 'N', 'O', 'N', 'E'}},
      {"Meshes[0].X", 2256 + 44, [](TBuildingInfo& b) { b.Meshes[0].X = 1.5f; }, f1_5},
      {"Meshes[29].Roll", 2256 + 72 * 29 + 64, [](TBuildingInfo& b) { b.Meshes[29].Roll = -2.25f; }, fm2_25},
      {"Meshes[29].Used", 2256 + 72 * 29 + 68, [](TBuildingInfo& b) { b.Meshes[29].Used = 1; }, {1}},
      {"Costs", 4416, [](TBuildingInfo& b) { b.Costs = -1; }, i_m1},
      {"DestructionCosts", 4420, [](TBuildingInfo& b) { b.DestructionCosts = 258; }, i_258},
      {"Style", 4424, [](TBuildingInfo& b) { b.Style = "none"; }, {4, 'n', 'o', 'n', 'e'}},
      {"Location", 4445, [](TBuildingInfo& b) { b.Location = 4; }, {4}},
      {"Placement", 4446, [](TBuildingInfo& b) { b.Placement = 2; }, {2}},
      {"Smoking", 4447, [](TBuildingInfo& b) { b.Smoking = 1; }, {1}},
      {"SmokeType", 4448, [](TBuildingInfo& b) { b.SmokeType = -1; }, i_m1},
      {"SmokePosition.z", 4460, [](TBuildingInfo& b) { b.SmokePosition.z = 1.5f; }, f1_5},
      {"Version", 4464, [](TBuildingInfo& b) { b.Version = 2048; }, {0x00, 0x08, 0x00, 0x00}},
      {"Nodes[0].x", 4468, [](TBuildingInfo& b) { b.Nodes[0].Position.x = 1.5f; }, f1_5},
      {"Nodes[0] links and flags", 4480,
       [](TBuildingInfo& b) { b.Nodes[0].Next1 = 7, b.Nodes[0].Next2 = 9, b.Nodes[0].Station = 1, b.Nodes[0].Switcher = 2; },
       {7, 9, 1, 2}},
      {"Nodes[99].z", 4468 + 16 * 99 + 8, [](TBuildingInfo& b) { b.Nodes[99].Position.z = -2.25f; }, fm2_25},
      {"Wayed", 6068, [](TBuildingInfo& b) { b.Wayed = 1; }, {1}},
      {"Waypoint1", 6072, [](TBuildingInfo& b) { b.Waypoint1 = 258; }, i_258},
      {"Waypoint2", 6076, [](TBuildingInfo& b) { b.Waypoint2 = -1; }, i_m1},
      {"WayType", 6080, [](TBuildingInfo& b) { b.WayType = 258; }, i_258},
      {"ExitNode", 6084, [](TBuildingInfo& b) { b.ExitNode = 258; }, i_258},
      {"DepotNode", 6088, [](TBuildingInfo& b) { b.DepotNode = 258; }, i_258},
      {"ParkingSlots", 6092, [](TBuildingInfo& b) { b.ParkingSlots = 258; }, i_258},
      {"NirvanaDepot", 6096, [](TBuildingInfo& b) { b.NirvanaDepot = 1; }, {1}},
      {"SlotLength", 6100, [](TBuildingInfo& b) { b.SlotLength = 1.5f; }, f1_5},
      {"NodeScripted[0] (node 1)", 6104, [](TBuildingInfo& b) { b.NodeScripted[0] = 1; }, {1}},
      {"NodeScripted[99] (node 100)", 6203, [](TBuildingInfo& b) { b.NodeScripted[99] = 1; }, {1}},
      {"DepotSpeed", 6204, [](TBuildingInfo& b) { b.DepotSpeed = -2.25f; }, fm2_25},
      {"WayInvisible", 6208, [](TBuildingInfo& b) { b.WayInvisible = 1; }, {1}},
      {"Sound15Minutes", 6209, [](TBuildingInfo& b) { b.Sound15Minutes = "b.wav"; }, {5, 'b', '.', 'w', 'a', 'v'}},
      {"Play15Minutes", 6250, [](TBuildingInfo& b) { b.Play15Minutes = 1; }, {1}},
      {"MapUnique", 6251, [](TBuildingInfo& b) { b.MapUnique = 1; }, {1}},
      {"CitySpecific", 6252, [](TBuildingInfo& b) { b.CitySpecific = 1; }, {1}},
  };
}

// For each row, a fresh zero record gets only that field set, so any non-zero byte outside the
// row's range is a stray write. ASSERT stops at the first wrong byte, and the trace names the
// field.
TEST(BuildingInfo, WritesEachFieldAtItsOffsetAndNothingElse) {
  for (const FieldCase& c : FieldCases()) {
    SCOPED_TRACE(c.field);
    TBuildingInfo info{};
    c.set(info);
    const TBuildingInfoBytes bytes = BuildingInfoToBytes(info);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Example: Storeys at 1656 with 4 bytes, so bytes 1656 to 1659 must equal 02 01 00 00 and
      // every other byte must be 0.
      const bool inField = i >= c.offset && i < c.offset + c.bytes.size();
      ASSERT_EQ(bytes[i], inField ? c.bytes[i - c.offset] : 0) << "byte " << i;
    }
    // Read back, the field gives the same bytes again.
    EXPECT_EQ(BuildingInfoToBytes(BuildingInfoFromBytes(bytes)), bytes);
  }
}

// The record is filled with 0xAB first, padding and unused text bytes included, so only a
// serializer that writes the gaps as zero passes.
TEST(BuildingInfo, LeavesGapsAndTheReservedTailZeroAndCutsTexts) {
  TBuildingInfo info{};
  std::memset(&info, 0xAB, sizeof(info));  // gaps and text tails full of rubbish
  info.Style.len = 200;                    // a length past the text's room is cut to it
  const TBuildingInfoBytes bytes = BuildingInfoToBytes(info);
  // Each pair is a half-open byte range with no field in it. The last one, 6253 up to 9436, is the
  // reserved tail after CitySpecific.
  for (auto [from, to] : std::vector<std::pair<size_t, size_t>>{
           {1641, 1642}, {1646, 1648}, {1661, 1664}, {1669, 1688}, {1789, 1792}, {2254, 2256}, {6069, 6072},
           {6097, 6100}, {6253, 9436}})
    for (size_t i = from; i < to; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(bytes[4424], 20);
  // Within each of the 30 mesh rows, bytes 41 to 43 lie between the 41-byte FileName text and X at
  // 44, and bytes 69 to 71 follow the one-byte Used at 68.
  for (size_t row = 0; row < 30; ++row)
    for (size_t i : {41, 42, 43, 69, 70, 71}) ASSERT_EQ(bytes[2256 + 72 * row + i], 0);
}

// Versions up to 2048 load and higher ones are refused. 0x80000000 is compared as unsigned, so it
// counts as far newer, not as a negative value that would pass.
TEST(BuildingVersion, LoadsItsOwnAndOlderVersionsAndRefusesNewerOnesWithTheirNumber) {
  EXPECT_TRUE(InfoVersionLoadable(kBuildingVersionRule, 2047));
  EXPECT_TRUE(InfoVersionLoadable(kBuildingVersionRule, 2048));
  EXPECT_FALSE(InfoVersionLoadable(kBuildingVersionRule, 2049));
  EXPECT_FALSE(InfoVersionLoadable(kBuildingVersionRule, 0x80000000u));  // unsigned: far above
  EXPECT_EQ(std::string(kBuildingVersionRule.RefusalCaption), "Loading Cancelled!");
  // The refusal text is compared whole, with a CR as its line break.
  EXPECT_EQ(InfoVersionRefusalText(kBuildingVersionRule, 2049),
            "ERROR : The file you tried to load has been created with a newer version of this program!\r"
            "Version needed for the chosen file: v8.1 Your version is v8.0!");
}

// The head is chosen in three steps. First comes the entry whose Language is "English". Failing
// that, the position of the last "English" item in the list, if it is below 20. Failing that,
// entry 0.
TEST(BuildingHead, IsTheEnglishEntryThenTheEnglishItemThenEntryZero) {
  TLanguageName names[20] = {};
  names[0].Language = "Deutsch";
  names[3].Language = "English";
  EXPECT_EQ(HeadNameIndex(names, {"Deutsch", "English"}), 3);  // by the entry's language
  names[3].Language = "Francais";
  // "English" stands at items 1 and 3. The later one, 3, is taken.
  EXPECT_EQ(HeadNameIndex(names, {"Deutsch", "English", "x", "English"}), 3);  // the last "English" item
  EXPECT_EQ(HeadNameIndex(names, {"Deutsch", "Francais"}), 0);
  std::vector<std::string> many(25, "x");
  many[22] = "English";
  EXPECT_EQ(HeadNameIndex(names, many), 0);  // an item past the 20 entries
}

// The entry already holding the language wins wherever it lies. Otherwise it is the item's own
// entry if unused, and failing that the lowest unused entry (0, then 2 once 0 has a name). -1
// comes back for an empty language or when no entry is free.
TEST(NameEntry, IsTheLanguagesOwnEntryAnywhereElseAnUnusedOneAndExistsOnlyFrom0To19) {
  std::array<TLanguageName, 20> names{};
  names[4] = {"Deutsch", "Haus"};
  names[1] = {"English", ""};
  EXPECT_EQ(NameEntryIndex(names, "Deutsch", 1), 4);  // wherever it lies, whatever the item
  EXPECT_EQ(NameEntryIndex(names, "English", 0), 1);  // its name may be empty
  // A language named beyond the entry's 40 characters: its entry keeps the first 40.
  const std::string longer = "Averyveryverylonglanguagenamewithmorethanfortyletters";
  names[7] = {longer, "Lang"};
  // Assigning a longer language keeps its first 40 characters. The lookup at 165 still finds entry
  // 7 with the full name, so matching also goes by those 40.
  EXPECT_EQ(names[7].Language.str(), "Averyveryverylonglanguagenamewithmoretha");
  EXPECT_EQ(NameEntryIndex(names, longer, 0), 7);
  names[7] = {};
  EXPECT_EQ(NameEntryIndex(names, "Francais", 2), 2);  // no entry: the item's one, unused
  // Entry 4 holds Deutsch, so the item's own entry is passed over for the lowest unused one, entry
  // 0.
  EXPECT_EQ(NameEntryIndex(names, "Francais", 4), 0);  // never one that holds another language
  EXPECT_EQ(NameEntryIndex(names, "Francais", 1), 0);
  EXPECT_EQ(NameEntryIndex(names, "Francais", 25), 0);  // an item past the entries
  names[0].Name = "Maison";  // a name without its language is not unused either
  EXPECT_EQ(NameEntryIndex(names, "Francais", 4), 2);
  EXPECT_EQ(NameEntryIndex(names, "", 2), -1);  // no language selected
  for (auto& n : names)
    if (n.Language.empty()) n = {"Other", "x"};
  EXPECT_EQ(NameEntryIndex(names, "Francais", 2), -1);  // every entry taken
  EXPECT_EQ(NameEntryIndex(names, "Other", 2), 0);
  // Only 0 to 19 exist, matching the 20 entries; -1 and 20 are both out.
  EXPECT_FALSE(NameEntryExists(25));
  EXPECT_FALSE(NameEntryExists(20));
  EXPECT_FALSE(NameEntryExists(-1));
  EXPECT_TRUE(NameEntryExists(19));
}

// The fixture gives each test its own temporary folder and builds raw or saved building files in
// it.
class BuildingFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::MakeTempFolder("bif"); }
  std::string Path(const std::string& name) const { return dir_ + name; }
  // The sample sets fields in the names, the middle and Costs, and stamps the current version.
  // Everything from 6253 on stays zero, which the short-stream test relies on.
  static TBuildingInfo Sample() {
    TBuildingInfo b{};
    b.Names[0].Language = "English";
    b.Names[0].Name = "Mill";
    b.Costs = -1;
    b.Points[3] = {1.5f, 2.5f, -3.0f};
    b.Version = kBuildingInfoVersion;
    return b;
  }
  // A file of a name head and the given stream.
  void WriteRaw(const std::string& name, const Bytes& stream, uint8_t headLength = 4) {
    std::string bytes(41, '\0');
    bytes[0] = static_cast<char>(headLength);
    bytes.append(stream.begin(), stream.end());
    testing_support::WriteFileBytes(Path(name), bytes);
  }
  // The buffer is sized by rlePackBound and then cut to the byte count rlecompress returns.
  static Bytes Packed(const uint8_t* data, int32_t size) {
    Bytes out(static_cast<size_t>(rlePackBound(size)));
    out.resize(static_cast<size_t>(rlecompress(data, size, out.data(), static_cast<int32_t>(out.size()))));
    return out;
  }
  std::string dir_;
};

TEST_F(BuildingFile, SavesTheEnglishHeadAndTheRecordAndReadsThemBack) {
  std::string error;
  ASSERT_TRUE(SaveBuildingFile(Path("mill.bif"), "Mill", Sample(), error)) << error;
  const std::string bytes = testing_support::ReadFileBytes(Path("mill.bif"));
  // The head starts with the length 4 and then "Mill" as given to the save.
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x04Mill", 5));
  EXPECT_EQ(testing_support::FolderEntries(dir_), std::vector<std::string>{"mill.bif"});  // no temporary file
  TBuildingInfo back{};
  ShortString<40> head{};
  ASSERT_TRUE(ReadBuildingFile(Path("mill.bif"), back, head, error)) << error;
  EXPECT_EQ(head.str(), "Mill");
  EXPECT_EQ(BuildingInfoToBytes(back), BuildingInfoToBytes(Sample()));
}

// After a save cut short, the folder holds two entries. The next save must leave only the target,
// holding its own head.
TEST_F(BuildingFile, TheNextSaveRemovesTheTemporaryFileAKilledSaveLeft) {
  std::string error;
  ASSERT_TRUE(SaveBuildingFile(Path("mill.bif"), "Mill", Sample(), error)) << error;
  // What a save killed before its rename leaves: the old file whole and a temporary file beside it.
  ASSERT_TRUE(testing_support::KillSaveHalfWay(Path("mill.bif"), 6000));
  ASSERT_EQ(testing_support::FolderEntries(dir_).size(), 2u);
  ASSERT_TRUE(SaveBuildingFile(Path("mill.bif"), "Barn", Sample(), error)) << error;
  EXPECT_EQ(testing_support::FolderEntries(dir_), std::vector<std::string>{"mill.bif"});
  TBuildingInfo back{};
  ShortString<40> head{};
  ASSERT_TRUE(ReadBuildingFile(Path("mill.bif"), back, head, error)) << error;
  EXPECT_EQ(head.str(), "Barn");
}

TEST_F(BuildingFile, TakesAStreamShorterThanTheRecordWithTheRestZero) {
  // An older, shorter record: its first 6,253 bytes only.
  const TBuildingInfoBytes full = BuildingInfoToBytes(Sample());
  // Only the first 6253 bytes are packed. The reader must zero everything after them, over the
  // 0x55 filling, for the record to match the full sample again.
  WriteRaw("old.bif", Packed(full.data(), 6253));
  TBuildingInfo back{};
  std::memset(&back, 0x55, sizeof(back));
  ShortString<40> head{};
  std::string error;
  ASSERT_TRUE(ReadBuildingFile(Path("old.bif"), back, head, error)) << error;
  EXPECT_EQ(BuildingInfoToBytes(back), full);
  EXPECT_EQ(back.Reserved6253[0], 0);
}

// Each bad file must fail with a message holding its path and reason, and leave both the record
// and the head as they were.
TEST_F(BuildingFile, RefusesBadFilesWithAMessageAndLeavesTheRecordAsItWas) {
  const TBuildingInfoBytes full = BuildingInfoToBytes(Sample());
  const Bytes good = Packed(full.data(), kBuildingInfoSize);
  Bytes corrupt = good;
  // Half the packed stream is missing, so decoding runs out before the stream ends.
  corrupt.resize(good.size() / 2);  // ends before its end code
  std::vector<uint8_t> twice(full.begin(), full.end());
  // Packing the record twice gives a stream that unpacks to twice the record's size. It must be
  // refused as too large rather than cut short.
  twice.insert(twice.end(), full.begin(), full.end());
  testing_support::WriteFileBytes(Path("empty.bif"), "");
  testing_support::WriteFileBytes(Path("short.bif"), std::string("\x04Mill", 5));
  WriteRaw("corrupt.bif", corrupt);
  WriteRaw("inflating.bif", Packed(twice.data(), static_cast<int32_t>(twice.size())));
  // An unpacked stream one byte over the format's limit is refused before any decoding.
  WriteRaw("long.bif", Bytes(static_cast<size_t>(kBuildingFileFormat.StreamLimit()) + 1, 0));
  // A named pipe would wait for a writer at its open, a folder is no file: both refused at once.
  ASSERT_EQ(mkfifo(Path("pipe.bif").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.bif"));
  // Each case pairs a file with a fragment its error message must contain.
  const struct {
    const char* file;
    const char* says;
  } cases[] = {{"empty.bif", "is empty"},
               {"short.bif", "ends inside its name head"},
               {"corrupt.bif", "damaged"},
               {"inflating.bif", "more than 9436 bytes"},
               {"long.bif", "more than 37744 bytes"},
               {"missing.bif", "Cannot open"},
               {"pipe.bif", "(not a regular file)"},
               {"folder.bif", "(not a regular file)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TBuildingInfo info = Sample();
    ShortString<40> head = "as it was";
    std::string error;
    EXPECT_FALSE(ReadBuildingFile(Path(c.file), info, head, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(Path(c.file)), std::string::npos) << error;
    EXPECT_EQ(BuildingInfoToBytes(info), BuildingInfoToBytes(Sample()));
    EXPECT_EQ(head.str(), "as it was");
  }
}

// The stream handed to the checked write comes from a record that differs only in Costs. The check
// finds the first differing byte at 4416, where Costs lies. The file and folder stay exactly as
// before.
TEST_F(BuildingFile, ASaveWhoseCheckDiffersWritesNothingAndNamesThePosition) {
  std::string error;
  ASSERT_TRUE(SaveBuildingFile(Path("mill.bif"), "Mill", Sample(), error)) << error;
  const std::string before = testing_support::ReadFileBytes(Path("mill.bif"));
  // A stream of another record: the check finds the first byte that differs.
  TBuildingInfo other = Sample();
  other.Costs = 5;
  const TBuildingInfoBytes otherBytes = BuildingInfoToBytes(other);
  const TBuildingInfoBytes mine = BuildingInfoToBytes(Sample());
  // -2 is not a byte position, so a call that never writes the position fails the check at 303.
  int32_t at = -2;
  EXPECT_FALSE(WriteCheckedInfoFile(kBuildingFileFormat, Path("mill.bif"), "Mill", mine.data(),
                                    Packed(otherBytes.data(), kBuildingInfoSize), error, &at));
  EXPECT_EQ(at, 4416);
  EXPECT_EQ(testing_support::ReadFileBytes(Path("mill.bif")), before);
  EXPECT_EQ(testing_support::FolderEntries(dir_), std::vector<std::string>{"mill.bif"});
}

// The list reads only the heads: a file whose record is damaged is listed (its load refuses it),
// one that ends inside its head is left out, and so is anything but a regular file (a named pipe).
TEST_F(BuildingFile, ListsEveryFileByItsHeadAndLeavesOutOneCutInsideIt) {
  std::string error;
  ASSERT_TRUE(SaveBuildingFile(Path("b.BIF"), "Mill", Sample(), error)) << error;
  ASSERT_TRUE(SaveBuildingFile(Path("a.bif"), "Barn", Sample(), error)) << error;
  // A valid head followed by 20 bytes of 0xFF: the list takes it from its head, but the load at
  // 332 calls it damaged.
  const auto head41 = InfoHeadBytes("Damaged");
  testing_support::WriteFileBytes(Path("damaged.bif"),
                                  std::string(head41.begin(), head41.end()) + std::string(20, '\xFF'));
  testing_support::WriteFileBytes(Path("cut.bif"), std::string("\x04Mi", 3));
  testing_support::WriteFileBytes(Path("empty.bif"), "");
  testing_support::WriteFileBytes(Path("notes.txt"), "x");
  ASSERT_EQ(mkfifo(Path("pipe.bif").c_str(), 0600), 0);
  std::vector<std::string> skipped;
  const std::vector<InfoListEntry> list = ListBuildingFiles(dir_, skipped);
  std::vector<std::string> items;
  for (const InfoListEntry& e : list) items.push_back(InfoListItemText(e));
  // Items are ordered by file name, not by head name, and show as the head name with the file name
  // in brackets.
  EXPECT_EQ(items, (std::vector<std::string>{"Barn (a.bif)", "Mill (b.BIF)", "Damaged (damaged.bif)"}));
  ASSERT_EQ(skipped.size(), 3u);
  EXPECT_NE(skipped[0].find("cut.bif"), std::string::npos) << skipped[0];
  EXPECT_NE(skipped[1].find("empty.bif"), std::string::npos) << skipped[1];
  // Skipped files come back in name order. The pipe's message is compared whole, path included.
  EXPECT_EQ(skipped[2], "Cannot open the building file " + Path("pipe.bif") + " (not a regular file)");
  TBuildingInfo info = Sample();
  ShortString<40> head = "as it was";
  EXPECT_FALSE(ReadBuildingFile(Path("damaged.bif"), info, head, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_EQ(BuildingInfoToBytes(info), BuildingInfoToBytes(Sample()));
}

}  // namespace

}  // namespace test_engine_files_buildingfile_test
