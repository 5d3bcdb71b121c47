/*
 * Tests loading of mesh files into TMesh2 and the fault check that goes with it. The fixture
 * builds a temporary work folder with ui, gfx, gfx_hi and vehicles subfolders and small solid
 * bitmap textures, moves the current directory into it, clears the texture table and captures
 * debugger output as warnings; TearDown undoes each of these steps. Each test writes a file made
 * by sample_mesh::MeshFile into vehicles, then calls LoadMesh2 or Mesh2FileFault. It then checks
 * vertices, polygons, texture slots and warnings. Fatal stops reach the tests as FatalError
 * exceptions whose text is compared whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <unistd.h>

#include "engine/mesh/mesh.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/sample_gfx.h"
#include "tools/sample_mesh.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_mesh_mesh_test {

using sample_mesh::MeshFile;
using testing_support::FatalError;
using testing_support::MakeTempFolder;
using testing_support::WriteFileBytes;

namespace {

class MeshLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = platform::CurrentDir();
    base_ = MakeTempFolder("mesh");
    // base_ ends in a separator, since names are appended to it directly.
    for (const char* sub : {"ui", "gfx", "gfx_hi", "vehicles"}) std::filesystem::create_directory(base_ + sub);
    const auto solid = [](sample_gfx::Rgb c) { return sample_gfx::MakeBmp(8, 8, [c](int, int) { return c; }); };
    WriteFileBytes(base_ + "gfx/NOTEXTURE.BMP", solid({0, 0, 255}));
    for (const char* t : {"a.bmp", "b.bmp", "c.bmp"}) WriteFileBytes(base_ + "gfx/" + t, solid({10, 200, 10}));
    // The directory changes only after the files exist; loads pass the relative folder
    // "vehicles\\", which then resolves under base_.
    ASSERT_EQ(chdir(base_.c_str()), 0);
    InitTextureTable();
    testing_support::CaptureDebugger();
    mesh_ = std::make_unique<TMesh2>();
  }
  // The warning sink and texture table are cleared before the old directory returns, so the next
  // test starts from neither this folder nor its textures.
  void TearDown() override {
    platform::SetDebuggerSink(nullptr);
    InitTextureTable();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }
  void Write(const std::string& name, const MeshFile& m) { WriteFileBytes(base_ + "vehicles/" + name, m.Bytes()); }
  // The folder is given with a backslash; the fatal message later shows it as "vehicles/".
  void Load(const std::string& name) { LoadMesh2(*mesh_, "vehicles\\", name); }
  std::vector<std::string> Warnings() const { return testing_support::Warnings(); }
  std::string oldDir_, base_;
  std::unique_ptr<TMesh2> mesh_;
};

sample_mesh::Vertex V(float x, float y, float z, uint8_t r, uint8_t g = 0, uint8_t b = 0) {
  // Every vertex gets the normal (0, 1, 0), alpha 255 and texture coordinates (0.25, 0.75); only
  // the position and colour vary.
  return {x, y, z, 0, 1, 0, {r, g, b, 255}, 0.25f, 0.75f};
}

sample_mesh::Polygon P(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t texture, uint8_t kind = 1) {
  return sample_mesh::MakePolygon(a, b, c, d, texture, kind);
}

TEST_F(MeshLoad, BothVersionsArriveWithComputedNormalsFirstVertexColoursAndFlags) {
  for (int version : {20, 21}) {
    MeshFile m;
    m.version = version;
    m.textures = {{"a.bmp", 0}};
    m.vertices = {V(0, 0, 0, 10), V(0, 0, 1, 20), V(1, 0, 1, 30), V(1, 0, 0, 40)};
    auto p = P(1, 2, 3, 4, 1);
    p.lit = 1;
    p.flat = 0;
    // Version 20 stores only flag 1 and the load adds 16 to it; version 21's flags 16 | 32 | 4
    // pass through unchanged.
    p.flags = version == 20 ? 1 : (16 | 32 | 4);
    // The loader works out the normal from the winding of the first three corners, so a normal
    // stored in the file is ignored.
    p.normal[0] = 9;  // a stored normal has no effect
    p.spare = 0xBEEF;
    p.spare1 = 7;
    p.spare2 = 8;
    m.polygons = {p};
    Write("quad.msh2", m);
    Load("quad.msh2");
    ASSERT_EQ(mesh_->VertexCount, 4) << version;
    ASSERT_EQ(mesh_->PolygonCount, 1);
    EXPECT_EQ(mesh_->Index, 0u);
    const TMeshPolygon& poly = mesh_->Polygon(1);
    // (B - A) x (C - A) = (0,0,1) x (1,0,1) = (0,1,0)
    EXPECT_FLOAT_EQ(poly.Normal.x, 0);
    EXPECT_FLOAT_EQ(poly.Normal.y, 1);
    EXPECT_FLOAT_EQ(poly.Normal.z, 0);
    EXPECT_EQ(poly.Colour[0], 10);  // the first vertex's colour, whatever the others hold
    EXPECT_EQ(poly.Colour[3], 255);
    EXPECT_EQ(poly.Flags, version == 20 ? (1 | 16) : (16 | 32 | 4));
    EXPECT_EQ(poly.Spare, 0xBEEF);
    // The two extra spare fields exist only in version 21; for version 20 they load as 0.
    EXPECT_EQ(poly.Spare1, version == 21 ? 7 : 0);
    EXPECT_EQ(poly.Spare2, version == 21 ? 8 : 0);
    // Texture position 1 ("a.bmp") maps to a texture table slot numbered 1001 or higher, not to
    // the position itself.
    EXPECT_GE(poly.Texture, 1001);  // a game slot
    EXPECT_EQ(poly.Kind, 1);
    EXPECT_FLOAT_EQ(mesh_->Vertex(3).x, 1);
    EXPECT_FLOAT_EQ(mesh_->Vertex(3).ny, 1);
    EXPECT_FLOAT_EQ(mesh_->Vertex(3).v, 0.75f);
    EXPECT_TRUE(Warnings().empty()) << version;
  }
}

TEST_F(MeshLoad, PolygonsEndInDescendingSlotOrderWithNoneLost) {
  MeshFile m;
  m.textures = {{"a.bmp", 0}, {"", 0}, {"b.bmp", 0}, {"c.bmp", 0}};
  for (int i = 0; i < 4; ++i) m.vertices.push_back(V(static_cast<float>(i), 0, static_cast<float>(i * i), 1));
  // 23 polygons, each tagged through `spare` with its place in this list. Position 0 appears four
  // times and position 2, the empty name, five times.
  const uint16_t textures[] = {1, 0, 3, 2, 4, 1, 0, 3, 4, 2, 1, 1, 0, 4, 3, 2, 0, 1, 3, 4, 2, 2, 1};
  for (size_t i = 0; i < std::size(textures); ++i) {
    auto p = P(1, 2, 3, 4, textures[i]);
    p.spare = static_cast<uint16_t>(i);  // tags each polygon
    m.polygons.push_back(p);
  }
  Write("many.msh2", m);
  Load("many.msh2");
  ASSERT_EQ(mesh_->PolygonCount, std::size(textures));
  std::vector<uint16_t> tags;
  for (int p = 1; p <= mesh_->PolygonCount; ++p) {
    tags.push_back(mesh_->Polygon(p).Spare);
    if (p > 1) {
      // Slots must not rise from one polygon to the next, so untextured polygons (slot 0) end up
      // last.
      EXPECT_GE(mesh_->Polygon(p - 1).Texture, mesh_->Polygon(p).Texture);
    }
  }
  std::sort(tags.begin(), tags.end());
  // After sorting, the tags must run 0 to 22 exactly, so the reordering neither drops nor
  // duplicates a polygon.
  for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], i);
  // The empty name and position 0 are untextured and come last.
  EXPECT_EQ(mesh_->Polygon(mesh_->PolygonCount).Texture, 0);
  int untextured = 0;
  for (int p = 1; p <= mesh_->PolygonCount; ++p) untextured += mesh_->Polygon(p).Texture == 0;
  EXPECT_EQ(untextured, 4 + 5);  // four at position 0, five at the empty name
}

TEST_F(MeshLoad, VertexLimitAndUnknownVersionStop) {
  for (int count : {600, 601}) {
    MeshFile m;
    for (int i = 0; i < count; ++i) m.vertices.push_back(V(static_cast<float>(i), 0, 0, 1));
    Write("big.msh2", m);
    // 600 vertices is the largest count that loads; one more is a fatal stop.
    if (count == 600) {
      Load("big.msh2");
      EXPECT_EQ(mesh_->VertexCount, 600);
    } else {
      try {
        Load("big.msh2");
        ADD_FAILURE() << "601 vertices loaded";
      } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(),
                     "FATAL ERROR: Error: Mesh3D: LoadMesh2: Too much Vertexe of Mesh while loading file: "
                     "vehicles/big.msh2 PROGRAM TERMINATES!");
      }
    }
  }
  MeshFile other;
  // Only the magic differs from a valid file; an unknown magic stops the load too.
  other.magic = "QZ 3D Mesh 2.2";
  Write("v22.msh2", other);
  try {
    Load("v22.msh2");
    ADD_FAILURE() << "an unknown version loaded";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "FATAL ERROR: Unknown mesh-Version: v22.msh2 PROGRAM TERMINATES!");
  }
}

TEST_F(MeshLoad, TheFaultCheckNamesWhatTheLoaderWouldStopOn) {
  // The files the loader stops on, and those it loads; the check reads no texture.
  MeshFile good20, good21, v22, big, textured;
  good21.version = 21;
  v22.magic = "QZ 3D Mesh 2.2";
  for (int i = 0; i < 601; ++i) big.vertices.push_back(V(0, 0, 0, 1));
  textured.textures = {{"gone.bmp", 4}, {"x", 0}};
  for (int i = 0; i < 600; ++i) textured.vertices.push_back(V(0, 0, 0, 1));
  // An empty fault means the loader would load the file. "textured" names a missing texture with
  // state 4 and still checks clean, because the check opens no texture.
  const struct {
    const char* name;
    const MeshFile* file;
    std::string fault;
  } cases[] = {
      {"good20.msh2", &good20, ""},
      {"good21.msh2", &good21, ""},
      {"textured.msh2", &textured, ""},
      {"v22.msh2", &v22, "is not a mesh file of a known version (\"QZ 3D Mesh 2.0\" or \"QZ 3D Mesh 2.1\")"},
      {"big.msh2", &big, "holds 601 vertices, a mesh holds at most 600"},
      {"gone.msh2", nullptr, "was not found"},
  };
  for (const auto& c : cases) {
    if (c.file) Write(c.name, *c.file);
    EXPECT_EQ(Mesh2FileFault("vehicles\\", c.name), c.fault) << c.name;
  }
  // Five bytes of 'Z' get the same fault as an unknown magic, which shows that a file too short to
  // hold one is judged the same way.
  WriteFileBytes(base_ + "vehicles/garbage.msh2", std::string(5, 'Z'));
  EXPECT_EQ(Mesh2FileFault("vehicles\\", "garbage.msh2"), cases[3].fault);
  // The check itself adds no warning, not even for the missing or bad files.
  EXPECT_TRUE(Warnings().empty());
}

// A mesh in a folder whose path with the file's name passes 255 characters (a deep work folder):
// the check finds it whole, and the load reads it whole, with its texture and without a stop.
TEST_F(MeshLoad, AMeshUnderALongPathLoadsWhole) {
  MeshFile m;
  m.textures = {{"a.bmp", 0}};
  m.vertices = {V(0, 0, 0, 10), V(0, 0, 1, 20), V(1, 0, 1, 30), V(1, 0, 0, 40)};
  m.polygons = {P(1, 2, 3, 4, 1)};
  // The lengths lie on both sides of 255 characters, so paths just under, at and past that length
  // are all tried.
  for (const size_t length : {size_t{254}, size_t{255}, size_t{256}, size_t{300}}) {
    SCOPED_TRACE(length);
    const std::string name = "quad1.msh2";
    const std::string folder = testing_support::MakeDeepFolder(length - name.size());
    WriteFileBytes(folder + name, m.Bytes());
    // As the programs give a work folder: the base folder, then '\'.
    const std::string dir = folder.substr(0, folder.size() - 1) + "\\";
    ASSERT_EQ((dir + name).size(), length);
    EXPECT_EQ(Mesh2FileFault(dir, name), "");
    LoadMesh2(*mesh_, dir, name);
    ASSERT_EQ(mesh_->VertexCount, 4);
    ASSERT_EQ(mesh_->PolygonCount, 1);
    // The texture table keeps the name upper-cased: "a.bmp" is found as "A.BMP".
    EXPECT_EQ(TextureTable[mesh_->Polygon(1).Texture].Name.str(), "A.BMP");
    EXPECT_TRUE(Warnings().empty());
  }
}

TEST_F(MeshLoad, AMissingTextureWithAnInvalidStateLoadsTheMeshWithTheStandIn) {
  MeshFile m;
  m.textures = {{"gone.bmp", 4}};
  m.vertices = {V(0, 0, 0, 1)};
  Write("state4.msh2", m);
  // The load must leave no file open, even when the texture lookup fails.
  const size_t before = testing_support::OpenFileCount();
  Load("state4.msh2");
  EXPECT_EQ(testing_support::OpenFileCount(), before);
  const auto& w = testing_support::Warnings();
  EXPECT_NE(std::find(w.begin(), w.end(), "Filehandling.LoadTexture: - GONE.BMP not found!"), w.end());
}

TEST_F(MeshLoad, MagicCharactersPastItsLengthAreIgnored) {
  MeshFile m;
  m.vertices = {V(0, 0, 0, 1)};
  std::string bytes = m.Bytes();
  // Index 1 + 14 is the byte just after the 14 characters of "QZ 3D Mesh 2.0", which start at
  // index 1.
  bytes[1 + 14] = 'X';  // a stray character after "QZ 3D Mesh 2.0"
  WriteFileBytes(base_ + "vehicles/stray.msh2", bytes);
  Load("stray.msh2");
  EXPECT_EQ(mesh_->VertexCount, 1);
}

TEST_F(MeshLoad, MissingFileLoadsTheStandInWithAWarning) {
  MeshFile stand;
  stand.vertices = {V(0, 0, 0, 1), V(1, 0, 0, 1), V(0, 1, 0, 1)};
  stand.polygons = {P(1, 2, 3, 0, 0, 0)};
  // The fixture writes a fallback file "NoMesh.msh2" with three vertices; loading a missing name
  // loads this one and gives a single warning.
  Write("NoMesh.msh2", stand);
  Load("gone.msh2");
  EXPECT_EQ(mesh_->VertexCount, 3);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"ERROR: vehicles/gone.msh2 NOT EXISTS!!"}));
}

TEST_F(MeshLoad, BadIndicesTexturesAndAnimatedNames) {
  MeshFile m;
  m.textures = {{"a.bmp", 0}, {"wave.ani", 0}};
  m.vertices = {V(0, 0, 0, 5), V(0, 0, 1, 6), V(1, 0, 1, 7)};
  // Each bad index found in a used slot is replaced by 1 and warned about once. Polygon 4 names
  // one vertex four times, so it has no normal and warns four times; in all four polygons the
  // fourth slot ends as 1. Polygons 2 and 4 name texture position 0, and position 9 in polygon 3
  // lies past the list, so three polygons end untextured.
  m.polygons = {P(1, 2, 3, 700, 1, 0),   // fourth slot above the count
                P(2, 0, 3, 1, 0, 0),     // index 0 names no vertex in a used slot
                P(1, 2, 3, 1, 9, 0),     // texture position above the list
                P(1, 1, 1, 1, 0, 0)};    // no normal: all four slots bad
  Write("bad.msh2", m);
  Load("bad.msh2");
  // The lower-case name "wave.ani" marks the whole mesh as having an animated texture.
  EXPECT_EQ(mesh_->Flags & kMeshAnimatedTexture, kMeshAnimatedTexture);
  int fixed = 0, untexturedBad = 0;
  for (int p = 1; p <= mesh_->PolygonCount; ++p) {
    for (uint16_t index : mesh_->Polygon(p).Vertices) {
      EXPECT_GE(index, 1);
      EXPECT_LE(index, 3);
    }
    fixed += mesh_->Polygon(p).Vertices[3] == 1;
    untexturedBad += mesh_->Polygon(p).Texture == 0;
  }
  EXPECT_EQ(fixed, 4);
  EXPECT_EQ(untexturedBad, 3);
  std::vector<std::string> w = Warnings();
  std::sort(w.begin(), w.end());
  const std::vector<std::string> expected = {
      "TMesh2.load:bad.msh2 Polygone: 1 fehlerhaft!!", "TMesh2.load:bad.msh2 Polygone: 2 fehlerhaft!!",
      "TMesh2.load:bad.msh2 Polygone: 3 fehlerhaft!!", "TMesh2.load:bad.msh2 Polygone: 4 fehlerhaft!!",
      "TMesh2.load:bad.msh2 Polygone: 4 fehlerhaft!!", "TMesh2.load:bad.msh2 Polygone: 4 fehlerhaft!!",
      "TMesh2.load:bad.msh2 Polygone: 4 fehlerhaft!!"};
  // The texture "wave.ani" is missing: its stand-in warns too.
  std::vector<std::string> polygonWarnings;
  for (const auto& s : w)
    if (s.find("Polygone") != std::string::npos) polygonWarnings.push_back(s);
  EXPECT_EQ(polygonWarnings, expected);
}

TEST_F(MeshLoad, CapitalAniIsNotAnimatedAndNonFiniteVerticesWarnOnce) {
  MeshFile m;
  m.textures = {{"WAVE.ANI", 0}};
  const float inf = std::numeric_limits<float>::infinity();
  // An infinity and a NaN are loaded as they are, but the two bad vertices give one warning
  // between them.
  m.vertices = {V(0, 0, 0, 1), V(0, 0, 1, 1), V(1, 0, 1, 1), V(inf, 0, 0, 1), V(std::nanf(""), 0, 0, 1)};
  Write("odd.msh2", m);
  Load("odd.msh2");
  // The animated flag follows only the lower-case ".ani", so "WAVE.ANI" does not set it.
  EXPECT_EQ(mesh_->Flags & kMeshAnimatedTexture, 0);
  EXPECT_TRUE(std::isinf(mesh_->Vertex(4).x));
  const auto w = Warnings();
  EXPECT_EQ(std::count(w.begin(), w.end(), "TMesh2.load:odd.msh2 Vertex are fehlerhaft!!"), 1);
}

TEST_F(MeshLoad, TooManyTexturesKeepTheFirstTwenty) {
  MeshFile m;
  for (int i = 0; i < 22; ++i) m.textures.push_back({"a.bmp", 0});
  m.vertices = {V(0, 0, 0, 1), V(0, 0, 1, 1), V(1, 0, 1, 1)};
  // Only the first 20 of the 22 textures are kept: position 20 still gets a game slot, while
  // position 21 is dropped and loads as 0. A single warning covers the whole excess.
  m.polygons = {P(1, 2, 3, 1, 20, 0), P(1, 2, 3, 1, 21, 0)};
  Write("tex22.msh2", m);
  Load("tex22.msh2");
  EXPECT_GE(mesh_->Polygon(1).Texture, 1001);
  EXPECT_EQ(mesh_->Polygon(2).Texture, 0);
  const auto w = Warnings();
  EXPECT_EQ(std::count_if(w.begin(), w.end(),
                          [](const std::string& s) { return s.find("more than 20 textures") != std::string::npos; }),
            1);
}

TEST_F(MeshLoad, ShortFileLeavesTheRestZero) {
  MeshFile m;
  m.vertices = {V(1, 2, 3, 50), V(4, 5, 6, 60), V(7, 8, 9, 70)};
  m.polygons = {P(1, 2, 3, 1, 0, 0)};
  std::string bytes = m.Bytes();
  bytes.resize(25 + 36 + 10);  // the second vertex is cut after its position's first two floats
  WriteFileBytes(base_ + "vehicles/short.msh2", bytes);
  Load("short.msh2");
  EXPECT_EQ(mesh_->VertexCount, 3);
  EXPECT_FLOAT_EQ(mesh_->Vertex(2).x, 4);
  EXPECT_FLOAT_EQ(mesh_->Vertex(2).z, 0);
  EXPECT_FLOAT_EQ(mesh_->Vertex(3).x, 0);
  // The polygon's bytes were cut off, so all its indices read as 0, and the bad-index check then
  // sets them to 1.
  EXPECT_EQ(mesh_->Polygon(1).Vertices[0], 1);  // all zero, then set to 1 by the check
}

// The generator's detailed parts (grid boxes and cylinders) load without a warning, within the
// mesh limits, and every polygon's winding gives a normal on the side its corners' normals point
// to, so the light falls on the outside.
TEST_F(MeshLoad, DetailedSamplePartsLoadWholeAndFaceOutwards) {
  std::string error;
  // The detailed parts are written after the plain sample meshes, into the same folder tree.
  ASSERT_TRUE(sample_mesh::WriteSampleMeshes(base_, error)) << error;
  ASSERT_TRUE(sample_mesh::WriteDetailedMeshes(base_, error)) << error;
  const struct {
    const char* file;
    int vertices, polygons, textured;
  } parts[] = {{"detailbody.msh2", 294, 216, 216},
               {"detailbogie.msh2", 350, 240, 144},
               {"detailroof.msh2", 196, 144, 0},
               {"detailframe.msh2", 216, 150, 0}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.file);
    Load(part.file);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(mesh_->VertexCount, part.vertices);
    EXPECT_EQ(mesh_->PolygonCount, part.polygons);
    int textured = 0;
    for (int i = 1; i <= mesh_->PolygonCount; ++i) {
      const TMeshPolygon& p = mesh_->Polygon(i);
      textured += p.Texture != 0;
      const int corners = p.Kind == kPolyQuad ? 4 : 3;
      float along = 0;
      for (int k = 0; k < corners; ++k) {
        const TMeshVertex& v = mesh_->Vertex(p.Vertices[k]);
        // Sums each corner normal dotted with the face normal. An average over 0.5 means the
        // winding and the corner normals agree, so the face points outwards.
        along += v.nx * p.Normal.x + v.ny * p.Normal.y + v.nz * p.Normal.z;
      }
      ASSERT_GT(along / static_cast<float>(corners), 0.5f) << "polygon " << i;
    }
    // Untextured parts expect 0 textured polygons; the bogie has textures on only 144 of its 240.
    EXPECT_EQ(textured, part.textured);
  }
}

}  // namespace

}  // namespace test_engine_mesh_mesh_test
