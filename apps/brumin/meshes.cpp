#include "apps/brumin/meshes.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/brumin/textures.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"

namespace brumin {

namespace {

uint16_t MeshTextureSlot(const std::string& name, uint8_t state) { return LoadTextureByName(name, state == 1); }

const TMesh2ReadRules kMeshRules = {kBlockMaxVertices, false, false, false, false, MeshTextureSlot, MeshUnitWarning};

// Reads a file of the older layout in order and remembers whether it ended too early; what lies
// beyond the end reads as zero.
class LayoutReader {
 public:
  explicit LayoutReader(TRepositoryFile& f) : f_(f), in_(f) {}
  bool Short() const { return short_; }

  void Take(void* dst, uint32_t n) {
    std::memset(dst, 0, n);
    if (short_ || n == 0) return;
    if (in_.Read(dst, static_cast<int32_t>(n)) != static_cast<int32_t>(n)) short_ = true;
  }
  void Skip(uint64_t n) {
    const int64_t left = static_cast<int64_t>(xFileSize(f_)) - in_.Position();
    if (short_ || static_cast<int64_t>(n) > left) {
      short_ = true;
      return;
    }
    in_.Seek(in_.Position() + static_cast<int32_t>(n));
  }
  uint8_t U8() {
    uint8_t b = 0;
    Take(&b, 1);
    return b;
  }
  uint16_t U16() {
    uint8_t b[2];
    Take(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4];
    Take(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  float F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }

 private:
  TRepositoryFile& f_;
  TRepositoryReader in_;
  bool short_ = false;
};

struct LayoutTexture {
  bool alpha;
  std::string name;
};

// A polygon record: U, V, the corners, the texture position and the bytes kept.
template <class Polygon>
void ReadPolygons(LayoutReader& in, Polygon* polygons, uint16_t& count) {
  count = in.U8();
  // A short file leaves the block empty (see ReadLayoutFile): nothing after its end is kept.
  for (int i = 0; i < count && !in.Short(); ++i) {
    Polygon& p = polygons[i];
    for (float& u : p.U) u = in.F32();
    for (float& v : p.V) v = in.F32();
    for (uint16_t& c : p.Corners) c = in.U16();
    p.Texture = in.U8();
    in.Take(&p.Spare, sizeof(p.Spare));
  }
}

// A corner that names no vertex of the block becomes 1, a texture position beyond the list 0
// (untextured); each polygon that is cut is warned about, unless only the unused texture position
// of a colour polygon was. The warnings are made in one string kept for the file: a file of
// hundreds of cut polygons would otherwise make several strings for each.
template <class Polygon>
void CutPolygons(Polygon* polygons, int count, const char* kind, const TMeshBlock& block, const std::string& path,
                 std::string& message) {
  for (int i = 0; i < count; ++i) {
    Polygon& p = polygons[i];
    bool cut = false;
    for (uint16_t& c : p.Corners) {
      if (c >= 1 && c <= block.VertexCount) continue;
      c = 1;
      cut = true;
    }
    if (p.Texture > block.TextureSlotCount) {
      p.Texture = 0;
      cut = cut || p.U[0] != kColourPolygon;
    }
    if (!cut) continue;
    if (message.empty()) message = "Mesh3D: LoadMeshFile: " + platform::DiskPath(path) + " ";
    const size_t head = message.size();
    message += kind;
    message += ' ';
    message += std::to_string(i + 1);
    message += " names no vertex or texture";
    MeshUnitWarning(message);
    message.resize(head);
  }
}

// The older layout from path into the block, which comes zero-filled. A file that is missing or
// ends early gives the author's text that says so.
std::string ReadLayoutFile(TMeshBlock& block, const std::string& path) {
  if (!xFileExists(path)) {
    // Its path on disk, one way. A name that is there as something other than a regular file is
    // said to be that.
    if (xNotRegularFile(path)) {
      const std::string text = platform::NotRegularFileText(platform::DiskPath(path));
      MeshUnitWarning("ERROR: " + text);
      return "The mesh file " + text + ": its row shows no mesh.";
    }
    MeshUnitWarning("ERROR: " + platform::DiskPath(path) + " NOT EXISTS!!");
    return "The mesh file " + platform::DiskPath(path) + " was not found: its row shows no mesh.";
  }
  TRepositoryFile f;
  xAssign(f, path);
  xReset(f, 1);
  LayoutReader in(f);
  // Everything is read before a texture loads, so a short file leaves the texture table as it
  // was and the block empty.
  TMeshBlock& b = block;
  const uint16_t vertexCount = in.U16();
  b.VertexCount = std::min<uint16_t>(vertexCount, kBlockMaxVertices);
  for (int i = 1; i <= b.VertexCount && !in.Short(); ++i) b.Vertex(i) = {in.F32(), in.F32(), in.F32()};
  in.Skip(12ull * (vertexCount - b.VertexCount));
  ReadPolygons(in, b.Quads, b.QuadCount);
  ReadPolygons(in, b.Triangles, b.TriangleCount);
  const uint8_t textureCount = in.U8();
  std::vector<LayoutTexture> textures;
  bool longName = false;
  for (int i = 1; i <= textureCount && !in.Short(); ++i) {
    const bool alpha = in.U8() != 0;
    const uint32_t length = in.U32();
    std::string name(std::min<uint32_t>(length, 255), '\0');
    in.Take(name.data(), static_cast<uint32_t>(name.size()));
    in.Skip(length - name.size());
    longName = longName || length > 255;
    textures.push_back({alpha, name});
  }
  xClose(f);
  if (in.Short()) {
    // Back to the zero-filled block it came as: only the records read so far (at most the counts
    // read) were written, and clearing those rather than the whole block (some 440 KB) spares
    // most cut files, which end early, the larger part of their load.
    std::memset(b.Vertices, 0, sizeof(TVector) * b.VertexCount);
    std::memset(b.Quads, 0, sizeof(TMeshQuad) * b.QuadCount);
    std::memset(b.Triangles, 0, sizeof(TMeshTriangle) * b.TriangleCount);
    b.VertexCount = 0;
    b.QuadCount = 0;
    b.TriangleCount = 0;
    MeshUnitWarning("Mesh3D: LoadMeshFile: " + path + " ends before its counts say, no mesh is loaded");
    return "The mesh file " + platform::DiskPath(path) + " ends before its counts say: its row shows no mesh.";
  }

  if (vertexCount > kBlockMaxVertices)
    MeshUnitWarning("Mesh3D: LoadMeshFile: " + path + " has " + std::to_string(vertexCount) + " vertices, only " +
                    std::to_string(kBlockMaxVertices) + " are kept");
  if (textureCount > kBlockTextureSlots)
    MeshUnitWarning("Mesh3D: LoadMeshFile: " + path + " has " + std::to_string(textureCount) + " textures, only " +
                    std::to_string(kBlockTextureSlots) + " are kept");
  if (longName) MeshUnitWarning("Mesh3D: LoadMeshFile: " + path + ": texture names are cut to 255 characters");
  b.TextureSlotCount = static_cast<uint8_t>(std::min<size_t>(textures.size(), kBlockTextureSlots));
  std::string message;  // the warnings' start, the path on disk, made at the first cut polygon
  CutPolygons(b.Quads, b.QuadCount, "quad", b, path, message);
  CutPolygons(b.Triangles, b.TriangleCount, "triangle", b, path, message);
  for (int i = 0; i < b.TextureSlotCount; ++i)
    b.TextureSlots[i] = LoadMeshTexture(textures[static_cast<size_t>(i)].name, textures[static_cast<size_t>(i)].alpha);
  return std::string();
}

// The position of a corner, vertex 1 for a corner that names no vertex.
const TVector& CornerOf(const TMeshBlock& block, uint16_t corner) {
  const int count = std::min<int>(block.VertexCount, kBlockMaxVertices);
  return block.Vertex(corner >= 1 && corner <= count ? corner : 1);
}

// One polygon in immediate mode: its colour and texture, then the corners between glBegin and
// glEnd, each vertex through Vertex3f. A quad sets its colour before its texture, a triangle after.
template <size_t N>
void DrawPolygon(const TMeshBlock& block, const float (&u)[N], const float (&v)[N], const uint16_t (&corners)[N],
                 uint8_t texture, const float (&colour)[3], uint8_t frame, uint32_t primitive) {
  const bool quad = N == 4;
  if (u[0] != kColourPolygon) {
    if (quad) GraGL.glColor3f(colour[0], colour[1], colour[2]);
    BindTexture(block.SlotAt(texture), frame);
    if (!quad) GraGL.glColor3f(colour[0], colour[1], colour[2]);
  } else {
    GraGL.glColor3f(v[0], v[1], v[2]);
    BindTexture(0, 0);
  }
  GraGL.glBegin(primitive);
  for (size_t k = 0; k < N; ++k) {
    if (TexturingOn) GraGL.glTexCoord2f(u[k], v[k]);
    const TVector& p = CornerOf(block, corners[k]);
    Vertex3f(p.x, p.y, p.z);
  }
  GraGL.glEnd();
}

// The drawing of one block. Drawn one glBegin/glEnd per polygon, with the floating-point
// environment reset after every vertex, a block of 40,000 polygons costs several times what GL
// needs to draw it. So the polygons are gathered, in their order, into runs, and each run goes to
// GL as one array of triangles: a triangle as it is, a quad (a GL polygon) as the two triangles
// that GL makes of a polygon, in the corner order it gives them. The environment is at its default
// whenever GL draws and after the block, as it was when every vertex left it so. Without the
// library's vertex arrays (GraphicsCaps.VertexArrays) every polygon is drawn one at a time.
//
// Textured polygons: a run shares the binding; the colour of a textured polygon is the caller's,
// 0 or full intensity in every channel, the current colour of the whole run. The state calls of a
// run are those its first polygon made (a quad sets its colour before its texture, a triangle
// after).
//
// Colour polygons: a run is a stretch of them one after the other, each corner with its polygon's
// colour. The first of a run is drawn on its own as before, with every vertex through Vertex3f:
// in immediate mode the calls before a polygon decide whether GL takes its colour per vertex or
// as one current colour (after the call that turns texturing off, Mesa starts a new batch without
// a colour per vertex), and the two are a colour level apart in a few pixels. The ones after it
// followed their own colour call with no change of state, so GL took their colours per vertex, as
// the colour array gives them. After the run the current colour is the last polygon's.
//
// Afterwards the arrays are switched as they were found (the engine keeps its own switched on),
// and the texture coordinate the last corner set is set again, so that GL's state after the block
// is what immediate mode left.
struct TexturedCorner {
  float x, y, z, u, v;
};
struct ColouredCorner {
  float x, y, z, r, g, b;
};

// A growing array of corners, kept from block to block so that a frame does not allocate; Append
// hands out room for n more at its end.
template <typename T>
class CornerBuffer {
 public:
  T* Append(size_t n) {
    if (size_ + n > capacity_) Grow(size_ + n);
    T* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  void Clear() { size_ = 0; }
  bool Empty() const { return size_ == 0; }
  int32_t Size() const { return static_cast<int32_t>(size_); }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  void Grow(size_t needed) {
    const size_t capacity = std::max(needed, 2 * capacity_ + 1024);
    auto data = std::make_unique_for_overwrite<T[]>(capacity);
    std::copy(data_.get(), data_.get() + size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<T[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

class RunDrawer {
 public:
  RunDrawer(const TMeshBlock& block, const float (&colour)[3], uint8_t frame)
      : block_(block), colour_(colour), frame_(frame) {}

  template <size_t N>
  void Add(const float (&u)[N], const float (&v)[N], const uint16_t (&corners)[N], uint8_t texture) {
    constexpr bool quad = N == 4;
    const bool colourPolygon = u[0] == kColourPolygon;
    if (GraphicsCaps.VertexArrays == 0) {
      DrawPolygon(block_, u, v, corners, texture, colour_, frame_, quad ? kGlPolygon : glk::TRIANGLES);
      return;
    }
    if (colourPolygon) {
      if (!open_ || !run_.colourPolygons) {
        Flush();
        DrawPolygon(block_, u, v, corners, texture, colour_, frame_, quad ? kGlPolygon : glk::TRIANGLES);
        run_ = {};
        run_.colourPolygons = true;
        open_ = true;
        return;
      }
      std::copy(v, v + 3, run_.colour);
      ColouredCorner* out = coloured_.Append(kCorners<N>);
      AddCorners<N>([&](int k) {
        const TVector& p = CornerOf(block_, corners[k]);
        *out++ = {p.x, p.y, p.z, v[0], v[1], v[2]};
      });
      return;
    }
    const uint16_t slot = block_.SlotAt(texture);
    if (!open_ || run_.colourPolygons || slot != run_.slot) {
      Flush();
      // The calls the polygon makes in immediate mode.
      if (quad) GraGL.glColor3f(colour_[0], colour_[1], colour_[2]);
      BindTexture(slot, frame_);
      if (!quad) GraGL.glColor3f(colour_[0], colour_[1], colour_[2]);
      run_ = {};
      run_.slot = slot;
      open_ = true;
    }
    TexturedCorner* out = textured_.Append(kCorners<N>);
    AddCorners<N>([&](int k) {
      const TVector& p = CornerOf(block_, corners[k]);
      *out++ = {p.x, p.y, p.z, u[k], v[k]};
    });
    if (TexturingOn) {
      lastU_ = u[N - 1];
      lastV_ = v[N - 1];
      texCoordSet_ = true;
    }
  }

  void Finish() {
    Flush();
    if (!arraysUsed_) return;
    for (int k = 0; k < 3; ++k) {
      if (wasOn_[k])
        GraGL.glEnableClientState(kArrays[k]);
      else
        GraGL.glDisableClientState(kArrays[k]);
    }
    if (texCoordSet_) GraGL.glTexCoord2f(lastU_, lastV_);
  }

 private:
  struct RunState {
    bool colourPolygons = false;
    uint16_t slot = 0;       // of a run of textured polygons
    float colour[3] = {};    // of a run of colour polygons: its last polygon's colour
  };

  // The corners of a polygon of N in the order of its triangles: a polygon of four as the
  // triangles (2, 3, 1) and (3, 4, 1), the order GL gives them.
  template <size_t N>
  static constexpr size_t kCorners = N == 4 ? 6 : 3;
  template <size_t N, typename Add>
  static void AddCorners(const Add& add) {
    static constexpr int kTriangle[] = {0, 1, 2};
    static constexpr int kQuad[] = {1, 2, 0, 2, 3, 0};
    if constexpr (N == 4) {
      for (int k : kQuad) add(k);
    } else {
      for (int k : kTriangle) add(k);
    }
  }

  // Draws the open run, if any.
  void Flush() {
    const bool any = open_ && !(run_.colourPolygons ? coloured_.Empty() : textured_.Empty());
    open_ = false;
    if (!any) {
      textured_.Clear();
      coloured_.Clear();
      return;
    }
    if (!arraysUsed_) {
      for (int k = 0; k < 3; ++k) wasOn_[k] = GraGL.glIsEnabled(kArrays[k]) != 0;
      GraGL.glEnableClientState(glk::VERTEX_ARRAY);
      GraGL.glDisableClientState(glk::COLOR_ARRAY);
      arraysUsed_ = true;
    }
    int32_t count = 0;
    if (run_.colourPolygons) {
      const int32_t stride = sizeof(ColouredCorner);
      GraGL.glDisableClientState(glk::TEXTURE_COORD_ARRAY);
      GraGL.glEnableClientState(glk::COLOR_ARRAY);
      GraGL.glVertexPointer(3, glk::FLOAT, stride, &coloured_[0].x);
      GraGL.glColorPointer(3, glk::FLOAT, stride, &coloured_[0].r);
      count = coloured_.Size();
    } else {
      const int32_t stride = sizeof(TexturedCorner);
      GraGL.glVertexPointer(3, glk::FLOAT, stride, &textured_[0].x);
      if (TexturingOn) {
        GraGL.glEnableClientState(glk::TEXTURE_COORD_ARRAY);
        GraGL.glTexCoordPointer(2, glk::FLOAT, stride, &textured_[0].u);
      } else {
        GraGL.glDisableClientState(glk::TEXTURE_COORD_ARRAY);
      }
      count = textured_.Size();
    }
    std::fesetenv(FE_DFL_ENV);
    GraGL.glDrawArrays(glk::TRIANGLES, 0, count);
    std::fesetenv(FE_DFL_ENV);
    if (run_.colourPolygons) {
      // GL leaves the current colour undefined after drawing with a colour array.
      GraGL.glDisableClientState(glk::COLOR_ARRAY);
      GraGL.glColor3f(run_.colour[0], run_.colour[1], run_.colour[2]);
    }
    textured_.Clear();
    coloured_.Clear();
  }

  static constexpr uint32_t kArrays[3] = {glk::VERTEX_ARRAY, glk::COLOR_ARRAY, glk::TEXTURE_COORD_ARRAY};
  const TMeshBlock& block_;
  const float (&colour_)[3];
  uint8_t frame_;
  RunState run_;
  bool open_ = false, arraysUsed_ = false, texCoordSet_ = false;
  bool wasOn_[3] = {};
  float lastU_ = 0, lastV_ = 0;
  static CornerBuffer<TexturedCorner>& TexturedCorners() {
    static thread_local CornerBuffer<TexturedCorner> corners;
    return corners;
  }
  static CornerBuffer<ColouredCorner>& ColouredCorners() {
    static thread_local CornerBuffer<ColouredCorner> corners;
    return corners;
  }
  CornerBuffer<TexturedCorner>& textured_ = TexturedCorners();
  CornerBuffer<ColouredCorner>& coloured_ = ColouredCorners();
};

}  // namespace

uint16_t TMeshBlock::SlotAt(int position) const {
  const int count = std::min<int>(TextureSlotCount, kBlockTextureSlots);
  return position >= 1 && position <= count ? TextureSlots[position - 1] : 0;
}

void InitMeshUnit() {
  // The log stays in the folder current at start. One that cannot be told leaves the log's name
  // as it is: joined to "/", it named a file in the root folder, which the reset removed.
  const std::string start = platform::CurrentDir();
  ResetMeshTextures(start.empty() || start.back() == '/' ? start : start + "/");
  std::fesetenv(FE_DFL_ENV);
}

namespace {

// LoadMesh2 into a mesh that is zero-filled already; false when the file read (the stand-in for
// a missing one) is of no known version, and so gives no polygon.
bool ReadMesh2(TMesh2& mesh, const std::string& dir, const std::string& name) {
  TMesh2Parts parts{0, 0, 0, mesh.Vertices, mesh.Polygons};
  ReadMesh2File(dir, name, kMeshRules, parts);
  mesh.VertexCount = parts.VertexCount;
  mesh.PolygonCount = parts.PolygonCount;
  mesh.Flags = parts.Flags;
  return !parts.UnknownVersion;
}

}  // namespace

void LoadMesh2(TMesh2& mesh, const std::string& dir, const std::string& name) {
  std::memset(&mesh, 0, sizeof(mesh));
  ReadMesh2(mesh, dir, name);
}

void Mesh2ToBlock(const TMesh2& mesh, TMeshBlock& block) {
  block.VertexCount = std::min<uint16_t>(mesh.VertexCount, kBlockMaxVertices);
  block.QuadCount = 0;
  block.TriangleCount = 0;
  block.TextureSlotCount = 0;
  for (int i = 1; i <= block.VertexCount; ++i) {
    const TMeshFileVertex& v = mesh.Vertices[i - 1];
    block.Vertex(i) = {v.x, v.y, v.z};
  }
  TIndexList slots;
  ClearIndexList(slots);
  // The u and v of a corner's vertex; a corner that names no vertex takes vertex 1's.
  const auto vertexOf = [&](uint16_t corner) -> const TMeshFileVertex& {
    return mesh.Vertices[corner >= 1 && corner <= block.VertexCount ? corner - 1 : 0];
  };
  for (int p = 0; p < std::min<int>(mesh.PolygonCount, kMeshMaxPolygons); ++p) {
    const TMeshPolygon& poly = mesh.Polygons[p];
    if (poly.Kind != kPolyTriangle && poly.Kind != kPolyQuad) continue;
    AddUniqueIndex(slots, poly.Texture);
    uint8_t position = 0;
    for (int i = 0; i < slots.Count; ++i)
      if (slots.Entries[i] == poly.Texture) position = static_cast<uint8_t>(i + 1);
    // A quad takes the four corners, a triangle the first three.
    const auto take = [&](auto& to) {
      for (size_t k = 0; k < std::size(to.Corners); ++k) {
        to.Corners[k] = poly.Vertices[k];
        to.U[k] = vertexOf(poly.Vertices[k]).u;
        to.V[k] = vertexOf(poly.Vertices[k]).v;
      }
      to.Texture = position;
    };
    if (poly.Kind == kPolyQuad)
      take(block.Quad(++block.QuadCount));
    else
      take(block.Triangle(++block.TriangleCount));
  }
  block.TextureSlotCount = slots.Count;
  std::copy(slots.Entries, slots.Entries + slots.Count, block.TextureSlots);
}

std::string LoadMeshFile(TMeshBlock& block, const std::string& requested) {
  // The record's name (Windows-1252) as the work folder holds it, to be joined to the folder.
  const std::string name =
      xRecordFileName(Work_DIR, requested.size() > 255 ? requested.substr(0, 255) : requested);
  std::memset(&block, 0, sizeof(block));
  if (name.empty()) return std::string();  // names no mesh
  // The textures the mesh names are looked for in the same few folders: those are listed once
  // for the whole file.
  const platform::LookupScope lookups;
  const KeptMeshLog log;  // one line for each texture found nowhere
  if (UpperShort(name).find(".MSH2") == std::string::npos) return ReadLayoutFile(block, Work_DIR + name);
  // The staging mesh (5,000 vertices, some 200 KB) is kept from one load to the next rather than
  // asked of the system and cleared by it at every load. A load writes no vertex and no polygon
  // past the counts it leaves, so clearing those of the load before gives the zero-filled mesh
  // LoadMesh2 starts from, without clearing all of it for a file of a few records. A load that
  // does not come back (a fatal stop) may have written anything: all of it is cleared next time.
  struct Staging {
    std::unique_ptr<TMesh2> mesh{new TMesh2()};
    int vertices = 0, polygons = 0;  // the records that may not be zero
  };
  static thread_local Staging staging;
  TMesh2& mesh = *staging.mesh;
  std::memset(mesh.Vertices, 0, sizeof(TMeshFileVertex) * staging.vertices);
  std::memset(mesh.Polygons, 0, sizeof(TMeshPolygon) * staging.polygons);
  mesh.VertexCount = 0;
  mesh.PolygonCount = 0;
  mesh.Flags = 0;
  staging.vertices = kBlockMaxVertices;
  staging.polygons = kMeshMaxPolygons;
  // A missing file, or one of no known version, is told as a missing or cut file of the older
  // layout is: the stand-in alone would look like the author's mesh, a row without polygons like
  // an empty one, and only the log would say why.
  const std::string dir = Work_DIR;
  const bool missing = !xFileExists(dir + name);
  const bool knownVersion = ReadMesh2(mesh, dir, name);
  std::string problem;
  if (missing) {
    const std::string standInFault =
        !xFileExists(dir + kNoMeshFile) ? Mesh2FileFault(dir, kNoMeshFile) : knownVersion ? "" : Mesh2VersionFault();
    problem = MeshStandInText(platform::DiskPath(dir + name), Mesh2FileFault(dir, name), platform::DiskPath(dir + kNoMeshFile),
                              standInFault);
  } else if (!knownVersion) {
    problem =
        "The mesh file " + platform::DiskPath(dir + name) + " " + Mesh2VersionFault() + ": its row shows no polygon.";
  }
  staging.vertices = std::min<int>(mesh.VertexCount, kBlockMaxVertices);
  staging.polygons = std::min<int>(mesh.PolygonCount, kMeshMaxPolygons);
  Mesh2ToBlock(mesh, block);
  return problem;
}

void DrawMesh(const TMeshBlock& block, uint8_t red, uint8_t green, uint8_t blue, uint8_t frame) {
  const float colour[3] = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
  GraGL.glTexEnvf(glk::TEXTURE_ENV, glk::TEXTURE_ENV_MODE, static_cast<float>(glk::MODULATE));
  RunDrawer drawer(block, colour, frame);
  for (int i = 0; i < std::min<int>(block.TriangleCount, kBlockMaxPolygons); ++i) {
    const TMeshTriangle& t = block.Triangles[i];
    drawer.Add(t.U, t.V, t.Corners, t.Texture);
  }
  for (int i = 0; i < std::min<int>(block.QuadCount, kBlockMaxPolygons); ++i) {
    const TMeshQuad& q = block.Quads[i];
    drawer.Add(q.U, q.V, q.Corners, q.Texture);
  }
  drawer.Finish();
}

void Vertex3f(float x, float y, float z) {
  GraGL.glVertex3f(x, y, z);
  std::fesetenv(FE_DFL_ENV);
}

}  // namespace brumin
