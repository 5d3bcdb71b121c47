// The building program's meshes without a GL context: the older layout and its faults, *.msh2
// files through the shared reader with this program's rules, the conversion into a block, and the
// GL calls of DrawMesh.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

#include "apps/brumin/meshes.h"
#include "apps/brumin/textures.h"
#include "tests/apps/brumin/brumin_fixture.h"
#include "tools/sample_building.h"
#include "tools/sample_mesh.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_meshes_test {

using brumin::LoadMeshFile;
using brumin::MeshTextureCount;
using brumin::MeshTextureTable;
using brumin::TMeshBlock;
using brumin_test::CallsOf;
using brumin_test::GlCall;
using sample_mesh::LayoutMesh;
using sample_mesh::MakePolygon;
using sample_mesh::MeshFile;

namespace {

class BruminMeshes : public brumin_test::BruminBase {
 protected:
  void SetUp() override {
    BruminBase::SetUp();
    block_ = std::make_unique<TMeshBlock>();
    staging_ = std::make_unique<brumin::TMesh2>();
  }
  std::string Load(const std::string& name) { return LoadMeshFile(*block_, name); }
  // The block holds nothing at all.
  bool Empty() const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(block_.get());
    return std::all_of(bytes, bytes + sizeof(TMeshBlock), [](uint8_t b) { return b == 0; });
  }
  // The block as the unit square's four corners with texture a.bmp (GL name 3) at position 1 and
  // no polygons yet.
  void UnitSquareBlock() {
    WriteBmp("gfx/a.bmp", 4);
    ASSERT_EQ(brumin::LoadTextureByName("a.bmp", false), 1);
    TMeshBlock& b = *block_;
    std::memset(&b, 0, sizeof(b));
    b.VertexCount = 4;
    b.Vertices[0] = {0, 0, 0};
    b.Vertices[1] = {1, 0, 0};
    b.Vertices[2] = {1, 1, 0};
    b.Vertices[3] = {0, 1, 0};
    b.TextureSlotCount = 1;
    b.TextureSlots[0] = 1;
  }
  std::unique_ptr<TMeshBlock> block_;
  std::unique_ptr<brumin::TMesh2> staging_;
};

LayoutMesh::Quad Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint8_t texture, float u1 = 0) {
  return {{u1, 1, 1, 0}, {0, 0, 1, 1}, {a, b, c, d}, texture};
}

// Eight corners of a unit box.
LayoutMesh Box() {
  LayoutMesh m;
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
  return m;
}

sample_mesh::Vertex V(float x, float y, float z, float u, float v) { return {x, y, z, 0, 1, 0, {9, 9, 9, 255}, u, v}; }


// ---- The older layout ----

TEST_F(BruminMeshes, SampleShedReadsEveryFieldAndLoadsItsBitmapAndItsFrameList) {
  std::string error;
  ASSERT_TRUE(sample_building::WriteSampleBuilding(base_, error)) << error;
  LayoutMesh shed = sample_building::SampleShed();
  shed.quads[2].spare[0] = 0xAB;  // carried over without meaning
  shed.triangles[0].spare = 0xCD;
  Write("buildings/shed.msh", shed.Bytes());
  Load("shed.msh");
  ASSERT_EQ(block_->VertexCount, shed.vertices.size());
  ASSERT_EQ(block_->QuadCount, shed.quads.size());
  ASSERT_EQ(block_->TriangleCount, 1);
  ASSERT_EQ(block_->TextureSlotCount, 2);
  for (size_t i = 0; i < shed.vertices.size(); ++i) {
    EXPECT_EQ(block_->Vertices[i].x, shed.vertices[i].x);
    EXPECT_EQ(block_->Vertices[i].y, shed.vertices[i].y);
    EXPECT_EQ(block_->Vertices[i].z, shed.vertices[i].z);
  }
  for (size_t i = 0; i < shed.quads.size(); ++i) {
    const brumin::TMeshQuad& q = block_->Quads[i];
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q.U[k], shed.quads[i].u[k]);
      EXPECT_EQ(q.V[k], shed.quads[i].v[k]);
      EXPECT_EQ(q.Corners[k], shed.quads[i].corners[k]);
    }
    EXPECT_EQ(q.Texture, shed.quads[i].texture);
  }
  EXPECT_EQ(block_->Quads[2].Spare[0], 0xAB);
  const brumin::TMeshTriangle& t = block_->Triangles[0];
  EXPECT_EQ(t.U[0], 100.0f);
  EXPECT_FLOAT_EQ(t.V[1], 0.35f);
  EXPECT_EQ(t.Corners[2], 15);
  EXPECT_EQ(t.Spare, 0xCD);
  // hwall.bmp and the first frame of lamp.lst's ring of three.
  EXPECT_EQ(MeshTextureTable[block_->TextureSlots[0]].FileName.str(), "hwall.bmp");
  const uint16_t lamp = block_->TextureSlots[1];
  EXPECT_EQ(MeshTextureTable[lamp].FileName.str(), "lamp1.bmp");
  EXPECT_EQ(MeshTextureTable[MeshTextureTable[MeshTextureTable[MeshTextureTable[lamp].Next].Next].Next].FileName.str(),
            "lamp1.bmp");
  EXPECT_EQ(MeshTextureCount, 4);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(BruminMeshes, OldLayoutWithoutPolygonsIsAnEmptyBlockThatDrawsNothing) {
  Write("buildings/bare.msh", Box().Bytes());
  Load("bare.msh");
  EXPECT_EQ(block_->VertexCount, 8);
  EXPECT_EQ(block_->QuadCount, 0);
  EXPECT_EQ(block_->TriangleCount, 0);
  EXPECT_EQ(block_->TextureSlotCount, 0);
  brumin_test::Calls().clear();
  brumin::DrawMesh(*block_, 1, 1, 1, 1);
  EXPECT_TRUE(CallsOf("glBegin").empty());
  EXPECT_TRUE(Warnings().empty());
}

// A file cut anywhere, one that lies about a name's length, or one that is missing: a warning, an
// empty block, no texture loaded, and the text for the author.
TEST_F(BruminMeshes, MissingOrShortOldLayoutFileGivesAnEmptyBlockAWarningAndTheAuthorsText) {
  WriteBmp("gfx/hwall.bmp", 4);
  LayoutMesh m = Box();
  m.quads = {Quad(1, 2, 3, 4, 1)};
  m.triangles = {{{0, 1, 0}, {0, 0, 1}, {5, 6, 7}, 2}};
  m.textures = {{0, "hwall.bmp"}, {1, "hwall.bmp"}};
  const std::string whole = m.Bytes();
  LayoutMesh lying = m;
  lying.nameLengthOverride = {9, 0xFFFFFFF0};
  struct Case {
    std::string what, bytes;
  };
  std::vector<Case> cases;
  for (size_t n = 0; n < whole.size(); ++n) cases.push_back({"cut to " + std::to_string(n) + " bytes", whole.substr(0, n)});
  cases.push_back({"a name longer than the file", lying.Bytes()});
  for (const Case& c : cases) {
    testing_support::Warnings().clear();
    Write("buildings/short.msh", c.bytes);
    std::memset(block_.get(), 0x5A, sizeof(TMeshBlock));  // whatever the block held before
    EXPECT_EQ(Load("short.msh"), "The mesh file buildings/short.msh ends before its counts say: its row "
                                 "shows no mesh.")
        << c.what;
    EXPECT_TRUE(Empty()) << c.what;
    EXPECT_EQ(MeshTextureCount, 0) << c.what;
    ASSERT_EQ(Warnings().size(), 1u) << c.what;
    EXPECT_NE(Warnings()[0].find("ends before its counts say"), std::string::npos) << c.what;
  }
  testing_support::Warnings().clear();
  EXPECT_EQ(Load("nothere.msh"), "The mesh file buildings/nothere.msh was not found: its row shows no mesh.");
  EXPECT_TRUE(Empty());
  EXPECT_EQ(Warnings(), std::vector<std::string>{"ERROR: buildings/nothere.msh NOT EXISTS!!"});
  // The whole file loads.
  Write("buildings/whole.msh", whole);
  EXPECT_EQ(Load("whole.msh"), "");
  EXPECT_EQ(block_->QuadCount, 1);
  EXPECT_EQ(block_->TextureSlotCount, 2);
}

TEST_F(BruminMeshes, OldLayoutCountsAndIndicesBeyondTheRoomAreCutWithAWarning) {
  WriteBmp("gfx/t.bmp", 4);
  struct Case {
    std::string what;
    LayoutMesh mesh;
    size_t warnings;
    std::function<void(const TMeshBlock&)> check;
  };
  std::vector<Case> cases;
  {
    LayoutMesh m;
    for (int i = 0; i < 5003; ++i) m.vertices.push_back({float(i), 0, 0});
    m.quads = {Quad(1, 5000, 5001, 5003, 0)};
    m.textures = {{0, "t.bmp"}};
    cases.push_back({"5003 vertices", m, 2, [](const TMeshBlock& b) {
                       EXPECT_EQ(b.VertexCount, 5000);
                       EXPECT_EQ(b.Vertices[4999].x, 4999.0f);
                       EXPECT_EQ(b.Quads[0].Corners[1], 5000);
                       EXPECT_EQ(b.Quads[0].Corners[2], 1);  // past the kept vertices
                       EXPECT_EQ(b.TextureSlotCount, 1);     // the texture list after them is read right
                     }});
  }
  {
    LayoutMesh m = Box();
    m.quads = {Quad(0, 2, 9, 4, 1), Quad(1, 2, 3, 4, 3), Quad(1, 2, 3, 4, 7, 100.0f)};
    m.triangles = {{{0, 0, 0}, {0, 0, 0}, {1, 8, 65535}, 2}};
    m.textures = {{0, "t.bmp"}, {0, "t.bmp"}};
    cases.push_back({"corners and textures naming nothing", m, 3, [](const TMeshBlock& b) {
                       EXPECT_EQ(b.Quads[0].Corners[0], 1);
                       EXPECT_EQ(b.Quads[0].Corners[2], 1);
                       EXPECT_EQ(b.Quads[0].Corners[3], 4);
                       EXPECT_EQ(b.Quads[1].Texture, 0);  // 3 of 2: untextured
                       EXPECT_EQ(b.Quads[2].Texture, 0);  // a colour polygon: cut without a word
                       EXPECT_EQ(b.Triangles[0].Corners[1], 8);
                       EXPECT_EQ(b.Triangles[0].Corners[2], 1);
                       EXPECT_EQ(b.Triangles[0].Texture, 2);
                     }});
  }
  {
    LayoutMesh m = Box();
    for (int i = 0; i < 22; ++i) m.textures.push_back({0, i == 21 ? "last.bmp" : "t.bmp"});
    cases.push_back({"22 textures", m, 1, [](const TMeshBlock& b) {
                       EXPECT_EQ(b.TextureSlotCount, 20);
                       EXPECT_EQ(MeshTextureCount, 1);  // the 21st and 22nd are not loaded
                     }});
  }
  {
    LayoutMesh m = Box();
    m.textures = {{0, "x.bmp" + std::string(300, 'x')}, {0, "t.bmp"}};
    cases.push_back({"a name of 305 characters", m, 1, [this](const TMeshBlock& b) {
                       ASSERT_EQ(b.TextureSlotCount, 2);
                       EXPECT_EQ(b.TextureSlots[0], 0);  // its first 255 characters name no file
                       EXPECT_EQ(MeshTextureTable[b.TextureSlots[1]].FileName.str(), "t.bmp");
                       EXPECT_NE(Log().find("Datei x.bmp" + std::string(250, 'x') + " nicht existent!"), std::string::npos);
                     }});
  }
  for (const Case& c : cases) {
    brumin::ResetMeshTextures(base_);
    testing_support::Warnings().clear();
    Write("buildings/c.msh", c.mesh.Bytes());
    Load("c.msh");
    EXPECT_EQ(Warnings().size(), c.warnings) << c.what;
    c.check(*block_);
  }
}

// ---- *.msh2 files ----

TEST_F(BruminMeshes, ConversionDropsOtherKindsAndListsSlotsInFirstSeenOrder) {
  brumin::TMesh2& m = *staging_;
  std::memset(&m, 0, sizeof(m));
  m.VertexCount = 4;
  for (int i = 0; i < 4; ++i) m.Vertices[i] = {float(i), 2.0f * i, 0, 0, 1, 0, {0, 0, 0, 0}, 0.1f * i, 0.2f * i};
  struct Poly {
    uint16_t slot;
    uint8_t kind;
  };
  const Poly polys[] = {{5, 1}, {2, 0}, {5, 2}, {0, 1}, {9, 0}, {2, 1}, {7, 3}};
  m.PolygonCount = std::size(polys);
  for (size_t i = 0; i < std::size(polys); ++i) {
    TMeshPolygon& p = m.Polygons[i];
    p.Texture = polys[i].slot;
    p.Kind = polys[i].kind;
    p.Vertices[0] = 4;
    p.Vertices[1] = 3;
    p.Vertices[2] = 2;
    p.Vertices[3] = 1;
  }
  std::memset(block_.get(), 0x5A, sizeof(TMeshBlock));
  brumin::Mesh2ToBlock(m, *block_);
  EXPECT_EQ(block_->VertexCount, 4);
  EXPECT_EQ(block_->Vertices[3].y, 6.0f);
  ASSERT_EQ(block_->TextureSlotCount, 4);
  EXPECT_EQ(std::vector<uint16_t>(block_->TextureSlots, block_->TextureSlots + 4), (std::vector<uint16_t>{5, 2, 0, 9}));
  ASSERT_EQ(block_->QuadCount, 3);
  ASSERT_EQ(block_->TriangleCount, 2);
  EXPECT_EQ(block_->Quads[0].Texture, 1);
  EXPECT_EQ(block_->Quads[1].Texture, 3);
  EXPECT_EQ(block_->Quads[2].Texture, 2);
  EXPECT_EQ(block_->Triangles[0].Texture, 2);
  EXPECT_EQ(block_->Triangles[1].Texture, 4);
  // Each corner takes its vertex's u and v.
  const brumin::TMeshQuad& q = block_->Quads[0];
  EXPECT_EQ(q.Corners[0], 4);
  EXPECT_FLOAT_EQ(q.U[0], 0.3f);
  EXPECT_FLOAT_EQ(q.V[3], 0.0f);
  EXPECT_FLOAT_EQ(block_->Triangles[0].V[1], 0.4f);
}

TEST_F(BruminMeshes, ConversionKeepsTwentyDistinctSlotsAndDrawsTheRestUntextured) {
  brumin::TMesh2& m = *staging_;
  std::memset(&m, 0, sizeof(m));
  m.VertexCount = 3;
  m.PolygonCount = 22;
  for (int i = 0; i < 22; ++i) {
    m.Polygons[i] = {};
    m.Polygons[i].Texture = static_cast<uint16_t>(100 + i);
    m.Polygons[i].Vertices[0] = 1;
    m.Polygons[i].Vertices[1] = 2;
    m.Polygons[i].Vertices[2] = 3;
  }
  brumin::Mesh2ToBlock(m, *block_);
  EXPECT_EQ(block_->TextureSlotCount, 20);
  EXPECT_EQ(block_->TriangleCount, 22);
  EXPECT_EQ(block_->Triangles[19].Texture, 20);
  EXPECT_EQ(block_->Triangles[20].Texture, 0);
  EXPECT_EQ(block_->SlotAt(block_->Triangles[21].Texture), 0);
  EXPECT_EQ(Warnings().size(), 2u);
}

TEST_F(BruminMeshes, SampleHouseLoadsWithItsTexturesAndTheFenceWithTransparency) {
  std::string error;
  ASSERT_TRUE(sample_building::WriteSampleBuilding(base_, error)) << error;
  Load("samplehouse.msh2");
  const MeshFile house = sample_building::SampleHouse();
  EXPECT_EQ(block_->VertexCount, house.vertices.size());
  EXPECT_EQ(block_->QuadCount, 6 + 2 + 2);
  EXPECT_EQ(block_->TriangleCount, 2);
  // Loaded in file order: walls 1, roof 2, fence 3, flag.ani's bitmap 4; listed highest first.
  ASSERT_EQ(block_->TextureSlotCount, 4);
  EXPECT_EQ(std::vector<uint16_t>(block_->TextureSlots, block_->TextureSlots + 4), (std::vector<uint16_t>{4, 3, 2, 1}));
  EXPECT_EQ(MeshTextureTable[3].FileName.str(), "hfence.bmp");
  EXPECT_EQ(MeshTextureTable[3].Alpha, 1);
  EXPECT_EQ(MeshTextureTable[1].Alpha, 0);
  EXPECT_EQ(MeshTextureTable[4].FileName.str(), "flag1.bmp");
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(BruminMeshes, Msh2FaultsAreWarnedAndCutAsTheSharedReaderDoes) {
  WriteBmp("gfx/a.bmp", 4);
  struct Case {
    std::string what;
    MeshFile file;
    std::vector<std::string> warnings;
    std::function<void(const brumin::TMesh2&)> check;
  };
  std::vector<Case> cases;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    MeshFile f;
    f.magic = "QZ 3D Mesh 9.9";
    f.textures = {{"a.bmp", 0}};
    f.vertices = {V(1, 2, 3, 0, 0), V(4, 5, 6, 0, 0), V(7, 8, 9, 0, 0)};
    f.polygons = {MakePolygon(1, 2, 3, 0, 1, 0)};
    cases.push_back({"unknown version", f, {"Unknown mesh-Version: m.msh2"}, [](const brumin::TMesh2& m) {
                       EXPECT_EQ(m.VertexCount, 3);
                       EXPECT_EQ(m.Vertices[2].z, 9.0f);
                       EXPECT_EQ(m.PolygonCount, 0);
                       EXPECT_EQ(MeshTextureCount, 1);  // its textures are read
                     }});
  }
  {
    MeshFile f;
    for (int i = 0; i < 5002; ++i) f.vertices.push_back(V(float(i), 0, 0, 0, 0));
    f.polygons = {MakePolygon(1, 5000, 5001, 0, 0, 0)};
    cases.push_back({"5002 vertices",
                     f,
                     {"Error: Mesh3D: LoadMesh2: buildings/m.msh2 has 5002 vertices, only 5000 are kept",
                      "TMesh2.load:m.msh2 Polygone: 1 fehlerhaft!!"},
                     [](const brumin::TMesh2& m) {
                       EXPECT_EQ(m.VertexCount, 5000);
                       EXPECT_EQ(m.Vertices[4999].x, 4999.0f);
                       EXPECT_EQ(m.Polygons[0].Vertices[1], 5000);
                       EXPECT_EQ(m.Polygons[0].Vertices[2], 1);
                     }});
  }
  {
    MeshFile f;
    f.textures = {{"a.bmp", 1}, {"", 0}};
    f.vertices = {V(nan, 0, 0, 0, 0), V(1, 0, 0, 0, 0), V(0, 1, 0, 0, 0)};
    f.polygons = {MakePolygon(0, 2, 3, 0, 1, 0), MakePolygon(1, 2, 3, 0, 3, 0), MakePolygon(1, 2, 3, 0, 2, 0)};
    cases.push_back({"a corner 0, a texture past the list, a vertex that is no number",
                     f,
                     {"TMesh2.load:m.msh2 Polygone: 1 fehlerhaft!!", "TMesh2.load:m.msh2 Polygone: 2 fehlerhaft!!"},
                     [](const brumin::TMesh2& m) {
                       ASSERT_EQ(m.PolygonCount, 3);
                       EXPECT_EQ(m.Polygons[0].Texture, 1);  // a.bmp, slot 1 (sorted first)
                       EXPECT_EQ(m.Polygons[0].Vertices[0], 1);
                       EXPECT_EQ(m.Polygons[1].Texture, 0);
                       EXPECT_EQ(MeshTextureTable[1].Alpha, 1);  // state 1
                       EXPECT_TRUE(std::isnan(m.Vertices[0].x));
                     }});
  }
  for (const Case& c : cases) {
    brumin::ResetMeshTextures(base_);
    testing_support::Warnings().clear();
    Write("buildings/m.msh2", c.file.Bytes());
    brumin::LoadMesh2(*staging_, Work_DIR, "m.msh2");
    EXPECT_EQ(Warnings(), c.warnings) << c.what;
    c.check(*staging_);
  }
}

// A file that ends before its counts say reads as the same file with zeros up to its counts: a
// count of 65,535 vertices (5,000 kept) and two polygons in a file that ends inside its fourth
// vertex, in either version, gives the mesh and the warnings of the file padded with zeros.
TEST_F(BruminMeshes, Msh2EndingEarlyReadsAsIfPaddedWithZeros) {
  WriteBmp("gfx/a.bmp", 4);
  for (const char* magic : {"QZ 3D Mesh 2.0", "QZ 3D Mesh 2.1"}) {
    MeshFile f;
    f.magic = magic;
    f.textures = {{"a.bmp", 0}};
    f.vertices = {V(1, 2, 3, 0, 0), V(4, 5, 6, 0, 0), V(7, 8, 9, 0, 0), V(10, 11, 12, 0.5f, 0.5f)};
    std::string shortFile = f.Bytes();
    const size_t counts = 1 + 20 + 1 + 22;  // the magic, the texture count and one texture
    shortFile[counts] = '\xFF';             // 65,535 vertices
    shortFile[counts + 1] = '\xFF';
    shortFile[counts + 2] = 2;              // two polygons
    shortFile.resize(shortFile.size() - 10);
    const std::string padded = shortFile + std::string(65535 * 36 + 2 * 30 - (shortFile.size() - counts - 3), '\0');
    std::vector<std::vector<uint8_t>> meshes;
    std::vector<std::vector<std::string>> warnings;
    for (const std::string& bytes : {shortFile, padded}) {
      brumin::ResetMeshTextures(base_);
      testing_support::Warnings().clear();
      Write("buildings/m.msh2", bytes);
      brumin::LoadMesh2(*staging_, Work_DIR, "m.msh2");
      const auto* p = reinterpret_cast<const uint8_t*>(staging_.get());
      meshes.emplace_back(p, p + sizeof(brumin::TMesh2));
      warnings.push_back(Warnings());
    }
    EXPECT_EQ(staging_->VertexCount, 5000) << magic;
    EXPECT_EQ(staging_->PolygonCount, 2) << magic;
    EXPECT_EQ(staging_->Vertices[3].x, 10.0f) << magic;  // the fourth vertex up to its colour
    EXPECT_EQ(staging_->Vertices[3].ny, 1.0f) << magic;
    EXPECT_TRUE(meshes[0] == meshes[1]) << magic;
    EXPECT_EQ(warnings[0], warnings[1]) << magic;
    ASSERT_FALSE(warnings[0].empty()) << magic;
    EXPECT_EQ(warnings[0][0], "Error: Mesh3D: LoadMesh2: buildings/m.msh2 has 65535 vertices, only 5000 are kept");
    EXPECT_EQ(warnings[0].size(), 7u) << magic;  // then three for each polygon of kind 0, a triangle
  }
}

// Each texture a mesh names and no folder holds is a line of the log, in the order named and once
// for each name, after the heading of a new file; the load leaves no file open, and a log that
// was removed starts with its heading again. The next load looks for them again: those still
// missing are logged again, and a bitmap added in between is the mesh's texture.
TEST_F(BruminMeshes, Msh2TexturesFoundNowhereAreLoggedOnceEachInOrder) {
  WriteBmp("gfx/a.bmp", 4);
  MeshFile f;
  f.textures = {{"gone1.bmp", 0}, {"a.bmp", 0}, {"gone2.bmp", 0}, {"gone1.bmp", 0}, {"Gone3.bmp", 1}};
  f.vertices = {V(0, 0, 0, 0, 0), V(1, 0, 0, 1, 0), V(0, 1, 0, 0, 1)};
  f.polygons = {MakePolygon(1, 2, 3, 0, 3, 0)};  // of gone2.bmp
  Write("buildings/m.msh2", f.Bytes());
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const std::string lines = "Datei gone1.bmp nicht existent!\r\nDatei gone2.bmp nicht existent!\r\n"
                            "Datei Gone3.bmp nicht existent!\r\n";
  const auto before = openFiles();
  Load("m.msh2");
  EXPECT_EQ(openFiles(), before);
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\n" + lines);
  brumin::ResetMeshTextures(base_);
  Load("m.msh2");
  EXPECT_EQ(block_->SlotAt(1), 0);  // drawn untextured
  const uint16_t count = brumin::MeshTextureCount;
  WriteBmp("gfx/gone2.bmp", 8);
  Load("m.msh2");
  EXPECT_EQ(Log(), "Mesh3D-Fehlermeldungen:\r\n" + lines +
                       "Datei gone1.bmp nicht existent!\r\nDatei Gone3.bmp nicht existent!\r\n");
  EXPECT_EQ(brumin::MeshTextureCount, count);  // the misses took no further slot
  const uint16_t found = block_->SlotAt(1);
  ASSERT_NE(found, 0);
  EXPECT_EQ(brumin::MeshTextureTable[found].FileName.str(), "gone2.bmp");
  EXPECT_EQ(brumin::MeshTextureTable[found].Width, 8);
  EXPECT_EQ(openFiles(), before);
}

// A load gives the same block whatever the load before it read: a file without vertices takes
// zero for every corner's u and v, and a smaller file keeps nothing of a larger one.
TEST_F(BruminMeshes, Msh2LoadKeepsNothingOfTheLoadBeforeIt) {
  MeshFile large;
  for (int i = 0; i < 5000; ++i) large.vertices.push_back(V(1, 2, 3, 0.25f, 0.75f));
  for (int p = 0; p < 255; ++p) large.polygons.push_back(MakePolygon(1, 2, 3, 4, 0, 1));
  Write("buildings/large.msh2", large.Bytes());
  MeshFile noVertices;
  noVertices.polygons = {MakePolygon(1, 2, 3, 0, 0, 0)};
  Write("buildings/none.msh2", noVertices.Bytes());
  MeshFile small;
  small.vertices = {V(5, 6, 7, 0.5f, 0.5f)};
  small.polygons = {MakePolygon(1, 9, 1, 0, 0, 0)};
  Write("buildings/small.msh2", small.Bytes());
  std::map<std::string, std::vector<uint8_t>> first;
  for (const char* name : {"none.msh2", "small.msh2", "large.msh2", "none.msh2", "small.msh2", "large.msh2",
                           "small.msh2", "none.msh2"}) {
    Load(name);
    const auto* p = reinterpret_cast<const uint8_t*>(block_.get());
    const std::vector<uint8_t> bytes(p, p + sizeof(TMeshBlock));
    const auto [kept, fresh] = first.try_emplace(name, bytes);
    EXPECT_TRUE(kept->second == bytes) << name << " after another load";
  }
  Load("large.msh2");
  Load("none.msh2");
  ASSERT_EQ(block_->TriangleCount, 1);
  EXPECT_EQ(block_->VertexCount, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(block_->Triangles[0].U[k], 0.0f);
    EXPECT_EQ(block_->Triangles[0].V[k], 0.0f);
  }
}

// A missing "*.msh2" file (the extension in any case) reads "NoMesh.msh2" from the same folder, and
// one of no known version keeps no polygon: each with the loader's warnings and a text for the
// author that says what the row shows. Without a stand-in it can read, the row shows no mesh. An
// empty name names no mesh.
TEST_F(BruminMeshes, Msh2ThatDoesNotLoadAsItIsGivesTheAuthorsText) {
  MeshFile odd;
  odd.magic = "QZ 3D Mesh 9.9";
  odd.vertices = {V(1, 2, 3, 0, 0)};
  odd.polygons = {MakePolygon(1, 1, 1, 0, 0, 0)};
  Write("buildings/odd.msh2", odd.Bytes());
  const std::string version = Mesh2VersionFault();
  const std::string gone = "The mesh file buildings/gone.msh2 was not found";
  const std::string standIn = ", and the stand-in mesh file buildings/NoMesh.msh2 ";
  const std::string goneWarning = "ERROR: buildings/gone.msh2 NOT EXISTS!!";
  enum StandIn { kWhole, kMissing, kOdd };
  const struct {
    const char* name;
    StandIn standIn;
    std::string text;
    int vertices, triangles;
    std::vector<std::string> warnings;
  } cases[] = {
      {"gone.msh2", kWhole, gone + ": NoMesh.msh2 is shown in its place.", 5, 4, {goneWarning}},
      {"gone.msh2", kMissing, gone + standIn + "was not found: its row shows no mesh.", 0, 0,
       {goneWarning, "ERROR: buildings/NoMesh.msh2 NOT EXISTS!!"}},
      {"gone.msh2", kOdd, gone + standIn + version + ": its row shows no mesh.", 1, 0,
       {goneWarning, "Unknown mesh-Version: NoMesh.msh2"}},
      {"gone.MSH2", kWhole, "The mesh file buildings/gone.MSH2 was not found: NoMesh.msh2 is shown in its place.", 5, 4,
       {"ERROR: buildings/gone.MSH2 NOT EXISTS!!"}},
      {"odd.msh2", kWhole, "The mesh file buildings/odd.msh2 " + version + ": its row shows no polygon.", 1, 0,
       {"Unknown mesh-Version: odd.msh2"}},
      {"", kWhole, "", 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with stand-in " + std::to_string(c.standIn));
    if (c.standIn == kMissing)
      std::filesystem::remove(base_ + "buildings/NoMesh.msh2");
    else
      Write("buildings/NoMesh.msh2", c.standIn == kWhole ? sample_mesh::NoMeshFile().Bytes() : odd.Bytes());
    testing_support::Warnings().clear();
    EXPECT_EQ(Load(c.name), c.text);
    EXPECT_EQ(block_->VertexCount, c.vertices);
    EXPECT_EQ(block_->TriangleCount, c.triangles);
    EXPECT_EQ(Warnings(), c.warnings);
  }
  EXPECT_TRUE(Empty());  // after the empty name
}

// ---- Drawing ----

// The textured polygons go to GL as arrays of triangles, in runs of one binding (a quad as the
// triangles 2-3-1 and 3-4-1 that GL makes of a polygon), a colour polygon after a textured one in
// immediate mode; the state calls are those of each run's first polygon, the arrays are switched
// back as they were found and the last texture coordinate is set again.
TEST_F(BruminMeshes, DrawMeshSendsTexturedAndColourPolygonsInOrder) {
  ASSERT_NO_FATAL_FAILURE(UnitSquareBlock());
  TMeshBlock& b = *block_;
  b.TriangleCount = 2;
  b.Triangles[0] = {{0.5f, 1, 0}, {0, 0, 1}, {1, 2, 3}, 1, 0};
  b.Triangles[1] = {{100, 7, 7}, {0.5f, 0.5f, 0.5f}, {1, 3, 4}, 1, 0};  // grey, untextured
  b.QuadCount = 3;
  b.Quads[0] = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 2, 3, 9}, 1, {0, 0, 0}};  // corner 9 draws vertex 1
  b.Quads[1] = {{0, 1, 1, 0}, {0, 0, 1, 1}, {2, 3, 4, 1}, 1, {0, 0, 0}};  // same binding: same run
  b.Quads[2] = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 2, 3, 4}, 5, {0, 0, 0}};  // position 5 of 1: untextured
  brumin_test::Calls().clear();
  const uint8_t arrays = GraphicsCaps.VertexArrays;
  GraphicsCaps.VertexArrays = 1;
  std::fesetround(FE_UPWARD);
  brumin::DrawMesh(b, 1, 2, 1, 1);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);  // GL draws in, and the block leaves, the default state
  GraphicsCaps.VertexArrays = arrays;
  const float tex2d = float(glk::TEXTURE_2D), triangles = float(glk::TRIANGLES);
  const float vertexArray = float(glk::VERTEX_ARRAY), colourArray = float(glk::COLOR_ARRAY),
              texArray = float(glk::TEXTURE_COORD_ARRAY);
  const std::vector<GlCall> expected = {
      {"glTexEnvf", {float(glk::TEXTURE_ENV_MODE), float(glk::MODULATE)}},
      {"glEnable", {tex2d}},
      {"glBindTexture", {3}},
      {"glColor3f", {1, 2, 1}},
      {"glEnableClientState", {vertexArray}},
      {"glDisableClientState", {colourArray}},
      {"glEnableClientState", {texArray}},
      {"glDrawArrays", {triangles, 3}},
      {"glTexCoord2f", {0.5f, 0}},
      {"glVertex3f", {0, 0, 0}},
      {"glTexCoord2f", {1, 0}},
      {"glVertex3f", {1, 0, 0}},
      {"glTexCoord2f", {0, 1}},
      {"glVertex3f", {1, 1, 0}},
      {"glColor3f", {0.5f, 0.5f, 0.5f}},
      {"glDisable", {tex2d}},
      {"glBegin", {triangles}},
      {"glVertex3f", {0, 0, 0}},
      {"glVertex3f", {1, 1, 0}},
      {"glVertex3f", {0, 1, 0}},
      {"glEnd", {}},
      {"glColor3f", {1, 2, 1}},
      {"glEnable", {tex2d}},
      {"glBindTexture", {3}},
      {"glEnableClientState", {texArray}},
      {"glDrawArrays", {triangles, 12}},
      {"glTexCoord2f", {1, 0}},
      {"glVertex3f", {1, 0, 0}},
      {"glTexCoord2f", {1, 1}},
      {"glVertex3f", {1, 1, 0}},
      {"glTexCoord2f", {0, 0}},
      {"glVertex3f", {0, 0, 0}},
      {"glTexCoord2f", {1, 1}},
      {"glVertex3f", {1, 1, 0}},
      {"glTexCoord2f", {0, 1}},
      {"glVertex3f", {0, 0, 0}},
      {"glTexCoord2f", {0, 0}},
      {"glVertex3f", {0, 0, 0}},
      {"glTexCoord2f", {1, 0}},
      {"glVertex3f", {1, 1, 0}},
      {"glTexCoord2f", {1, 1}},
      {"glVertex3f", {0, 1, 0}},
      {"glTexCoord2f", {0, 0}},
      {"glVertex3f", {1, 0, 0}},
      {"glTexCoord2f", {1, 1}},
      {"glVertex3f", {0, 1, 0}},
      {"glTexCoord2f", {0, 1}},
      {"glVertex3f", {0, 0, 0}},
      {"glTexCoord2f", {0, 0}},
      {"glVertex3f", {1, 0, 0}},
      {"glColor3f", {1, 2, 1}},
      {"glDisable", {tex2d}},
      {"glDisableClientState", {texArray}},
      {"glDrawArrays", {triangles, 6}},
      {"glVertex3f", {1, 0, 0}},
      {"glVertex3f", {1, 1, 0}},
      {"glVertex3f", {0, 0, 0}},
      {"glVertex3f", {1, 1, 0}},
      {"glVertex3f", {0, 1, 0}},
      {"glVertex3f", {0, 0, 0}},
      {"glDisableClientState", {vertexArray}},
      {"glDisableClientState", {colourArray}},
      {"glDisableClientState", {texArray}},
      {"glTexCoord2f", {0, 1}},
  };
  EXPECT_EQ(brumin_test::Calls(), expected);
}

// A stretch of colour polygons (here across the triangles into the quads): the first is drawn on its
// own in immediate mode, the ones after it go as one array of triangles with each corner in its
// polygon's colour; after that draw the colour array is off and the current colour is the last
// polygon's, as immediate mode left it.
TEST_F(BruminMeshes, DrawMeshSendsTheColourPolygonsAfterTheFirstOfAStretchAsOneArray) {
  ASSERT_NO_FATAL_FAILURE(UnitSquareBlock());
  TMeshBlock& b = *block_;
  b.TriangleCount = 2;
  b.Triangles[0] = {{100, 0, 0}, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, 1, 0};
  b.Triangles[1] = {{100, 0, 0}, {0.4f, 0.5f, 0.6f}, {1, 3, 4}, 1, 0};
  b.QuadCount = 2;
  b.Quads[0] = {{100, 0, 0, 0}, {0.7f, 0.8f, 0.9f, 0}, {1, 2, 3, 4}, 1, {0, 0, 0}};
  b.Quads[1] = {{0, 1, 1, 0}, {0, 0, 1, 1}, {1, 2, 3, 4}, 1, {0, 0, 0}};
  brumin_test::Calls().clear();
  const uint8_t arrays = GraphicsCaps.VertexArrays;
  GraphicsCaps.VertexArrays = 1;
  brumin::DrawMesh(b, 1, 1, 1, 1);
  GraphicsCaps.VertexArrays = arrays;
  const float tex2d = float(glk::TEXTURE_2D), triangles = float(glk::TRIANGLES);
  const float vertexArray = float(glk::VERTEX_ARRAY), colourArray = float(glk::COLOR_ARRAY),
              texArray = float(glk::TEXTURE_COORD_ARRAY);
  const GlCall v1{"glVertex3f", {0, 0, 0}}, v2{"glVertex3f", {1, 0, 0}}, v3{"glVertex3f", {1, 1, 0}},
      v4{"glVertex3f", {0, 1, 0}};
  const GlCall second{"glColor3f", {0.4f, 0.5f, 0.6f}}, third{"glColor3f", {0.7f, 0.8f, 0.9f}};
  const std::vector<GlCall> expected = {
      {"glTexEnvf", {float(glk::TEXTURE_ENV_MODE), float(glk::MODULATE)}},
      // The first colour polygon as before.
      {"glColor3f", {0.1f, 0.2f, 0.3f}},
      {"glDisable", {tex2d}},
      {"glBegin", {triangles}},
      v1, v2, v3,
      {"glEnd", {}},
      // The other two in one draw: the triangle 1-3-4, the quad as 2-3-1 and 3-4-1.
      {"glEnableClientState", {vertexArray}},
      {"glDisableClientState", {colourArray}},
      {"glDisableClientState", {texArray}},
      {"glEnableClientState", {colourArray}},
      {"glDrawArrays", {triangles, 9}},
      second, v1, second, v3, second, v4,
      third, v2, third, v3, third, v1, third, v3, third, v4, third, v1,
      {"glDisableClientState", {colourArray}},
      {"glColor3f", {0.7f, 0.8f, 0.9f}},
      // The textured quad's run.
      {"glColor3f", {1, 1, 1}},
      {"glEnable", {tex2d}},
      {"glBindTexture", {3}},
      {"glEnableClientState", {texArray}},
      {"glDrawArrays", {triangles, 6}},
      {"glTexCoord2f", {1, 0}}, v2,
      {"glTexCoord2f", {1, 1}}, v3,
      {"glTexCoord2f", {0, 0}}, v1,
      {"glTexCoord2f", {1, 1}}, v3,
      {"glTexCoord2f", {0, 1}}, v4,
      {"glTexCoord2f", {0, 0}}, v1,
      {"glDisableClientState", {vertexArray}},
      {"glDisableClientState", {colourArray}},
      {"glDisableClientState", {texArray}},
      {"glTexCoord2f", {0, 1}},
  };
  EXPECT_EQ(brumin_test::Calls(), expected);
}

}  // namespace

}  // namespace test_apps_brumin_meshes_test
