// A base folder for the building program's texture, mesh and font units: the data folders under a
// fresh temporary folder (the current one, where "logfile.txt" goes, and the base of Base_DIR and
// Work_DIR), the unit started, and GL calls recorded by stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/brumin/meshes.h"
#include "apps/brumin/textures.h"
#include "engine/base/worldstate.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"
#include "tests/support/gfx_test_files.h"
#include "tests/support/test_support.h"

namespace brumin_test {

// One recorded GL call: its name and its numbers.
struct GlCall {
  std::string name;
  std::vector<float> args;
  bool operator==(const GlCall&) const = default;
};

inline std::vector<GlCall>& Calls() {
  static std::vector<GlCall> calls;
  return calls;
}

struct Upload {
  int32_t components, width, height;
  uint32_t format;
  std::vector<uint8_t> pixels;
};

inline std::vector<Upload>& Uploads() {
  static std::vector<Upload> uploads;
  return uploads;
}

inline void Record(const char* name, std::vector<float> args) { Calls().push_back({name, std::move(args)}); }
// The client arrays as the recorders last saw them switched and pointed.
struct ArrayState {
  bool vertexOn = false, texOn = false, colourOn = false;
  const uint8_t* vertex = nullptr;
  const uint8_t* tex = nullptr;
  const uint8_t* colour = nullptr;
  int32_t vertexStride = 0, texStride = 0, colourStride = 0;
};
inline ArrayState& ClientArrays() {
  static ArrayState state;
  return state;
}

// Every GL call the units make goes into Calls(); uploads also keep their pixels.
inline void InstallRecorders() {
  Calls().clear();
  Uploads().clear();
  GraGL.glEnable = [](uint32_t cap) { Record("glEnable", {float(cap)}); };
  GraGL.glDisable = [](uint32_t cap) { Record("glDisable", {float(cap)}); };
  GraGL.glBindTexture = [](uint32_t, uint32_t name) { Record("glBindTexture", {float(name)}); };
  GraGL.glTexParameterf = [](uint32_t, uint32_t pname, float v) { Record("glTexParameterf", {float(pname), v}); };
  GraGL.glPixelStorei = [](uint32_t pname, int32_t v) { Record("glPixelStorei", {float(pname), float(v)}); };
  GraGL.glTexImage2D = [](uint32_t, int32_t, int32_t components, int32_t w, int32_t h, int32_t, uint32_t format,
                          uint32_t, const void* pixels) {
    Record("glTexImage2D", {float(components), float(w), float(h), float(format)});
    const auto* p = static_cast<const uint8_t*>(pixels);
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * (components == 4 ? 4 : 3);
    Uploads().push_back({components, w, h, format, std::vector<uint8_t>(p, p + n)});
  };
  GraGL.glTexEnvf = [](uint32_t, uint32_t pname, float v) { Record("glTexEnvf", {float(pname), v}); };
  GraGL.glColor3f = [](float r, float g, float b) { Record("glColor3f", {r, g, b}); };
  GraGL.glBegin = [](uint32_t mode) { Record("glBegin", {float(mode)}); };
  GraGL.glEnd = [] { Record("glEnd", {}); };
  GraGL.glTexCoord2f = [](float s, float t) { Record("glTexCoord2f", {s, t}); };
  GraGL.glTexCoord2fv = [](const float* v) { Record("glTexCoord2f", {v[0], v[1]}); };
  GraGL.glVertex3f = [](float x, float y, float z) { Record("glVertex3f", {x, y, z}); };
  GraGL.glVertex3fv = [](const float* v) { Record("glVertex3f", {v[0], v[1], v[2]}); };
  // Client arrays: the switches are recorded; a draw is recorded with its mode and count, then
  // every corner it hands GL as the colour and the texture coordinate (when their arrays are on)
  // and the vertex.
  ClientArrays() = {};
  GraGL.glIsEnabled = [](uint32_t cap) -> uint8_t {
    const ArrayState& a = ClientArrays();
    return cap == glk::VERTEX_ARRAY          ? a.vertexOn
           : cap == glk::TEXTURE_COORD_ARRAY ? a.texOn
           : cap == glk::COLOR_ARRAY         ? a.colourOn
                                             : 0;
  };
  GraGL.glEnableClientState = [](uint32_t cap) {
    Record("glEnableClientState", {float(cap)});
    if (cap == glk::VERTEX_ARRAY) ClientArrays().vertexOn = true;
    if (cap == glk::TEXTURE_COORD_ARRAY) ClientArrays().texOn = true;
    if (cap == glk::COLOR_ARRAY) ClientArrays().colourOn = true;
  };
  GraGL.glDisableClientState = [](uint32_t cap) {
    Record("glDisableClientState", {float(cap)});
    if (cap == glk::VERTEX_ARRAY) ClientArrays().vertexOn = false;
    if (cap == glk::TEXTURE_COORD_ARRAY) ClientArrays().texOn = false;
    if (cap == glk::COLOR_ARRAY) ClientArrays().colourOn = false;
  };
  GraGL.glVertexPointer = [](int32_t, uint32_t, int32_t stride, const void* p) {
    ClientArrays().vertex = static_cast<const uint8_t*>(p);
    ClientArrays().vertexStride = stride;
  };
  GraGL.glTexCoordPointer = [](int32_t, uint32_t, int32_t stride, const void* p) {
    ClientArrays().tex = static_cast<const uint8_t*>(p);
    ClientArrays().texStride = stride;
  };
  GraGL.glColorPointer = [](int32_t, uint32_t, int32_t stride, const void* p) {
    ClientArrays().colour = static_cast<const uint8_t*>(p);
    ClientArrays().colourStride = stride;
  };
  GraGL.glDrawArrays = [](uint32_t mode, int32_t first, int32_t count) {
    Record("glDrawArrays", {float(mode), float(count)});
    const ArrayState& a = ClientArrays();
    for (int32_t i = first; i < first + count; ++i) {
      if (a.colourOn) {
        const float* c = reinterpret_cast<const float*>(a.colour + static_cast<ptrdiff_t>(i) * a.colourStride);
        Record("glColor3f", {c[0], c[1], c[2]});
      }
      if (a.texOn) {
        const float* t = reinterpret_cast<const float*>(a.tex + static_cast<ptrdiff_t>(i) * a.texStride);
        Record("glTexCoord2f", {t[0], t[1]});
      }
      const float* v = reinterpret_cast<const float*>(a.vertex + static_cast<ptrdiff_t>(i) * a.vertexStride);
      Record("glVertex3f", {v[0], v[1], v[2]});
    }
  };
}

// The recorded calls of one name.
inline std::vector<GlCall> CallsOf(const std::string& name) {
  std::vector<GlCall> out;
  for (const GlCall& c : Calls())
    if (c.name == name) out.push_back(c);
  return out;
}

class BruminBase : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = platform::CurrentDir();
    base_ = testing_support::MakeTempFolder("brumin");
    for (const char* sub : {"ui", "gfx", "gfx_hi", "buildings"}) std::filesystem::create_directory(base_ + sub);
    ASSERT_EQ(chdir(base_.c_str()), 0);
    // What the fixture replaces is restored at its end: a form started later in the same process
    // finds its GL entry points and folders as they were.
    savedGL_ = GraGL;
    savedBase_ = Base_DIR;
    savedWork_ = Work_DIR;
    // The data folders are found from the current folder (an absolute base works alike, but
    // each lookup then matches every folder above it without regard to case).
    Base_DIR = "";
    Work_DIR = "buildings\\";
    Gra_ResetProcs();
    InstallRecorders();
    brumin::InitMeshUnit();
    testing_support::CaptureDebugger();
  }
  void TearDown() override {
    platform::SetDebuggerSink(nullptr);
    brumin::ResetMeshTextures(base_);
    GraGL = savedGL_;
    Base_DIR = savedBase_;
    Work_DIR = savedWork_;
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }

  // A file under the base folder (path with '/').
  void Write(const std::string& path, const std::string& bytes) { testing_support::WriteFileBytes(base_ + path, bytes); }
  void WriteBmp(const std::string& path, int32_t side, gfx_test::Bgr colour = {10, 20, 30}) {
    Write(path, gfx_test::SolidBmp(side, side, colour));
  }
  std::string Log() const { return testing_support::ReadFileBytes(base_ + "logfile.txt"); }
  static std::vector<std::string> Warnings() { return testing_support::Warnings(); }

  std::string oldDir_, base_;
  TGraGLProcs savedGL_{};
  std::string savedBase_, savedWork_;
};

}  // namespace brumin_test
