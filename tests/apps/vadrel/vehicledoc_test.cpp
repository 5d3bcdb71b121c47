/*
 * Tests the vehicle editor's helpers that need no window: number and list texts, the head-name and
 * version rules, the mesh-cell quoting, the reading, checked writing and listing of vehicle files,
 * and two tools (the mesh bounding box and the silhouette circle). Vehicle files are built by
 * PackedFile as a 41-byte name head followed by the packed record stream, and the file tests break
 * that layout in chosen places. Each file test works in a fresh temporary folder from the
 * VehicleDocFiles fixture.
 */
#include "apps/vadrel/vehicledoc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "apps/vadrel/vehicletools.h"
#include "engine/base/text.h"
#include "engine/files/rle.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_vadrel_vehicledoc_test {

namespace {

using testing_support::MakeTempFolder;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// A minimal record: one entry tagged "English", a weight the read tests look for afterwards, and
// version 2560, the highest one VehicleVersionLoadable accepts below.
TVehicleInfo Record(const std::string& name, int32_t weight) {
  TVehicleInfo v{};
  v.Names[0].Language = "English";
  v.Names[0].Name = name;
  v.Weight = weight;
  v.Version = 2560;
  return v;
}

// Lays a file out as the editor reads it. Byte 0 holds the head's length and the head follows,
// padded with NULs to 41 bytes; then comes the packed stream. For "Bus": 3, 'B','u','s', 37 NULs,
// stream.
std::string PackedFile(const std::string& head, const TVehicleInfo& v) {
  std::vector<uint8_t> stream;
  // A packing failure is reported here, and the file is still returned, with an empty stream.
  EXPECT_TRUE(PackVehicleInfo(v, stream));
  std::string file(41, '\0');
  file[0] = static_cast<char>(head.size());
  std::memcpy(file.data() + 1, head.data(), head.size());
  return file + std::string(stream.begin(), stream.end());
}

// At least two decimals, and more digits only where fewer would read back as another float: 1/3
// needs eight. Negative zero prints as "0.00".
TEST(VehicleDoc, FloatTextKeepsTwoDecimalsAndMoreWhereAValueNeedsThem) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {12.5f, "12.50"},  {0.125f, "0.125"}, {0.0f, "0.00"},         {-0.0f, "0.00"},
      {-3.75f, "-3.75"}, {0.1f, "0.10"},    {1.0f / 3.0f, "0.33333334"}, {16777215.0f, "16777215.00"},
      {1e-7f, "0.0000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(vadrel::FloatToControlText(c.value), c.text) << c.value;
  // Every finite float reads back as itself.
  std::mt19937 gen(7);
  // Random bit patterns reach subnormals and huge exponents. Infinities and NaNs are skipped, so
  // only finite values are held to an exact round trip.
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = gen();
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) continue;
    const std::string text = vadrel::FloatToControlText(f);
    EXPECT_EQ(ControlTextToFloat(text), f) << text;
  }
}

// The file name is taken from the last bracket pair, so a name that holds brackets itself, "Bus
// (big)", still yields bus1.vif.
TEST(VehicleDoc, ListItemsNameTheirFiles) {
  EXPECT_EQ(vadrel::VehicleListItemText({"Bus", "bus1.vif"}), "Bus (bus1.vif)");
  const struct {
    const char* item;
    const char* file;
  } cases[] = {
      {"Bus (bus1.vif)", "bus1.vif"},
      {"Bus (big) (bus1.vif)", "bus1.vif"},
      {" (x.vif)", "x.vif"},
      {"no brackets", "no bracket"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vadrel::FileNameOfListItem(c.item), c.file) << c.item;
}

// Without an entry tagged "English" (the rule of the tagged entry is with the building file's).
TEST(VehicleDoc, HeadNameIsTheLastEnglishItemWithinTheTwentyEntries) {
  // All twenty entries are untagged, so only the item list decides the index.
  const TLanguageName untagged[20] = {};
  const auto HeadNameIndex = [&](const std::vector<std::string>& items) { return ::HeadNameIndex(untagged, items); };
  EXPECT_EQ(HeadNameIndex({"Deutsch", "English"}), 1);
  EXPECT_EQ(HeadNameIndex({"English", "Deutsch", "English"}), 2);
  EXPECT_EQ(HeadNameIndex({"Deutsch", "english"}), 0);
  EXPECT_EQ(HeadNameIndex({}), 0);
  // The search covers the whole list. An "English" at 22 outranks the one at 19 and, lying past
  // the twenty entries, gives 0 rather than 19.
  std::vector<std::string> many(25, "Other");
  many[22] = "English";
  EXPECT_EQ(HeadNameIndex(many), 0);
  many[19] = "English";
  EXPECT_EQ(HeadNameIndex(many), 0);  // the last one lies outside
  many[22] = "Other";
  EXPECT_EQ(HeadNameIndex(many), 19);
}

// The expectations match a signed comparison with 2560: -1 and 0 load, 2561 and 0x7FFFFFFF do not.
TEST(VehicleDoc, VersionRuleAndRefusalText) {
  EXPECT_TRUE(vadrel::VehicleVersionLoadable(2560));
  EXPECT_TRUE(vadrel::VehicleVersionLoadable(0));
  EXPECT_TRUE(vadrel::VehicleVersionLoadable(static_cast<uint32_t>(-1)));
  EXPECT_FALSE(vadrel::VehicleVersionLoadable(2561));
  EXPECT_FALSE(vadrel::VehicleVersionLoadable(0x7FFFFFFF));
  EXPECT_EQ(vadrel::VersionRefusalText(2561),
            "ERROR : The file you tried to load has been created with a newer version of this program, LOADING "
            "CANCELED!\rVersion needed for the chosen file: v10.1 Your version is v10.0!");
  // The high byte is the major number and the low byte the minor: 11*256+3 = 2819 prints "v11.3",
  // and 2561 = 10*256+1 prints "v10.1".
  const std::string text = vadrel::VersionRefusalText(11 * 256 + 3);
  EXPECT_EQ(text.substr(text.size() - 28), "v11.3 Your version is v10.0!");
}

// A cell quotes its file name in single quotes and "NONE" stays bare. A lone quote is no pair and
// stays as it is. The no-script test ignores letter case and counts the empty name. The caption
// takes the text after the last slash or backslash.
TEST(VehicleDoc, SmallRulesOfTheControls) {
  EXPECT_EQ(MeshFileNameOfCell("'bus.msh2'"), "bus.msh2");
  EXPECT_EQ(MeshFileNameOfCell("NONE"), "NONE");
  EXPECT_EQ(MeshFileNameOfCell("bus.msh2"), "bus.msh2");
  EXPECT_EQ(MeshFileNameOfCell("'"), "'");
  EXPECT_EQ(MeshFileNameOfCell("''"), "");
  EXPECT_EQ(MeshCellOfFileName("NONE"), "NONE");
  EXPECT_EQ(MeshCellOfFileName("bus.msh2"), "'bus.msh2'");
  EXPECT_TRUE(vadrel::IsNoScriptName(""));
  EXPECT_TRUE(vadrel::IsNoScriptName("none.Mas"));
  EXPECT_FALSE(vadrel::IsNoScriptName("bus.mas"));
  EXPECT_EQ(vadrel::VehicleCaption().Utf8(), "Corvane Vadrel v10.0");
  EXPECT_EQ(vadrel::VehicleCaption("C:\\game\\vehicles\\bus.vif").Utf8(), "Corvane Vadrel v10.0 - bus.vif");
  EXPECT_EQ(vadrel::VehicleCaption("/tmp/x/bus.vif").Utf8(), "Corvane Vadrel v10.0 - bus.vif");
}

// dir_ ends with a separator: file names are appended to it directly.
class VehicleDocFiles : public ::testing::Test {
 protected:
  std::string dir_ = MakeTempFolder("vdoc");
};

// Every refusal names the file and its reason and leaves both outputs as they were, so a failed
// read changes nothing. 30 bytes end inside the 41-byte head. Exactly 41 bytes give a head with no
// stream, which counts as damaged.
TEST_F(VehicleDocFiles, ReadingRefusesBadFilesAndKeepsTheRecord) {
  const std::string good = PackedFile("Bus", Record("Bus", 4242));
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "is empty"},
      {"head cut short", good.substr(0, 30), "ends inside its name head"},
      {"head only", good.substr(0, 41), "damaged"},
      {"stream cut short", good.substr(0, good.size() - 20), "damaged"},
      {"stream damaged", good.substr(0, 41) + std::string(40, '\0'), "damaged"},
      {"longer than the work buffer", good + std::string(kVehicleStreamLimit, '\0'), "more than 30944 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ + "bad.vif", c.bytes);
    TVehicleInfo info = Record("kept", 1);
    ShortString<40> head = "kept head";
    std::string error;
    EXPECT_FALSE(vadrel::ReadVehicleForEditor(dir_ + "bad.vif", info, head, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(dir_ + "bad.vif"), std::string::npos) << error;
    EXPECT_EQ(info.Weight, 1);
    EXPECT_EQ(head.str(), "kept head");
  }
  std::string error;
  TVehicleInfo info{};
  ShortString<40> head{};
  EXPECT_FALSE(vadrel::ReadVehicleForEditor(dir_ + "missing.vif", info, head, error));
  EXPECT_NE(error.find("missing.vif"), std::string::npos);
  // The largest stream the buffer holds still loads.
  WriteFileBytes(dir_ + "full.vif", good + std::string(kVehicleStreamLimit - (good.size() - 41), '\0'));
  ASSERT_TRUE(vadrel::ReadVehicleForEditor(dir_ + "full.vif", info, head, error)) << error;
  EXPECT_EQ(info.Weight, 4242);
  EXPECT_EQ(head.str(), "Bus");
}

// The stream is checked against the record before anything is written. A mismatch names the first
// differing byte, and the target keeps its old bytes.
TEST_F(VehicleDocFiles, SaveWhoseCheckDiffersWritesNothing) {
  const std::string target = dir_ + "bus.vif";
  WriteFileBytes(target, "the old file");
  const TVehicleInfo v = Record("Bus", 4242);
  std::vector<uint8_t> stream;
  ASSERT_TRUE(PackVehicleInfo(v, stream));
  TVehicleInfo other = v;
  other.Weight = 4243;  // offset 1864 differs from what the stream holds
  std::string error;
  EXPECT_FALSE(vadrel::WriteCheckedVehicleFile(target, v.Names[0].Name, other, stream, error));
  EXPECT_NE(error.find("Saving failed"), std::string::npos) << error;
  EXPECT_NE(error.find("byte 1864"), std::string::npos) << error;
  EXPECT_NE(error.find(target), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(target), "the old file");
  EXPECT_EQ(testing_support::FolderEntries(dir_), std::vector<std::string>{"bus.vif"});  // no temporary file

  // A record that cannot be packed: every byte value in its light silhouette.
  TVehicleInfo all = v;
  // The first 256 bytes of the silhouette, written through a byte pointer, cover 64 floats.
  auto* p = reinterpret_cast<uint8_t*>(&all.LightSilhouette[0]);
  for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  // Packing comes before writing, so a record that cannot be packed leaves the target untouched
  // too.
  EXPECT_FALSE(vadrel::SaveVehicleForEditor(target, v.Names[0].Name, all, error));
  EXPECT_NE(error.find("Saving failed"), std::string::npos) << error;
  EXPECT_NE(error.find(target), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(target), "the old file");

  // A sound record replaces the file.
  ASSERT_TRUE(vadrel::SaveVehicleForEditor(target, v.Names[0].Name, v, error)) << error;
  // A sound save writes exactly PackedFile's layout: head block, then PackVehicleInfo's stream.
  EXPECT_EQ(ReadFileBytes(target), PackedFile("Bus", v));
}

// The list reads only the name heads: a file whose record is damaged or cut is listed (loading
// refuses it), one that ends inside its head is left out.
TEST_F(VehicleDocFiles, FileListShowsEveryFileByItsHead) {
  // Only the declared head characters must be present. cut.vif (20 bytes, head length 3) is
  // listed, while short.vif declares 5 characters and holds 2. Items are ordered by file name
  // without regard to case, and the extension matches in any case. notes.txt and the folder are
  // not listed.
  const std::string good = PackedFile("Bus", Record("Bus", 1));
  WriteFileBytes(dir_ + "b.vif", good);
  WriteFileBytes(dir_ + "A.VIF", PackedFile("Tram (old)", Record("Tram", 2)));
  WriteFileBytes(dir_ + "odd(1).vif", PackedFile("Odd", Record("Odd", 3)));
  WriteFileBytes(dir_ + "empty.vif", "");
  WriteFileBytes(dir_ + "cut.vif", good.substr(0, 20));
  // Length 7, "Damaged", 33 NULs to complete the 41 bytes, then 20 bytes that are no valid stream.
  WriteFileBytes(dir_ + "damaged.vif", std::string("\x07" "Damaged") + std::string(33, '\0') + std::string(20, '\xFF'));
  WriteFileBytes(dir_ + "short.vif", "\x05Sh");
  // A length byte above 40: the head is cut to 40 characters and at its first NUL.
  WriteFileBytes(dir_ + "longhead.vif", std::string("\x2C" "Long") + std::string(36, '\0') + good.substr(41));
  WriteFileBytes(dir_ + "notes.txt", good);
  TVehicleInfo newer = Record("New", 4);
  newer.Version = 2561;
  WriteFileBytes(dir_ + "newer.vif", PackedFile("New", newer));  // refused only when loaded
  std::filesystem::create_directory(dir_ + "folder.vif");
  std::vector<std::string> skipped;
  const auto list = vadrel::ListVehicleFiles(dir_, skipped);
  std::vector<std::string> items;
  for (const auto& e : list) items.push_back(vadrel::VehicleListItemText(e));
  EXPECT_EQ(items, (std::vector<std::string>{"Tram (old) (A.VIF)", "Bus (b.vif)", "Bus (cut.vif)", "Damaged (damaged.vif)",
                                             "Long (longhead.vif)", "New (newer.vif)", "Odd (odd(1).vif)"}));
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_NE(skipped[0].find("empty.vif"), std::string::npos) << skipped[0];
  EXPECT_NE(skipped[1].find("short.vif"), std::string::npos) << skipped[1];
  // A missing folder yields an empty list, not an error.
  EXPECT_TRUE(vadrel::ListVehicleFiles(dir_ + "missing/", skipped).empty());
}

TEST(VehicleTools, BoxOfTheCheckedMeshesIsTheirVerticesExtremesAndEmptyWithoutAVertex) {
  auto mesh = std::make_unique<TMesh2>();
  auto other = std::make_unique<TMesh2>();
  *mesh = TMesh2{};
  *other = TMesh2{};
  // Vertices are addressed from 1, so the three points fill Vertex(1) to Vertex(3). Every vertex
  // not set stays 0 from the TMesh2{} assignment.
  const float pts[3][3] = {{-5, -1, -2}, {4, 3, 2}, {1, 6, -7}};
  mesh->VertexCount = 3;
  for (int i = 0; i < 3; ++i) {
    mesh->Vertex(i + 1).x = pts[i][0];
    mesh->Vertex(i + 1).y = pts[i][1];
    mesh->Vertex(i + 1).z = pts[i][2];
  }
  TPointBox b = vadrel::MeshBound({mesh.get(), nullptr, nullptr, nullptr, nullptr});
  ASSERT_FALSE(b.Empty);
  EXPECT_EQ(b.Min.x, -5.0f);
  EXPECT_EQ(b.Min.y, -1.0f);
  EXPECT_EQ(b.Min.z, -7.0f);
  EXPECT_EQ(b.Max.x, 4.0f);
  EXPECT_EQ(b.Max.y, 6.0f);
  EXPECT_EQ(b.Max.z, 2.0f);
  // Wholly below the origin on x, wholly above it on y and z: the box reaches neither 0 nor the
  // fixed extremes the plain rule starts from.
  other->VertexCount = 1;
  other->Vertex(1).x = -9;
  other->Vertex(1).y = 20;
  other->Vertex(1).z = 30;
  // A single vertex gives a box whose Min equals its Max on each axis.
  b = vadrel::MeshBound({nullptr, other.get(), nullptr, nullptr, nullptr});
  EXPECT_EQ(b.Min.x, -9.0f);
  EXPECT_EQ(b.Max.x, -9.0f);
  EXPECT_EQ(b.Min.y, 20.0f);
  EXPECT_EQ(b.Min.z, 30.0f);
  // Both rows together.
  b = vadrel::MeshBound({mesh.get(), other.get(), nullptr, nullptr, nullptr});
  EXPECT_EQ(b.Min.x, -9.0f);
  EXPECT_EQ(b.Max.x, 4.0f);
  EXPECT_EQ(b.Max.y, 20.0f);
  EXPECT_EQ(b.Min.z, -7.0f);
  // A vertex count beyond the array is read no further than the array (whose other vertices are 0).
  other->VertexCount = 60000;
  b = vadrel::MeshBound({other.get(), nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(b.Min.x, -9.0f);
  EXPECT_EQ(b.Max.x, 0.0f);
  // No checked row, or checked rows without a vertex: no box.
  EXPECT_TRUE(vadrel::MeshBound({}).Empty);
  other->VertexCount = 0;
  EXPECT_TRUE(vadrel::MeshBound({other.get(), nullptr, nullptr, nullptr, nullptr}).Empty);
}

// Point i lies at angle 2*pi*i/count around the centre, in the x-y plane at the centre's z, and
// its row is firstRow + i. For i = 15 of 16 the angle is 337.5 degrees: cos gives 9.24 and sin
// gives -3.83 at radius 10.
TEST(VehicleTools, SilhouetteCircleFillsOnlyTheGridRows) {
  auto pts = vadrel::SilhouetteCircle(1, 16, 10.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(pts.size(), 16u);
  const struct {
    size_t i;
    const char *x, *y;
  } expect[] = {{0, "10.00", "0.00"}, {2, "7.07", "7.07"}, {4, "0.00", "10.00"}, {8, "-10.00", "0.00"},
                {12, "0.00", "-10.00"}, {15, "9.24", "-3.83"}};
  for (const auto& e : expect) {
    EXPECT_EQ(pts[e.i].Row, static_cast<int32_t>(e.i) + 1);
    EXPECT_EQ(vadrel::ToolNumberText(pts[e.i].X), e.x) << e.i;
    EXPECT_EQ(vadrel::ToolNumberText(pts[e.i].Y), e.y) << e.i;
    EXPECT_EQ(vadrel::ToolNumberText(pts[e.i].Z), "0.00");
  }
  // Centre and plane.
  pts = vadrel::SilhouetteCircle(10, 4, 2.0f, 1.0f, 2.0f, 3.0f);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0].Row, 10);
  EXPECT_FLOAT_EQ(pts[0].X, 3.0f);
  EXPECT_FLOAT_EQ(pts[1].Y, 4.0f);
  EXPECT_EQ(pts[3].Z, 3.0f);
  // Only rows 1..51 get points; no count, no points.
  pts = vadrel::SilhouetteCircle(50, 16, 1.0f, 0, 0, 0);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1].Row, 51);
  // Rows -2, -1 and 0 are dropped, and the point i = 3 becomes the first one kept.
  pts = vadrel::SilhouetteCircle(-2, 6, 1.0f, 0, 0, 0);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].Row, 1);
  EXPECT_FLOAT_EQ(pts[0].X, -1.0f);  // i = 3 of 6: half the circle
  EXPECT_NEAR(pts[0].Y, 0.0f, 1e-6f);
  EXPECT_TRUE(vadrel::SilhouetteCircle(1, 0, 1.0f, 0, 0, 0).empty());
  EXPECT_TRUE(vadrel::SilhouetteCircle(1, -5, 1.0f, 0, 0, 0).empty());
  // However large the count, at most the 51 grid rows are filled.
  EXPECT_EQ(vadrel::SilhouetteCircle(1, 0x7FFFFFFF, 1.0f, 0, 0, 0).size(), 51u);
  // A first row past 51 gives nothing, even with the largest count.
  EXPECT_TRUE(vadrel::SilhouetteCircle(0x7FFFFFF0, 0x7FFFFFFF, 1.0f, 0, 0, 0).empty());
}

}  // namespace

}  // namespace test_apps_vadrel_vehicledoc_test
