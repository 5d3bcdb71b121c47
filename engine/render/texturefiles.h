// Texture names to texture slots: the slot choice, the search through the data folders, the
// texture-detail rule, frame lists of animated textures and the placeholder for missing files.
#pragma once

#include <cstdint>
#include <string>

// Folders searched, relative to the current directory.
constexpr const char* kUIFolder = "ui\\";
constexpr const char* kGfxHiFolder = "gfx_hi\\";
constexpr const char* kGfxFolder = "gfx\\";
constexpr const char* kBuildingsFolder = "buildings\\";
constexpr const char* kNoTextureName = "NOTEXTURE.BMP";
// GameOptions byte of the texture detail (1, 2 or 3).
constexpr int kTextureDetailOption = 13;

// Loads a texture by name and returns its slot. index -1 asks for a user-interface slot, 0 for
// any free game slot, a positive number (below 2,500) for exactly that slot. A name already
// loaded is returned without loading again (index 0 and -1). Smooth selects linear filtering.
// The name is a text as the records keep it (Windows-1252: a mesh's, a frame list's, a font's),
// and so is the slot's name; only the files are looked for by its spelling on disk.
uint16_t LoadTexture(const std::string& name, uint8_t state, int32_t index, bool smooth);

// Loads one found file into the slot: a name containing ".BMP" is a bitmap, any other name a
// frame list whose lines (";" starts a comment) name the frames, each a game texture of its own.
// fileName as LoadTexture takes names; it is joined to the folder as the disk spells it.
// A list keeps its first 255 frames and those that still fit in the frame table; one that finds
// no room left there is not animated and shows its first frame (or the placeholder). Each cut is
// warned about. False only for a bitmap the upload does not take (a side under 4 pixels): the
// slot is left as it was.
bool LoadTextureFile(uint16_t slot, bool smooth, const std::string& folder, const std::string& fileName,
                     uint8_t state, uint8_t shrink);

// What LoadTexture does with a name (upper case) once it has taken a new slot for it: looks for
// the file in the data folders (the user-interface folder for slots up to 1,000, then gfx_hi\ with
// the texture-detail shrink, gfx\ and buildings\) and loads it, or the placeholder under the name
// with a warning: for a file in none of them, and for a bitmap with a side under 4 pixels.
void LoadTextureIntoSlot(uint16_t slot, const std::string& name, uint8_t state, bool smooth);

// The warning for a bitmap at `path` with a side under 4 pixels, drawn as the placeholder instead:
// `where` + ": " + path + " has a side under 4 pixels, " + kNoTextureName + " is drawn instead".
std::string SideUnderFourWarning(const std::string& where, const std::string& path);

// Test seam: what a new slot is filled by, LoadTextureIntoSlot unless a test sets another (nullptr
// sets it back). The frame-list fuzzing checks the list reading and the slot choice on names that
// are never looked for on disk, which would cost each frame a bitmap read.
namespace texturefiles_test {
using SlotFiller = void (*)(uint16_t slot, const std::string& name, uint8_t state, bool smooth);
void SetSlotFiller(SlotFiller filler);
}  // namespace texturefiles_test
