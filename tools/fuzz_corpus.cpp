#include "tools/fuzz_corpus.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "economy/step/commandpayloads.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/buildingfile.h"
#include "engine/files/ini.h"
#include "engine/files/languages.h"
#include "engine/files/rle.h"
#include "engine/files/vehiclefile.h"
#include "engine/mesh/mesh.h"
#include "engine/render/fonts.h"
#include "engine/sound/samples.h"
#include "fuzz/language_bound.h"
#include "platform/platform.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/scriptfile.h"
#include "script/scripts.h"
#include "script/sdatabase.h"
#include "script/sourcecompiler.h"
#include "tools/sample_building.h"
#include "tools/sample_gfx.h"
#include "tools/sample_vehicle.h"

namespace fuzz_corpus {

namespace {

namespace fs = std::filesystem;

// A small animation for the script seeds, in the names the fuzz targets' host registry knows.
const std::vector<std::string> kSampleScript = {
    "definevar frame;",
    "defineproc showmess;",
    "",
    "Begin",
    "  frame := frame + 1;",
    "  if frame > 10 then frame := 0;",
    "  showmess('Sample bus');",
    "End;",
};

int32_t g_frame = 0;
void TakeText() { PopString(); }

class Corpus {
 public:
  Corpus(const fs::path& sample, const fs::path& corpus, std::string& error)
      : sample_(sample), corpus_(corpus), error_(error) {}

  bool ok() const { return ok_; }

  // The bytes of a sample file (path relative to the sample root, with '/').
  std::string Sample(const std::string& path) {
    std::string bytes;
    if (!sample_gfx::ReadSampleFile((sample_ / path).string(), bytes))
      return Failed("cannot read the sample file " + (sample_ / path).string());
    return bytes;
  }

  // Starts a target's folder afresh.
  void Target(const std::string& target) {
    std::error_code ec;
    platform::RemoveFolderTree((corpus_ / target).string(), ec);
    fs::create_directories(corpus_ / target, ec);
    if (ec) Failed("cannot make the corpus folder " + (corpus_ / target).string());
  }

  void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    if (!ok_) return;
    const fs::path path = corpus_ / target / name;
    std::string why;
    if (!sample_gfx::WriteSampleFile(path.string(), bytes, why)) Failed("cannot write the seed: " + why);
  }

  fs::path Path(const std::string& target, const std::string& name) const { return corpus_ / target / name; }

  std::string Failed(const std::string& why) {
    if (ok_) error_ = why;
    ok_ = false;
    return std::string();
  }

 private:
  fs::path sample_, corpus_;
  std::string& error_;
  bool ok_ = true;
};

void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bitmap whose file header's reserved bytes choose the state, shrink and flags of the bitmap
// target.
std::string WithLoadChoice(std::string bmp, uint8_t state, uint8_t shrink, uint8_t flags) {
  if (bmp.size() >= 9) {
    bmp[6] = static_cast<char>(state);
    bmp[7] = static_cast<char>(shrink);
    bmp[8] = static_cast<char>(flags);
  }
  return bmp;
}

// An input of the archive-entry target: the layout bytes, the operations, the entry.
std::string ArchiveInput(uint8_t lead, uint8_t claim, const std::vector<std::pair<uint8_t, uint32_t>>& ops,
                         const std::string& entry) {
  std::string s;
  s += static_cast<char>(lead);
  s += static_cast<char>(claim);
  s += static_cast<char>(ops.size());
  for (const auto& [kind, arg] : ops) {
    s += static_cast<char>(kind);
    PutU32(s, arg);
  }
  return s + entry;
}

// The first bytes of a wave file's sound, in a file of its own.
std::string ShortWave(const std::string& wave, size_t bytes, std::string& why) {
  TWaveInfo info{};
  if (!ReadWaveHeader(reinterpret_cast<const uint8_t*>(wave.data()), wave.size(), info, why)) return std::string();
  const size_t n = std::min<size_t>(bytes + kDroppedWaveTail, info.DataLength);
  return MakeWaveFile(info.Channels, info.SampleRate, info.Bits, wave.substr(info.DataOffset, n));
}

// An input of the command-queue target: three players (the first local), five building types,
// the game time to start at, then operations: 0 a post (player, command, payload length and
// bytes), 1 the next tick, 2 a new game time.
std::string CommandQueueInput(uint32_t gameTime, const std::string& ops) {
  std::string s("\x03\x01\x05", 3);
  PutU32(s, gameTime);
  return s + ops;
}
std::string CommandPost(uint8_t player, uint16_t command, const std::string& payload) {
  std::string s(1, '\0');
  s += static_cast<char>(player);
  s += static_cast<char>(command & 0xFF);
  s += static_cast<char>(command >> 8);
  s += static_cast<char>(payload.size());
  return s + payload;
}
// Every command number 0..24 with a payload whose first byte is 1 (a rail curve, building type 1,
// map column 1, way 1) and the rest zero, each followed by a tick.
std::string EveryCommand() {
  const std::string payload = std::string(1, '\1') + std::string(51, '\0');
  std::string ops;
  for (uint16_t command = 0; command <= 24; ++command)
    ops += CommandPost(static_cast<uint8_t>(1 + command % 3), command, payload) + "\x01";
  return ops;
}

std::string CommandPost(uint8_t player, uint16_t command, const TCommandPayload& payload, size_t bytes) {
  return CommandPost(player, command, std::string(payload.begin(), payload.begin() + static_cast<long>(bytes)));
}
// A rail line built, finished and worked on by player 1 (player 2 tries the same): curves from
// (2000, 2000) east in three steps of 600, plans finished, a signal pair at the second connect,
// a router beside the line, a station track, a road crossing, the way under a ray rebuilt, a way
// made a stop, removals of ways and buildings, a harbour with a landing and a coast building at the
// fuzz world's strip of water (world x 6000..7999), each group followed by a tick.
std::string BuiltLine() {
  constexpr char kTick = '\x01', kFinishPlans = '\x04';
  const TVector a{2000, 0, 2000}, b{2600, 0, 2000}, c{3200, 0, 2000}, d{3800, 0, 2000};
  std::string ops;
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, d}})
    ops += CommandPost(1, 3, PackCommandArgs(TCurveWayArgs{1, 0, 0, from, to}), 28);
  ops += CommandPost(2, 3, PackCommandArgs(TCurveWayArgs{1, 0, 0, a, d}), 28);
  ops += std::string(1, kTick) + kFinishPlans;
  ops += CommandPost(1, 10, PackCommandArgs(TSignalArgs{b}), 12);
  ops += CommandPost(1, 10, PackCommandArgs(TSignalArgs{c}), 12);
  ops += CommandPost(1, 4, PackCommandArgs(TThreePointArgs{0, d, {4400, 0, 2000}, {4900, 0, 2300}}), 40);
  ops += CommandPost(1, 12, PackCommandArgs(TStationTrackArgs{{2000, 0, 3000}, {2600, 0, 3000}, 0}), 28);
  ops += CommandPost(1, 5,
                     PackCommandArgs(TXCrossingArgs{0, {5000, 0, 5000}, {5400, 0, 5000}, {5200, 0, 5200},
                                                    {5200, 0, 4800}}),
                     52);
  ops += std::string(1, kTick) + kFinishPlans;
  ops += CommandPost(1, 15, PackCommandArgs(TRebuildWayArgs{0, {4400, 400, 1700}, {0, -400, 300}}), 28);
  ops += CommandPost(1, 14, PackCommandArgs(TRayArgs{{2300, 400, 2700}, {0, -400, 300}}), 24);
  ops += CommandPost(1, 13, PackCommandArgs(TRayArgs{{2300, 400, 2700}, {0, -400, 300}}), 24);
  ops += CommandPost(1, 22, PackCommandArgs(TSignalArgs{b}), 12);
  ops += CommandPost(1, 20, PackCommandArgs(TRemoveArgs{2, 1}), 5);
  ops += CommandPost(1, 21, PackCommandArgs(TRemoveArgs{1, 0}), 5);
  ops += CommandPost(1, 23, PackCommandArgs(TConvertArgs{5, 0}), 8);
  ops += CommandPost(1, 18, PackCommandArgs(TTwoPointArgs{{6050, 0, 6000}, {6050, 0, 6300}}), 24);
  ops += CommandPost(1, 17, PackCommandArgs(TTwoPointArgs{{7900, 0, 7000}, {8300, 0, 7000}}), 24);
  ops += CommandPost(1, 19, PackCommandArgs(TShipLandingArgs{{5950, 400, 5850}, {0, -400, 300}, {6200, 0, 6150}}), 36);
  ops += std::string(1, kTick) + kFinishPlans;
  ops += CommandPost(1, 20, PackCommandArgs(TRemoveArgs{1, 0}), 5) + kTick;
  return ops;
}

std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// An ini file of the sample bus's values, in sections, with lines the reader drops at load.
std::string VehicleIni(const TVehicleInfo& v) {
  std::ostringstream s;
  s << "; the sample bus\r\n[Vehicle]\r\nName=" << v.Names[1].Name.str() << "\r\nName_de=" << v.Names[0].Name.str()
    << "\r\nStartYear=" << v.StartYear << "\r\nLastYear=" << v.LastYear << "\r\nPower=" << v.Horsepower
    << "\r\nWeight=" << v.Weight << "\r\nPrice=$" << std::hex << v.Price << std::dec << "\r\nCaption=Sample\r\n"
    << "\r\n[Meshes]\r\n";
  for (int i = 0; i < 5; ++i) s << "Mesh" << i + 1 << "=" << v.Meshes[i].FileName.str() << "\r\n";
  s << "Class=Image\r\nClass=Button\r\n[Sounds]\r\n";
  for (int i = 0; i < 6; ++i) s << "Sound" << i + 1 << " = " << v.Sounds[i].str() << "\r\n";
  return s.str();
}


// Seeds at the size bounds of the readers, so that fuzzing starts from inputs at them and one
// past them (each target's options file lets inputs grow past its largest bound).

// A text of n distinct keys of three characters (digits and upper-case letters: keys are compared
// in upper case, so a lower-case letter would repeat a key), every text empty: 7 bytes a key, and
// up to 36^3 = 46,656 keys.
std::string ManyLanguageKeys(int n) {
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s;
  s.reserve(static_cast<size_t>(n) * 7);
  for (int i = 0; i < n; ++i) {
    s += digits[i % 36];
    s += digits[i / 36 % 36];
    s += digits[i / 1296 % 36];
    s += "\n@@\n";
  }
  return s + "^^\n";
}

// An ini file of a section and n keys.
std::string ManyIniLines(int n) {
  std::string s = "[Fuzz]\r\n";
  for (int i = 0; i < n; ++i) s += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  return s;
}

// A mesh file of version 2.0 without textures and polygons, with n vertices.
std::string MeshOfVertices(int n) {
  const std::string magic = "QZ 3D Mesh 2.0";
  std::string s(1, static_cast<char>(magic.size()));
  s += magic + std::string(20 - magic.size(), '\0');
  s += '\0';  // no textures
  s += static_cast<char>(n & 0xFF);
  s += static_cast<char>(n >> 8);
  s += '\0';  // no polygons
  return s + std::string(static_cast<size_t>(n) * 36, '\0');
}

// A mesh of the building program's older layout: n vertices, no quads, triangles or textures.
std::string OldMeshOfVertices(int n) {
  std::string s;
  s += static_cast<char>(n & 0xFF);
  s += static_cast<char>(n >> 8);
  return s + std::string(static_cast<size_t>(n) * 12, '\0') + std::string(3, '\0');
}

// A name head and stream, the stream padded with zeros to `size` bytes.
std::string PaddedInfoFile(const std::string& file, size_t size) {
  std::string s = file;
  s.resize(static_cast<size_t>(kInfoHeadSize) + size, '\0');
  return s;
}

// The bytes of a frame-list target of the building program: the choice byte, then the file.
std::string BuildingFrameInput(uint8_t choice, const std::string& file) { return std::string(1, static_cast<char>(choice)) + file; }

void BoundSeeds(Corpus& c, const std::string& frames, const std::string& font, const std::string& bus,
                const std::string& house, const std::string& image) {
  // Bitmap sides at the readers' 2048 and past it, both genuine files of 24,630 bytes.
  const auto grey = [](int, int) { return sample_gfx::Rgb{128, 128, 128}; };
  for (const char* target : {"bmp", "brumin_bmp"}) {
    c.Seed(target, "side-2048.bmp", sample_gfx::MakeBmp(2048, 4, grey));
    c.Seed(target, "side-4096.bmp", sample_gfx::MakeBmp(4096, 2, grey));
  }
  // Frame lists: lines past 255 characters; the building program's 200 frames and one more, a
  // list that meets a full table, and ".ANI" files that redirect once and into a loop.
  const std::string longLines = ";" + std::string(300, 'c') + "\r\n" + std::string(300, 'n') + ".bmp\r\n";
  c.Seed("frame_list", "long-lines.lst", longLines + frames);
  c.Seed("brumin_frame_list", "blink.lst", BuildingFrameInput(0, frames));
  c.Seed("brumin_frame_list", "long-lines.lst", BuildingFrameInput(1, longLines + frames));
  std::string frames201;
  for (int i = 0; i < 200; ++i) frames201 += i % 2 ? "blink2.bmp\r\n" : "blink1.bmp\r\n";
  c.Seed("brumin_frame_list", "frames-201.lst", BuildingFrameInput(0, frames201 + "lamp1.bmp\r\n"));
  c.Seed("brumin_frame_list", "full-table.lst", BuildingFrameInput(99 << 1, "lamp1.bmp\r\nlamp2.bmp\r\nblink1.bmp\r\n"));
  c.Seed("brumin_frame_list", "flag.ani", BuildingFrameInput(1, "QZ ANI\r\n1\r\nflag.ani\r\n"));
  c.Seed("brumin_frame_list", "loop.ani", BuildingFrameInput(0, "QZ ANI\r\n1\r\nLOOP.ANI\r\n"));
  // Frame lists whose frames come from disk, a few to an input: the sample list, a long line, the
  // folders' bitmaps with and without the texture detail's shrink ('e' asks for detail 1, 'h' for
  // 2), nested lists and names found nowhere.
  c.Seed("frame_list_files", "blink.lst", frames);
  c.Seed("frame_list_files", "long-lines.lst", longLines + frames);
  c.Seed("frame_list_files", "folders-1.lst", "e.bmp\r\nsmall.bmp\r\nsign.lst\r\nhi.bmp\r\n");
  c.Seed("frame_list_files", "folders-2.lst", "house.bmp\r\nhi.bmp\r\nlamp.lst\r\nFUZZ.LST\r\n");
  // The targets' own cut: six lines, of which three are read, and 1,100 bytes without a line end.
  const std::string sixLines = "blink1.bmp\r\nhi.bmp\r\nblink2.bmp\r\nhouse.bmp\r\nsign.lst\r\nlamp.lst\r\n";
  const std::string noLineEnd(1100, 'n');
  c.Seed("frame_list_files", "six-lines.lst", sixLines);
  c.Seed("frame_list_files", "no-line-end.lst", noLineEnd);
  c.Seed("brumin_frame_list_files", "six-lines.lst", BuildingFrameInput(0, sixLines));
  c.Seed("brumin_frame_list_files", "no-line-end.lst", BuildingFrameInput(1, noLineEnd));
  c.Seed("brumin_frame_list_files", "blink.lst", BuildingFrameInput(0, frames));
  c.Seed("brumin_frame_list_files", "long-lines.lst", BuildingFrameInput(1, longLines + frames));
  c.Seed("brumin_frame_list_files", "missing.lst",
         BuildingFrameInput(3 << 1, "lamp1.bmp\r\nnone.bmp\r\nhi.bmp\r\nnone.bmp\r\n"));
  c.Seed("brumin_frame_list_files", "flag.ani", BuildingFrameInput(1, "QZ ANI\r\n1\r\nflag.ani\r\n"));
  c.Seed("brumin_frame_list_files", "loop.ani", BuildingFrameInput(0, "QZ ANI\r\n1\r\nLOOP.ANI\r\n"));
  // ".ANI" files with their textures from disk, each in two versions, the second written over the
  // first between two rounds of requests: a redirection to another one, to a bitmap, to one found
  // nowhere, into a loop, a third line past 255 characters, and a file without a line end past
  // both versions' cut of 512 bytes.
  const std::string toFlag = "QZ ANI\r\n1\r\nflag.ani\r\n";
  c.Seed("brumin_frame_list_ani", "flag-then-lamp.ani", BuildingFrameInput(1, toFlag + "QZ ANI\r\n1\r\nlamp1.bmp\r\n"));
  c.Seed("brumin_frame_list_ani", "hi-then-none.ani", BuildingFrameInput(3 << 1, "x\r\ny\r\nhi.bmp\r\nx\ny\nnone.bmp\n"));
  c.Seed("brumin_frame_list_ani", "loop-then-self.ani",
         BuildingFrameInput(0, "QZ ANI\r\n1\r\nLOOP.ANI\r\nQZ ANI\r1\rFUZZ.ANI\r"));
  c.Seed("brumin_frame_list_ani", "long-line.ani", BuildingFrameInput(0, "a\r\nb\r\n" + std::string(300, 'n') + ".bmp\r\n" + toFlag));
  c.Seed("brumin_frame_list_ani", "no-line-end.ani", BuildingFrameInput(1, noLineEnd));
  // Language texts: keys up to the bound target's bound, and one more.
  c.Seed("language_bound", "keys-at-bound.lgd", ManyLanguageKeys(kFuzzLanguageTexts - 2));
  c.Seed("language_bound", "keys-past-bound.lgd", ManyLanguageKeys(kFuzzLanguageTexts + 1));
  for (const char* target : {"language", "brumin_language"}) c.Seed(target, "keys-1000.lgd", ManyLanguageKeys(1000));
  // The ini reader's bound of kept lines, just within and past it.
  for (const char* target : {"ini", "news_file"}) {
    c.Seed(target, "lines-within.ini", ManyIniLines(kIniMaxLines - 2));
    c.Seed(target, "lines-past.ini", ManyIniLines(kIniMaxLines + 1));
  }
  // A font file of its size and one byte more and less.
  c.Seed("font", "times-long.fnt", font + std::string(1, '\0'));
  c.Seed("font", "times-short.fnt", font.substr(0, static_cast<size_t>(kFontFileSize) - 1));
  // Meshes of the most vertices and one more, in both layouts.
  c.Seed("mesh", "vertices-600.msh2", MeshOfVertices(kMeshMaxVertices));
  c.Seed("mesh", "vertices-601.msh2", MeshOfVertices(kMeshMaxVertices + 1));
  c.Seed("brumin_mesh_layout", "vertices-5000.msh", OldMeshOfVertices(5000));
  c.Seed("brumin_mesh_layout", "vertices-5001.msh", OldMeshOfVertices(5001));
  // The building program's *.msh2 files read what they do not hold as zero: their heads alone
  // reach its bound of 5,000 vertices and pass it.
  const size_t meshHead = 1 + 20 + 1 + 2 + 1;
  c.Seed("brumin_mesh", "vertices-5000-head.msh2", MeshOfVertices(5000).substr(0, meshHead));
  c.Seed("brumin_mesh", "vertices-5001-head.msh2", MeshOfVertices(5001).substr(0, meshHead));
  // Document files whose streams reach the stream limit, and pass it by a byte.
  const size_t vehicleLimit = static_cast<size_t>(kVehicleStreamLimit);
  const size_t buildingLimit = static_cast<size_t>(kBuildingFileFormat.StreamLimit());
  c.Seed("vehicle_file", "stream-at-limit.vif", PaddedInfoFile(bus, vehicleLimit));
  c.Seed("vehicle_file", "stream-past-limit.vif", PaddedInfoFile(bus, vehicleLimit + 1));
  c.Seed("building_file", "stream-at-limit.bif", PaddedInfoFile(house, buildingLimit));
  c.Seed("building_file", "stream-past-limit.bif", PaddedInfoFile(house, buildingLimit + 1));
  // The codec's largest output bound, with a stream longer than it.
  std::string literal;
  while (literal.size() < 70000) literal += bus.substr(static_cast<size_t>(kVehicleHeadSize));
  c.Seed("rle_decompress", "bound-65535", std::string("\xFF\xFF", 2) + literal.substr(0, 70000));
  // Script files whose code is the largest image and one byte more. (The script differential test
  // records a case for every seed of the image, assembler and source targets, so their bound
  // seeds live here, where the file's image runs too.)
  for (size_t n : {static_cast<size_t>(kScriptCodeBufferSize), static_cast<size_t>(kScriptCodeBufferSize) + 1}) {
    std::vector<uint8_t> code(image.begin(), image.end());
    code.resize(n, 0);
    const std::vector<uint8_t> mas = EncodeScriptFile("Begin\r\nEnd;\r\n", code);
    c.Seed("script_file", "code-" + std::to_string(n) + ".mas", std::string(mas.begin(), mas.end()));
  }
  // An archive entry of lines longer than a read line, read line by line.
  c.Seed("archive_entry", "long-lines",
         ArchiveInput(3, 0x11, {{4, 255}, {4, 255}, {4, 255}, {4, 255}}, std::string(600, 'x') + "\r\n" + frames));
  // A wave file of some seconds of sound.
  c.Seed("wave", "long8.wav", MakeWaveFile(1, 22050, 8, std::string(60000, '\x80')));
}

}  // namespace

bool WriteFuzzCorpus(const std::string& sampleRoot, const std::string& corpusRoot, std::string& error) {
  Corpus c(sampleRoot, corpusRoot, error);
  for (const char* target : {"archive_entry", "bmp", "brumin_bmp", "brumin_mesh", "brumin_mesh_layout", "font",
                             "frame_list", "ini", "language", "mesh", "rle_decompress", "rle_roundtrip",
                             "rle_roundtrip_large", "rle_roundtrip_huge", "script_assembler", "script_file",
                             "script_image", "script_source", "vehicle_file", "building_file", "wave", "news_file",
                             "command_queue", "brumin_frame_list", "language_bound", "brumin_language",
                             "frame_list_files", "brumin_frame_list_files", "brumin_frame_list_ani"})
    c.Target(target);

  const std::string english = c.Sample("ui/English.lgd");
  const std::string german = c.Sample("ui/Deutsch.lgd");
  const std::string frames = c.Sample("gfx/blink.lst");
  const std::string blink = c.Sample("gfx/blink1.bmp");
  const std::string smoke = c.Sample("gfx/smokesource.bmp");
  const std::string noTexture = c.Sample("gfx/NOTEXTURE.BMP");
  const std::string font = c.Sample("ui/times.fnt");
  const std::string bus = c.Sample("vehicles/samplebus.vif");
  const std::string bogie = c.Sample("vehicles/samplebogie.msh2");
  if (!c.ok()) return false;

  for (const char* target : {"language", "brumin_language"}) {
    c.Seed(target, "English.lgd", english);
    c.Seed(target, "Deutsch.lgd", german);
  }
  const std::string news = c.Sample("newspaper/news.ini");
  c.Seed("news_file", "news.ini", news);
  c.Seed("news_file", "news-cut.ini", news.substr(0, news.size() / 2));
  c.Seed("frame_list", "blink.lst", frames);
  // The list's frames over and over: 254 frames, within what a list may hold, and 256, past it.
  std::string frameLines;
  std::istringstream lines(frames);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != ';') frameLines += line + "\n";
  std::string many = frames;
  for (int i = 2; i < 254; i += 2) many += frameLines;
  c.Seed("frame_list", "blink-254.lst", many);
  c.Seed("frame_list", "blink-256.lst", many + frameLines);
  c.Seed("font", "times.fnt", font);
  for (const char* mesh : {"NoMesh.msh2", "samplebus.msh2", "samplebogie.msh2", "cube.msh2"})
    c.Seed("mesh", mesh, c.Sample(std::string("vehicles/") + mesh));

  // Bitmaps as they are, and with the other states, shrink factors and GL answers.
  c.Seed("bmp", "blink1.bmp", blink);
  c.Seed("bmp", "blink1-keyed.bmp", WithLoadChoice(blink, 1, 1, 1));
  c.Seed("bmp", "smokesource-alpha.bmp", WithLoadChoice(smoke, 2, 0, 0));
  c.Seed("bmp", "smokesource-packed.bmp", WithLoadChoice(smoke, 3, 2, 1));
  c.Seed("bmp", "notexture-refused.bmp", WithLoadChoice(noTexture, 0, 1, 2));

  // The building program's meshes in both layouts, and a shed cut short; its bitmaps as they are,
  // and the fence claiming twice its height.
  for (const char* mesh : {"samplehouse.msh2", "NoMesh.msh2"})
    c.Seed("brumin_mesh", mesh, c.Sample(std::string("buildings/") + mesh));
  const std::string shed = c.Sample("buildings/oldshed.msh");
  c.Seed("brumin_mesh_layout", "oldshed.msh", shed);
  c.Seed("brumin_mesh_layout", "oldshed-cut.msh", shed.substr(0, shed.size() / 2));
  for (const char* bmp : {"hfence.bmp", "spherem.bmp", "flag1.bmp"})
    c.Seed("brumin_bmp", bmp, c.Sample(std::string("gfx/") + bmp));
  std::string tall = c.Sample("gfx/hfence.bmp");
  if (tall.size() > 22) tall[22] = static_cast<char>(2 * static_cast<uint8_t>(tall[22]));
  c.Seed("brumin_bmp", "hfence-tall.bmp", tall);

  // The ini reader: the sample bus's values as an ini file, and a language file's lines.
  c.Seed("ini", "samplebus.ini", VehicleIni(sample_vehicle::SampleBus()));
  c.Seed("ini", "English.lgd", english);

  // Archive entries: text and binary entries read by lines, blocks and seeks in several sizes.
  c.Seed("archive_entry", "blink.lst", ArchiveInput(17, 0x23, {{4, 255}, {5, 0}, {4, 40}, {7, 0}}, frames));
  c.Seed("archive_entry", "English.lgd",
         ArchiveInput(0, 0x40, {{0, 9}, {4, 255}, {3, 3}, {1, 5}, {6, 1}, {4, 10}, {0, 0xFFFFFFF0u}, {4, 255}},
                      english));
  c.Seed("archive_entry", "samplebogie.msh2",
         ArchiveInput(200, 0xF7, {{1, 21}, {3, 36}, {1, 4}, {3, 0xFE}, {2, 3}, {0, 63}, {1, 1}, {7, 0}}, bogie));

  // Command messages: every number once, posts across the clock's restart and after it was set
  // back, and one post more than the queue holds.
  c.Seed("command_queue", "every-command", CommandQueueInput(1000, EveryCommand()));
  const std::string removal = CommandPost(2, 20, std::string("\x07\0\0\0\x01", 5));
  c.Seed("command_queue", "restart", CommandQueueInput(kGameTimeLast, removal + "\x01" + removal + "\x02" +
                                                                      std::string("\xF4\x01\0\0", 4) + "\x01"));
  std::string overflow;
  for (int i = 0; i < 51; ++i) overflow += removal;
  c.Seed("command_queue", "overflow", CommandQueueInput(7, overflow + "\x03\x01"));
  c.Seed("command_queue", "built-line", CommandQueueInput(1000, BuiltLine()));

  // The vehicle file as written, and the same bus naming its script file.
  c.Seed("vehicle_file", "samplebus.vif", bus);
  TVehicleInfo scripted = sample_vehicle::SampleBus();
  scripted.ScriptFile = "samplebus.mas";
  std::string why;
  if (!SaveVehicleFile(c.Path("vehicle_file", "samplebus-scripted.vif").string(), scripted.Names[1].Name, scripted,
                       &why))
    c.Failed(why);

  // The building file as written (naming its script file), a newer one and one without script.
  c.Seed("building_file", "samplehouse.bif", c.Sample("buildings/samplehouse.bif"));
  for (const bool newer : {true, false}) {
    TBuildingInfo house = sample_building::SampleHouseInfo();
    if (newer) house.Version = kBuildingInfoVersion + 1;
    else house.ScriptFile = "";
    if (!SaveBuildingFile(c.Path("building_file", newer ? "samplehouse-newer.bif" : "samplehouse-plain.bif").string(),
                          house.Names[0].Name, house, why))
      c.Failed(why);
  }

  // The codec: the bus's record stream with its record's bound and a smaller one; the record
  // itself, the font's glyph table and a recipe of runs and copies to pack.
  if (bus.size() < static_cast<size_t>(kVehicleHeadSize)) {
    c.Failed("the sample vehicle file is too short");
    return false;
  }
  const std::string stream = bus.substr(kVehicleHeadSize);
  std::string record(static_cast<size_t>(kVehicleInfoSize), '\0');
  rledecompress(reinterpret_cast<const uint8_t*>(stream.data()), static_cast<int32_t>(stream.size()),
                reinterpret_cast<uint8_t*>(record.data()), kVehicleInfoSize);
  c.Seed("rle_decompress", "samplebus-record", std::string("\x38\x1E", 2) + stream);
  c.Seed("rle_decompress", "samplebus-cut", std::string("\x64\x00", 2) + stream);
  const std::string recipe("\x01\x7F\x41\xFF\x00\x20\x10\x81\x03\x1F\x00\x42\x07\x83\xFF\x1F\x05\x00\x00", 19);
  // The short blocks' target cuts blocks at 2,048 bytes: the record's and the glyph table's first
  // 2,048 bytes, and an input past the cut.
  constexpr size_t kShortBlock = 2048;
  c.Seed("rle_roundtrip", "samplebus-head", std::string(1, '\0') + record.substr(0, kShortBlock));
  c.Seed("rle_roundtrip", "samplebus-past", std::string(1, '\0') + record.substr(0, kShortBlock + 200));
  c.Seed("rle_roundtrip", "times-glyphs-head", std::string(1, '\0') + font.substr(0, kShortBlock));
  c.Seed("rle_roundtrip", "recipe", recipe);
  // Blocks past 2 KB up to 16 KB: both records whole, the building's at its size and a byte past it,
  // the glyph table, the recipe (cut at 16 KB) and the building's record repeated to 16 KB, where
  // the packer makes its longer chains before it starts, a byte short of it and a byte past it.
  c.Seed("rle_roundtrip_large", "samplebus-record", std::string(1, '\0') + record);
  c.Seed("rle_roundtrip_large", "times-glyphs", std::string(1, '\0') + font);
  const TBuildingInfoBytes houseRecord = BuildingInfoToBytes(sample_building::SampleHouseInfo());
  const std::string houseBytes(houseRecord.begin(), houseRecord.end());
  c.Seed("rle_roundtrip_large", "samplehouse-record", std::string(1, '\0') + houseBytes);
  c.Seed("rle_roundtrip_large", "samplehouse-past", std::string(1, '\0') + houseBytes + std::string(1, '\x7F'));
  c.Seed("rle_roundtrip_large", "recipe", recipe);
  constexpr size_t kLargeBlock = 16384;
  const std::string houses = std::string(1, '\0') + houseBytes + houseBytes;
  c.Seed("rle_roundtrip_large", "samplehouses-short", houses.substr(0, kLargeBlock));
  c.Seed("rle_roundtrip_large", "samplehouses-bound", houses.substr(0, kLargeBlock + 1));
  c.Seed("rle_roundtrip_large", "samplehouses-past", houses.substr(0, kLargeBlock + 2));
  // Longer blocks: the recipe, the building's record twice over, a run longer than a run may count
  // (three runs of 32,768 equal bytes) and runs past the 256 KB cut (nine of them).
  c.Seed("rle_roundtrip_huge", "recipe", recipe);
  c.Seed("rle_roundtrip_huge", "samplehouses", houses);
  c.Seed("rle_roundtrip_huge", "long-run", std::string("\x01\x7F\x41\xFF\x7F\x41\xFF\x7F\x41\xFF\x00\x42\x00", 13));
  std::string pastCut(1, '\x01');
  for (int i = 0; i < 9; ++i) pastCut += std::string("\x7F") + static_cast<char>('A' + i) + "\xFF";
  c.Seed("rle_roundtrip_huge", "runs-past-cut", pastCut);

  // Scripts: the sample source, its assembler text, its image and the script file of both.
  InitScriptUnits();
  AddExtVar("frame", 0, &g_frame);
  AddExtProc("showmess", TakeText, "", 1, 0);
  std::vector<std::string> assembler;
  CompileSource(kSampleScript, assembler);
  if (ScriptErrorFlag) {
    c.Failed("the sample script does not compile");
    return false;
  }
  TScriptStream code;
  AssembleScript(assembler, code);
  if (ScriptErrorFlag) {
    c.Failed("the sample script does not assemble");
    return false;
  }
  const std::string image(code.Bytes.begin(), code.Bytes.end());
  c.Seed("script_source", "samplebus.txt", Joined(kSampleScript, "\n"));
  c.Seed("script_assembler", "samplebus.asm", Joined(assembler, "\n"));
  c.Seed("script_image", "samplebus.img", image);
  const std::vector<uint8_t> mas = EncodeScriptFile(ScriptSourceText(kSampleScript), code.Bytes);
  c.Seed("script_file", "samplebus.mas", std::string(mas.begin(), mas.end()));
  const std::vector<uint8_t> sourceOnly = EncodeScriptFile(ScriptSourceText(kSampleScript), {});
  c.Seed("script_file", "source-only.mas", std::string(sourceOnly.begin(), sourceOnly.end()));

  // Wave files: the first sound bytes of the 8-bit and the 16-bit sample.
  for (const char* wave : {"horn8.wav", "bell16.wav"}) {
    const std::string bytes = ShortWave(c.Sample(std::string("sfx/") + wave), 256, why);
    if (bytes.empty()) {
    c.Failed(std::string("cannot read the sample ") + wave + ": " + why);
    return false;
  }
    c.Seed("wave", wave, bytes);
  }
  BoundSeeds(c, frames, font, bus, c.Sample("buildings/samplehouse.bif"), image);
  return c.ok();
}

}  // namespace fuzz_corpus
