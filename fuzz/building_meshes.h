// What the building program's mesh targets share. The base folder holds a few textures, a frame
// list and a ".ANI" file under the sample building's names, so that texture names of the inputs
// find them; an input is written under the name of its layout in buildings\ and loaded into a
// block, which is checked and drawn. Neither layout stops fatally: every fault is a warning and a
// cut or an empty block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/brumin/meshes.h"
#include "apps/brumin/textures.h"
#include "engine/base/worldstate.h"
#include "fuzz/file_host.h"
#include "platform/platform.h"

namespace building_meshes {

using fuzz_files::Check;

inline brumin::TMeshBlock& Block() {
  static auto* block = new brumin::TMeshBlock();
  return *block;
}

inline bool Start() {
  fuzz_files::StartBuildingProgram();
  const std::string& base = fuzz_files::Base();
  fuzz_files::WriteBytes(base + "buildings/NoMesh.msh2", fuzz_files::PlaceholderMesh());
  for (const char* texture : {"hwall.bmp", "hroof.bmp", "hfence.bmp", "lamp1.bmp", "lamp2.bmp", "flag1.bmp"})
    fuzz_files::WriteBytes(base + "gfx/" + texture, fuzz_files::PlaceholderBitmap());
  fuzz_files::WriteBytes(base + "gfx/lamp.lst", "; two frames\r\nlamp1.bmp\r\nlamp2.bmp\r\n");
  fuzz_files::WriteBytes(base + "gfx/flag.ani", "QZ ANI\r\n1\r\nflag1.bmp\r\n");
  // The data folders are found from the current folder, the base.
  Base_DIR = "";
  Work_DIR = "buildings\\";
  // Answers about the base folder are kept from one input to the next: nothing but this process
  // changes it, and every change it makes is noted (each input below, the readers' own writes and
  // removals), so every answer is the one the disk gives. An input is then spared the listings of
  // the folders an earlier input's texture names led to.
  static const platform::LookupScope* const kept = new platform::LookupScope();
  (void)kept;
  brumin::ResetMeshTextures(base);
  return true;
}

inline void CheckBlock(const brumin::TMeshBlock& b) {
  Check(b.VertexCount <= brumin::kBlockMaxVertices, "at most 5000 vertices");
  Check(b.TextureSlotCount <= brumin::kBlockTextureSlots, "at most 20 texture slots");
  Check(b.QuadCount <= 255 && b.TriangleCount <= 255, "at most 255 quads and 255 triangles");
  const auto corner = [&](uint16_t c) { return c == 1 || (c >= 1 && c <= b.VertexCount); };
  for (int i = 0; i < b.QuadCount; ++i) {
    for (uint16_t c : b.Quads[i].Corners) Check(corner(c), "a quad's corner names a vertex");
    Check(b.Quads[i].Texture <= b.TextureSlotCount, "a quad's texture position lies in the list");
  }
  for (int i = 0; i < b.TriangleCount; ++i) {
    for (uint16_t c : b.Triangles[i].Corners) Check(corner(c), "a triangle's corner names a vertex");
    Check(b.Triangles[i].Texture <= b.TextureSlotCount, "a triangle's texture position lies in the list");
  }
  for (int i = 0; i < b.TextureSlotCount; ++i)
    Check(b.TextureSlots[i] <= brumin::MeshTextureCount, "a texture slot is in use or 0");
}

// Writes the input as buildings\<name>, loads it, checks the block and the texture table and
// draws the block; then empties the table.
inline void LoadAndCheck(const uint8_t* data, size_t size, const char* name) {
  static const bool started = Start();
  (void)started;
  const std::string input = std::string("buildings/") + name;
  fuzz_files::WriteInput(input, data, size);
  platform::NoteFileWritten(input);
  brumin::TMeshBlock& block = Block();
  Check(!fuzz_files::StoppedFatally([&] { brumin::LoadMeshFile(block, name); }), "no mesh input stops the program");
  CheckBlock(block);
  Check(brumin::MeshTextureCount <= brumin::kMeshTextureSlots, "at most 200 texture slots");
  for (int s = 1; s <= brumin::MeshTextureCount; ++s)
    Check(brumin::MeshTextureTable[s].Next <= brumin::MeshTextureCount, "a ring leads to a slot in use");
  brumin::DrawMesh(block, 1, 1, 1, 1);
  // The texture table is emptied before the input ends, not at the next one: libFuzzer takes an
  // input that leaves more allocations than it freed for a leak, and runs it once more to check.
  brumin::ResetMeshTextures(fuzz_files::Base());
}

}  // namespace building_meshes
