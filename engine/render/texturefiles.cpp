#include "engine/render/texturefiles.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"

namespace {

// The name as a slot stores it, cut to 20 characters. An exact comparison with the stored name
// never finds a longer name, so each request of it would take a new slot until the table is full:
// the lookup compares the cut name, and the full name kept beside the slot (TextureLongNames) tells
// apart long names that begin alike.
std::string SlotName(const std::string& name) { return name.substr(0, 20); }
std::string LongName(const std::string& name) { return name.size() > 20 ? name : std::string(); }

// The coverage a fuzzing build adds to every comparison is left out of the two slot scans below:
// they walk up to all 2,500 slots for every texture a frame list names, which costs a fuzzing
// build a hundred times what the loads themselves do, and a plain name comparison tells the
// fuzzer nothing about the reader.
#if defined(__clang__)
#define TEXTURE_SCAN_WITHOUT_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define TEXTURE_SCAN_WITHOUT_COVERAGE
#endif

// The lowest slot from `from` to `last` whose name is `key` and whose long name is `longName`, or
// 0. Every frame of a list scans the thousand user-interface slots and the game slots in use,
// nearly all free or of another length: the walk goes by pointer and looks at a name's bytes only
// where its length is the key's, comparing them from the end, where names of one list most often
// differ. The bytes are compared here rather than by memcmp, which a fuzzing build hands to the
// fuzzer's comparison tracing at every call; the long names only where the key matched.
TEXTURE_SCAN_WITHOUT_COVERAGE uint16_t NextSlotNamed(int from, int last, std::string_view key,
                                                     const std::string& longName) {
  const size_t n = key.size();
  const char* const keyBytes = key.data();
  const TTextureEntry* const end = TextureTable + last + 1;
  for (const TTextureEntry* e = TextureTable + from; e < end; ++e) {
    // The length as Name.size() gives it, without the std::min whose operands a sanitizer build
    // puts on the stack (and guards) at every slot.
    const size_t len = e->Name.len < e->Name.capacity() ? e->Name.len : e->Name.capacity();
    if (len != n) continue;
    const char* const name = e->Name.data;
    size_t k = n;
    while (k > 0 && name[k - 1] == keyBytes[k - 1]) --k;
    if (k == 0 && TextureLongNames[e - TextureTable] == longName) return static_cast<uint16_t>(e - TextureTable);
  }
  return 0;
}

TEXTURE_SCAN_WITHOUT_COVERAGE uint16_t FirstFreeSlot(int from) {
  int slot = from;
  while (slot < kTextureSlots && !TextureTable[slot].Name.empty()) ++slot;
  return static_cast<uint16_t>(slot);
}

texturefiles_test::SlotFiller g_fillSlot = LoadTextureIntoSlot;

// The frames one entry counts (in a byte).
constexpr size_t kMaxListFrames = 255;

// The placeholder picture in the slot, under the slot's own name.
void LoadStandIn(uint16_t slot, const std::string& name, uint8_t state, bool smooth) {
  LoadTextureFile(slot, smooth, kGfxFolder, kNoTextureName, state, 0);
  TextureTable[slot].Name = name;
}

}  // namespace

uint16_t LoadTexture(const std::string& requested, uint8_t state, int32_t index, bool smooth) {
  // A full table stops a load at a fixed place (the program's own). Content asks with index 0; it
  // finds a loaded name below, and a new one goes untextured there rather than end the program.
  if (index >= kTextureSlots || (TextureCount >= kTextureSlots && index != 0))
    SYS_BREAKPROGRAM("ERROR: Filehandling: LoadTexture: Tryed to load to much Textures!");
  if (index < -1)
    SYS_BREAKPROGRAM("ERROR: Filehandling: LoadTexture: invalid index " + std::to_string(index) + " for " + requested);
  const std::string name = UpperShort(requested);
  const std::string key = SlotName(name);
  const std::string longName = LongName(name);
  // The texture is looked for in up to three folders and then read by the same name: the folders
  // are asked once.
  const platform::LookupScope lookups;

  uint16_t slot = 0;
  if (index == 0) {
    if (const uint16_t i = NextSlotNamed(1, TextureCount, key, longName)) {
      if (TextureTable[i].State != state) SYS_Warning(name + " already loaded with different state");
      return i;
    }
    if (TextureCount >= kTextureSlots) {
      SYS_Warning("Filehandling.LoadTexture: all " + std::to_string(kTextureSlots) + " texture slots are taken, " +
                  name + " is drawn without a texture");
      return 0;
    }
    slot = FirstFreeSlot(kFirstGameTextureSlot);
  } else if (index == -1) {
    for (int i = NextSlotNamed(1, kUITextureSlots, key, longName); i != 0;
         i = NextSlotNamed(i + 1, kUITextureSlots, key, longName)) {
      if (TextureTable[i].State == state) return static_cast<uint16_t>(i);
      SYS_Warning(name + " already loaded with different state - load once more");
    }
    slot = FirstFreeSlot(1);
    if (slot > kUITextureSlots) SYS_Warning("Error: Filehandling: LoadTexture: To Much UITextures to Load!");
  } else {
    for (int i = NextSlotNamed(kFirstGameTextureSlot, TextureCount, key, longName); i != 0;
         i = NextSlotNamed(i + 1, TextureCount, key, longName)) {
      if (i != index)
        SYS_Warning("Filehandling.LoadTexture: " + name + " wants fixed index but is already loaded at another position!");
    }
    slot = static_cast<uint16_t>(index);
  }
  if (slot > TextureCount) TextureCount = slot;
  TextureLongNames[slot] = longName;
  g_fillSlot(slot, name, state, smooth);
  return slot;
}

void LoadTextureIntoSlot(uint16_t slot, const std::string& name, uint8_t state, bool smooth) {
  const platform::LookupScope lookups;
  // The name as each folder holds it.
  const auto in = [&name](const char* folder) { return folder + xRecordFileName(folder, name); };
  std::string folder;
  uint8_t shrink = 0;
  if (slot <= kUITextureSlots) {
    if (xFileExists(in(kUIFolder))) folder = kUIFolder;
  } else if (xFileExists(in(kGfxHiFolder))) {
    folder = kGfxHiFolder;
    switch (GameOptions[kTextureDetailOption]) {
      case 1: shrink = 2; break;
      case 2: shrink = 1; break;
      default: shrink = 0; break;
    }
  }
  if (folder.empty() && xFileExists(in(kGfxFolder))) folder = kGfxFolder;
  if (folder.empty() && xFileExists(in(kBuildingsFolder))) folder = kBuildingsFolder;

  if (!folder.empty()) {
    if (LoadTextureFile(slot, smooth, folder, name, state, shrink)) return;
    // A bitmap with a side under 4, which the upload does not take: drawn as the stand-in, like a
    // missing file.
    LoadStandIn(slot, name, state, smooth);
    SYS_Warning(SideUnderFourWarning("Filehandling.LoadTexture", in(folder.c_str())));
    return;
  }
  // The state comes from a mesh file. Stopping the program over it would end the author's session
  // for one damaged mesh; the stand-in's upload warns about the state and draws it as state 0, as it
  // does for a texture that is found.
  LoadStandIn(slot, name, state, smooth);
  const char* const first = slot <= kUITextureSlots ? kUIFolder : kGfxHiFolder;
  SYS_Warning("Filehandling.LoadTexture: - " +
              xNotFoundText({in(first), in(kGfxFolder), in(kBuildingsFolder)}, name + " not found!"));
}

std::string SideUnderFourWarning(const std::string& where, const std::string& path) {
  return where + ": " + path + " has a side under 4 pixels, " + kNoTextureName + " is drawn instead";
}

namespace texturefiles_test {
void SetSlotFiller(SlotFiller filler) { g_fillSlot = filler ? filler : LoadTextureIntoSlot; }
}  // namespace texturefiles_test

bool LoadTextureFile(uint16_t slot, bool smooth, const std::string& folder, const std::string& fileName,
                     uint8_t state, uint8_t shrink) {
  if (slot > kTextureSlots) return true;
  const std::string file = xRecordFileName(folder, fileName);
  if (fileName.find(".BMP") != std::string::npos) {
    if (!Gra_LoadTexture(slot, folder, file, state, smooth, shrink)) return false;
    TextureTable[slot].FrameCount = 0;
    TextureTable[slot].FirstFrame = 0;
    TextureTable[slot].Name = fileName;
    return true;
  }
  // A frame list. The slot carries its name before the frames load, so a list that names
  // itself finds this slot instead of loading again. Its frames are looked for in the same few
  // folders: those are listed once for the whole list.
  const platform::LookupScope lookups;
  TextureTable[slot].Name = fileName;
  TextureTable[slot].State = state;
  const std::string path = folder + file;
  std::vector<uint16_t> frames;
  TRepositoryFile f;
  xAssign(f, path);
  xReset(f, 1);
  while (!xEof(f)) {
    const int32_t before = xFilePos(f);
    std::string line;
    xReadLn(f, line, 255);
    if (xFilePos(f) == before) break;  // nothing more can be read
    if (line.empty() || line[0] == ';') continue;
    // An entry counts its frames in a byte: with a 256th frame the plain rule would wrap the
    // count. Nor may a list, the author's content, end the program: it keeps the frames that fit.
    if (frames.size() == kMaxListFrames) {
      SYS_Warning("Filehandling.LoadTexture: " + path + " names more than " + std::to_string(kMaxListFrames) +
                  " frames, the rest is left out");
      break;
    }
    frames.push_back(LoadTexture(line, state, 0, true));
  }
  xClose(f);
  TTextureEntry& e = TextureTable[slot];
  e.FrameCount = 0;
  e.FirstFrame = 0;
  e.GLName = 0;
  // The plain first frame, TextureFrameCount + 1, is the first frame of the next list (or of none
  // yet): the entry would draw another list's picture. A list without frames is not animated.
  if (frames.empty()) {
    SYS_Warning("Filehandling.LoadTexture: " + path + " names no frames");
    return true;
  }
  // The frames of one list stand one after another, also when a frame was a list itself, in one
  // table for the whole run. The plain rule would write past its kTextureFrameSlots entries (a few
  // vehicles of long lists get there); as content must not end the program either, a list keeps
  // the frames that still fit, and one that finds no room left is not animated: it shows its first
  // frame, or the stand-in.
  const size_t room = kTextureFrameSlots - std::min<size_t>(TextureFrameCount, kTextureFrameSlots);
  if (room == 0) {
    SYS_Warning("Filehandling.LoadTexture: " + path + ": all " + std::to_string(kTextureFrameSlots) +
                " texture frames are taken, the list is not animated");
    const TTextureEntry& first = TextureTable[frames.front()];
    if (first.FirstFrame == 0 && first.GLName != 0) {
      e.GLName = first.GLName;
      e.Width = first.Width;
      e.Height = first.Height;
    } else {
      LoadStandIn(slot, fileName, state, smooth);
    }
    return true;
  }
  if (frames.size() > room) {
    SYS_Warning("Filehandling.LoadTexture: " + path + ": more than " + std::to_string(kTextureFrameSlots) +
                " texture frames, only " + std::to_string(room) + " of its " + std::to_string(frames.size()) +
                " are animated");
    frames.resize(room);
  }
  for (uint16_t frame : frames) TextureFrames[++TextureFrameCount] = frame;
  e.FrameCount = static_cast<uint8_t>(frames.size());
  e.FirstFrame = static_cast<uint16_t>(TextureFrameCount - frames.size() + 1);
  return true;
}
