// The building program's meshes drawn into the back buffer: a colour polygon after a textured one
// is untextured in its own colour, a textured one shows its picture, and drawing from vertex
// arrays gives the very pixels that drawing every polygon in immediate mode gives.
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "apps/brumin/meshes.h"
#include "apps/brumin/textures.h"
#include "tests/support/gfx_test_files.h"
#include "tests/support/gl_view.h"
#include "tools/sample_building.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_brumin_meshes_gl_test {

using gl_test::Rgba;

namespace {

class BruminGl : public gl_test::GlView {
 protected:
  void TearDown() override {
    brumin::ResetMeshTextures(base_);
    GlView::TearDown();
  }
  // The sample data folders, found from the current folder, with the mesh unit started there.
  void StartBase() {
    base_ = SampleBase();
    Base_DIR = "";
    Work_DIR = "buildings\\";
    brumin::InitMeshUnit();
  }
  std::string base_;
};

TEST_F(BruminGl, ColourPolygonAfterATexturedOneIsGreyAndUntextured) {
  Open();
  StartBase();
  testing_support::WriteFileBytes(base_ + "gfx/green.bmp", gfx_test::SolidBmp(8, 8, {0, 255, 0}));
  const uint16_t green = brumin::LoadTextureByName("green.bmp", false);
  ASSERT_NE(green, 0);

  // Two squares of 40 pixels left and right of the centre at z = -1 in the pixel projection: the
  // right one a textured triangle pair, the left one a pair of grey colour triangles after them.
  auto block = std::make_unique<brumin::TMeshBlock>();
  brumin::TMeshBlock& b = *block;
  std::memset(&b, 0, sizeof(b));
  const float xs[2][2] = {{20, 60}, {-60, -20}};
  for (int s = 0; s < 2; ++s) {
    b.Vertices[4 * s + 0] = {xs[s][0], -20, -1};
    b.Vertices[4 * s + 1] = {xs[s][1], -20, -1};
    b.Vertices[4 * s + 2] = {xs[s][1], 20, -1};
    b.Vertices[4 * s + 3] = {xs[s][0], 20, -1};
  }
  b.VertexCount = 8;
  b.TextureSlotCount = 1;
  b.TextureSlots[0] = green;
  b.TriangleCount = 4;
  b.Triangles[0] = {{0, 1, 1}, {0, 0, 1}, {1, 2, 3}, 1, 0};
  b.Triangles[1] = {{0, 1, 0}, {0, 1, 1}, {1, 3, 4}, 1, 0};
  b.Triangles[2] = {{100, 0, 0}, {0.5f, 0.5f, 0.5f}, {5, 6, 7}, 1, 0};
  b.Triangles[3] = {{100, 0, 0}, {0.5f, 0.5f, 0.5f}, {5, 7, 8}, 1, 0};

  SetSky(0, 0, 1);
  Gra_ClearScreen();
  PixelProjection();
  brumin::DrawMesh(b, 1, 1, 1, 1);
  const Rgba grey = ReadPixel(W / 2 - 40, H / 2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(grey[i], 128, 1) << "channel " << i;
  EXPECT_EQ(ReadPixel(W / 2 + 40, H / 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(ReadPixel(W / 2, H / 2), (Rgba{0, 0, 255, 255}));  // between them the sky
  EXPECT_FALSE(GraGL.glIsEnabled(glk::TEXTURE_2D));
  EXPECT_EQ(GraGL.glGetError(), glk::NO_ERROR);
}

TEST_F(BruminGl, SampleShedShowsItsWallTexture) {
  Open();
  StartBase();
  std::string error;
  ASSERT_TRUE(sample_building::WriteSampleBuilding(base_, error)) << error;
  auto block = std::make_unique<brumin::TMeshBlock>();
  brumin::LoadMeshFile(*block, "oldshed.msh");
  ASSERT_EQ(block->QuadCount, 6);
  // The shed's front wall (x -3 to 3, y 0 to 3 at z = 2) in a parallel projection of x -4 to 4
  // and y -1 to 3.8 across the panel.
  SetSky(0, 0, 0);
  Gra_ClearScreen();
  GraGL.glMatrixMode(glk::PROJECTION);
  GraGL.glLoadIdentity();
  GraGL.glOrtho(-4, 4, -1, 3.8, -100, 100);
  GraGL.glMatrixMode(glk::MODELVIEW);
  GraGL.glLoadIdentity();
  brumin::DrawMesh(*block, 1, 1, 1, 1);
  // Somewhere on the wall: the bricks' red or the mortar's grey, never the black sky.
  const Rgba wall = ReadPixel(W / 2 - 30, H / 2 + 10);
  EXPECT_GT(wall[0], 100);
  EXPECT_EQ(GraGL.glGetError(), glk::NO_ERROR);
}

// A wavy roof of 12 x 12 vertices: bands of two quad rows alternate between two patterned
// textures; the first column is a strip of colour triangles (the first row's shade lies on a
// rounding edge, 76.5 / 255), then textured triangles; in every row a colour quad sits between
// textured ones, and one quad names a texture position the block does not have (untextured).
void MakeWavyRoof(brumin::TMeshBlock& b, uint16_t first, uint16_t second, float phase) {
  constexpr int kGrid = 12;
  std::memset(&b, 0, sizeof b);
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const float x = -6.0f + 12.0f * static_cast<float>(j) / (kGrid - 1);
      const float z = -6.0f + 12.0f * static_cast<float>(i) / (kGrid - 1);
      b.Vertices[i * kGrid + j] = {x, 2.0f * std::cos(x * 0.6f + phase) * std::cos(z * 0.5f), z};
    }
  b.VertexCount = kGrid * kGrid;
  b.TextureSlotCount = 2;
  b.TextureSlots[0] = first;
  b.TextureSlots[1] = second;
  const auto vertex = [](int i, int j) { return static_cast<uint16_t>(i * kGrid + j + 1); };
  for (int i = 0; i + 1 < kGrid; ++i)
    for (int j = 0; j + 1 < kGrid; ++j) {
      const uint16_t c[4] = {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j)};
      const float u0 = static_cast<float>(j) / 4, v0 = static_cast<float>(i) / 4;
      const float u1 = u0 + 0.25f, v1 = v0 + 0.25f;
      const uint8_t texture = static_cast<uint8_t>((i / 2) % 2 + 1);
      if (j == 0) {
        const float shade = 0.3f + 0.4f * static_cast<float>(i) / kGrid;
        b.Triangles[b.TriangleCount++] = {{brumin::kColourPolygon, 0, 0}, {shade, shade * 0.6f, 0.1f}, {c[0], c[1], c[2]}, 0, 0};
        b.Triangles[b.TriangleCount++] = {{brumin::kColourPolygon, 0, 0}, {shade, shade * 0.6f, 0.1f}, {c[0], c[2], c[3]}, 0, 0};
      } else if (j == 1) {
        b.Triangles[b.TriangleCount++] = {{u0, u1, u1}, {v0, v0, v1}, {c[0], c[1], c[2]}, texture, 0};
        b.Triangles[b.TriangleCount++] = {{u0, u1, u0}, {v0, v1, v1}, {c[0], c[2], c[3]}, texture, 0};
      } else if (j == 5 || j == 6) {
        const float shade = 0.2f + 0.05f * static_cast<float>(i + j);
        b.Quads[b.QuadCount++] = {{brumin::kColourPolygon, 0, 0, 0}, {0.1f, shade, 0.5f, 0}, {c[0], c[1], c[2], c[3]}, 0, {0, 0, 0}};
      } else {
        const uint8_t position = i == 4 && j == 8 ? 3 : texture;
        b.Quads[b.QuadCount++] = {{u0, u1, u1, u0}, {v0, v0, v1, v1}, {c[0], c[1], c[2], c[3]}, position, {0, 0, 0}};
      }
    }
}

TEST_F(BruminGl, VertexArraysDrawThePixelsOfImmediateMode) {
  Open();
  StartBase();
  // Two textures with a pattern in every texel, so that a texture coordinate off shows.
  const auto pattern = [](int k) {
    return gfx_test::BmpBytes(16, 16, 24, gfx_test::Pixels(16, 16, [k](int32_t x, int32_t row) {
      return gfx_test::Bgr{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(row * 15 + k * 40),
                           static_cast<uint8_t>((x ^ row) * 16 + k * 8)};
    }));
  };
  testing_support::WriteFileBytes(base_ + "gfx/pa.bmp", pattern(0));
  testing_support::WriteFileBytes(base_ + "gfx/pb.bmp", pattern(1));
  const uint16_t a = brumin::LoadTextureByName("pa.bmp", false), b = brumin::LoadTextureByName("pb.bmp", false);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  auto roofs = std::make_unique<brumin::TMeshBlock[]>(2);
  MakeWavyRoof(roofs[0], a, b, 0.0f);
  MakeWavyRoof(roofs[1], b, a, 1.3f);

  // Both roofs under a perspective looking down on them, from one path or the other.
  const auto picture = [&](uint8_t arrays) {
    const uint8_t saved = GraphicsCaps.VertexArrays;
    GraphicsCaps.VertexArrays = arrays;
    SetSky(0, 0, 0.5f);
    Gra_ClearScreen();
    GraGL.glEnable(glk::DEPTH_TEST);
    GraGL.glDepthFunc(glk::LEQUAL);
    GraGL.glMatrixMode(glk::PROJECTION);
    GraGL.glLoadIdentity();
    GraGL.glFrustum(-0.6667, 0.6667, -0.4, 0.4, 1.0, 100.0);
    GraGL.glMatrixMode(glk::MODELVIEW);
    for (int k = 0; k < 2; ++k) {
      GraGL.glLoadIdentity();
      GraGL.glRotatef(35.0f, 1.0f, 0.0f, 0.0f);
      GraGL.glTranslatef(-6.5f + 13.0f * static_cast<float>(k), -9.0f, -14.0f);
      GraGL.glRotatef(20.0f * static_cast<float>(k) + 10.0f, 0.0f, 1.0f, 0.0f);
      brumin::DrawMesh(roofs[k], 1, 1, 1, 1);
    }
    std::vector<uint8_t> px(static_cast<size_t>(W) * H * 4);
    GraGL.glReadBuffer(glk::BACK);
    GraGL.glPixelStorei(glk::PACK_ALIGNMENT, 1);
    GraGL.glReadPixels(0, 0, W, H, glk::RGBA, glk::UNSIGNED_BYTE, px.data());
    GraphicsCaps.VertexArrays = saved;
    return px;
  };
  const std::vector<uint8_t> immediate = picture(0);
  ASSERT_EQ(GraphicsCaps.VertexArrays, 1);
  const std::vector<uint8_t> arrays = picture(1);
  // The roofs fill much of the picture in many colours.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < immediate.size(); i += 4)
    colours.insert(immediate[i] | immediate[i + 1] << 8 | immediate[i + 2] << 16);
  EXPECT_GT(colours.size(), 200u);
  size_t differing = 0;
  for (size_t i = 0; i < immediate.size(); i += 4)
    differing += std::memcmp(&immediate[i], &arrays[i], 4) != 0;
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(GraGL.glGetError(), glk::NO_ERROR);
}

}  // namespace

}  // namespace test_apps_brumin_meshes_gl_test
