/*
 * Tests the vehicle record's fixed-size file image and the vehicle file built from it. A table of
 * every field's offset and size drives a sentinel record whose bytes differ per field, so the
 * tests can check placement, gaps and round trips through VehicleInfoToBytes and
 * VehicleInfoFromBytes. A fixture then builds files as a 41-byte name head followed by an RLE
 * stream. Its tests check that saving writes exactly that and that loading refuses damaged or
 * oversized streams without touching the caller's record or head. They also check that saving
 * replaces the target only after a whole temporary file is written.
 */
#include "engine/files/vehiclefile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/files/rle.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_files_vehiclefile_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Sets a field from its little-endian file image.
void Assign(uint8_t& f, const uint8_t* p) { f = p[0]; }
// p[1] is promoted to int before the shift, so the 16-bit result fits before the cast back.
void Assign(uint16_t& f, const uint8_t* p) { f = static_cast<uint16_t>(p[0] | p[1] << 8); }
// p[3] is widened to uint32_t before the 24-bit shift; shifting a promoted int with a byte of 0x80
// or more by 24 would overflow the signed int.
void Assign(uint32_t& f, const uint8_t* p) { f = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// Reads the unsigned image and converts it, so a top byte of 0x80 or more gives a negative value.
void Assign(int32_t& f, const uint8_t* p) {
  uint32_t u;
  Assign(u, p);
  f = static_cast<int32_t>(u);
}
// memcpy moves the bit pattern into the float unchanged, e.g. bytes 00 00 80 3F give 1.0f.
void Assign(float& f, const uint8_t* p) {
  uint32_t u;
  Assign(u, p);
  std::memcpy(&f, &u, 4);
}
// The three components lie 4 bytes apart, so a vector image takes 12 bytes.
void Assign(TVector& v, const uint8_t* p) {
  Assign(v.x, p);
  Assign(v.y, p + 4);
  Assign(v.z, p + 8);
}
template <size_t N>
void Assign(ShortString<N>& s, const uint8_t* p) {
  // The length byte comes first; all N data bytes are then copied whatever the length says, so
  // bytes behind the length also reach memory.
  s.len = p[0];
  std::memcpy(s.data, p + 1, N);
}

// Marks ShortString types so Sentinel can put a valid length in a text's first byte.
template <class T>
struct IsText : std::false_type {};
template <size_t N>
struct IsText<ShortString<N>> : std::true_type {};

// One record field as the file sees it: a name for failure messages, its offset in the image, its
// size taken from the member's type, whether it is text, and a setter that decodes an image into
// that member.
struct Field {
  std::string name;
  size_t offset;
  size_t size;
  bool text;
  std::function<void(TVehicleInfo&, const uint8_t*)> set;
};

// The member type comes from the reference the getter returns; a getter returning uint16_t& gives
// size 2 and a setter that uses the uint16_t Assign.
template <class Get>
Field F(std::string name, size_t offset, Get get) {
  using T = std::remove_reference_t<decltype(get(std::declval<TVehicleInfo&>()))>;
  return Field{std::move(name), offset, sizeof(T), IsText<T>::value,
               [get](TVehicleInfo& v, const uint8_t* p) { Assign(get(v), p); }};
}

// The member path is stringized for the name, and the getter returns a reference so the setter
// writes into the record itself.
#define FIELD(off, member) F(#member, off, [](TVehicleInfo& v) -> auto& { return v.member; })
// i is captured so the getter indexes the array; the name keeps the literal path and appends the
// index, e.g. "Names[i].Language[3]" for i = 3.
#define FIELD_I(off, member, i) F(#member "[" + std::to_string(i) + "]", off, [i](TVehicleInfo& v) -> auto& { return v.member; })

// Every field of the record at its offset in the file.
std::vector<Field> AllFields() {
  std::vector<Field> f;
  // Each language/name pair takes 82 bytes, 41 for each text, so the 20 pairs end at 1640, where
  // VehicleType starts.
  for (size_t i = 0; i < 20; ++i) {
    f.push_back(FIELD_I(82 * i, Names[i].Language, i));
    f.push_back(FIELD_I(82 * i + 41, Names[i].Name, i));
  }
  f.push_back(FIELD(1640, VehicleType));
  f.push_back(FIELD(1642, StartYear));
  f.push_back(FIELD(1644, LastYear));
  f.push_back(FIELD(1648, PassengerCapacity));
  for (size_t i = 0; i < 4; ++i) f.push_back(FIELD_I(1652 + 4 * i, Prerequisites[i], i));
  // The 12-byte stride is one vector of three 4-byte components.
  for (size_t i = 0; i < 4; ++i) f.push_back(FIELD_I(1668 + 12 * i, BoundCorners[i], i));
  f.push_back(FIELD(1716, BoundTop));
  f.push_back(FIELD(1720, BoundBottom));
  f.push_back(FIELD(1724, ScriptFile));
  f.push_back(FIELD(1860, Horsepower));
  f.push_back(FIELD(1864, Weight));
  f.push_back(FIELD(1868, MaxSpeed));
  f.push_back(FIELD(1872, CopLength));
  f.push_back(FIELD(1876, AxLength));
  f.push_back(FIELD(1880, CopLength2));
  for (size_t i = 0; i < 5; ++i) f.push_back(FIELD_I(1884 + 12 * i, Points[i], i));
  for (size_t i = 0; i < 5; ++i) {
    // Each mesh row spans 72 bytes, so the five rows run from 1944 up to 2304, where Price starts.
    const size_t r = 1944 + 72 * i;
    f.push_back(FIELD_I(r, Meshes[i].FileName, i));
    f.push_back(FIELD_I(r + 44, Meshes[i].X, i));
    f.push_back(FIELD_I(r + 48, Meshes[i].Y, i));
    f.push_back(FIELD_I(r + 52, Meshes[i].Z, i));
    f.push_back(FIELD_I(r + 56, Meshes[i].Nick, i));
    f.push_back(FIELD_I(r + 60, Meshes[i].Gier, i));
    f.push_back(FIELD_I(r + 64, Meshes[i].Roll, i));
    f.push_back(FIELD_I(r + 68, Meshes[i].Used, i));
  }
  f.push_back(FIELD(2304, Price));
  f.push_back(FIELD(2308, CostsPerYear));
  for (size_t i = 0; i < 10; ++i) {
    f.push_back(FIELD_I(2312 + 12 * i, SpecialValues[i].Flag, i));
    f.push_back(FIELD_I(2316 + 12 * i, SpecialValues[i].FloatValue, i));
    f.push_back(FIELD_I(2320 + 12 * i, SpecialValues[i].IntValue, i));
  }
  f.push_back(FIELD(2432, NextVehicle1));
  // The two texts start 31 bytes apart: a length byte and 30 characters.
  f.push_back(FIELD(2463, NextVehicle2));
  f.push_back(FIELD(2587, AtEnd));
  f.push_back(FIELD(2588, WheelSize));
  f.push_back(FIELD(2592, BrakeSpeed));
  f.push_back(FIELD(2596, Smoking));
  f.push_back(FIELD(2600, SmokeType));
  f.push_back(FIELD(2604, SmokePosition));
  for (size_t i = 0; i < 6; ++i) f.push_back(FIELD_I(2616 + 31 * i, Sounds[i], i));
  f.push_back(FIELD(2804, MotorSoundType));
  f.push_back(FIELD(2808, GearCount));
  for (size_t i = 0; i < 6; ++i) f.push_back(FIELD_I(2812 + 4 * i, GearFrom[i], i));
  for (size_t i = 0; i < 6; ++i) f.push_back(FIELD_I(2836 + 4 * i, GearChange[i], i));
  f.push_back(FIELD(2860, SpeedToSteps));
  f.push_back(FIELD(2864, LoadingWeight));
  f.push_back(FIELD(2868, Volume));
  f.push_back(FIELD(2872, GoodsMixable));
  f.push_back(FIELD(2996, Version));
  f.push_back(FIELD(3000, CostsPerKm));
  f.push_back(FIELD(3004, EngineType));
  for (size_t i = 0; i < 12; ++i) f.push_back(FIELD_I(3008 + 21 * i, GoodsNames[i], i));
  for (size_t i = 0; i < 12; ++i) f.push_back(FIELD_I(3260 + 31 * i, GoodsMeshes[i], i));
  f.push_back(FIELD(3632, SoundMinFactor));
  f.push_back(FIELD(3636, SoundMaxFactor));
  f.push_back(FIELD(3640, SoundBase));
  f.push_back(FIELD(3644, TrainHead));
  f.push_back(FIELD(3645, B1));
  f.push_back(FIELD(3646, B2));
  f.push_back(FIELD(3647, B3));
  f.push_back(FIELD(3648, AddOn));
  for (size_t i = 0; i < 3; ++i) f.push_back(FIELD_I(3649 + i, LightActive[i], i));
  // 51 vectors of 12 bytes fill 3652 up to 4264, where LightRanges start.
  for (size_t i = 0; i < 51; ++i) f.push_back(FIELD_I(3652 + 12 * i, LightSilhouette[i], i));
  for (size_t i = 0; i < 3; ++i) {
    f.push_back(FIELD_I(4264 + 12 * i, LightRanges[i].FirstSil, i));
    f.push_back(FIELD_I(4268 + 12 * i, LightRanges[i].LastSil, i));
    f.push_back(FIELD_I(4272 + 12 * i, LightRanges[i].Coord, i));
  }
  for (size_t i = 0; i < 3; ++i) {
    // Each cone holds two 4-byte values, hence the 8-byte stride.
    f.push_back(FIELD_I(4300 + 8 * i, LightCones[i][0], i));
    f.push_back(FIELD_I(4304 + 8 * i, LightCones[i][1], i));
  }
  for (size_t i = 0; i < 12; ++i) f.push_back(FIELD_I(4324 + i, GoodsValues[i], i));
  // Semitrailer is the last field; the rest of the image up to kVehicleInfoSize is gap.
  f.push_back(FIELD(4336, Semitrailer));
  return f;
}

// A distinct non-zero image per field: a text is filled to its capacity; bytes stay below 0x7F,
// so no float image is a NaN.
Bytes Sentinel(const Field& f, size_t k) {
  Bytes b(f.size);
  // Values stay in 1..125, never zero, so a field can't pass for a gap; e.g. k = 2, j = 3 gives 1
  // + (26 + 21) % 125 = 48.
  for (size_t j = 0; j < f.size; ++j) b[j] = static_cast<uint8_t>(1 + (k * 13 + j * 7) % 125);
  // A text's length byte is set to its full capacity, e.g. 40 for a 41-byte text, so every
  // character counts.
  if (f.text) b[0] = static_cast<uint8_t>(f.size - 1);
  return b;
}

TVehicleInfo SentinelRecord() {
  TVehicleInfo v{};
  const auto fields = AllFields();
  // k is the field's position in AllFields, the same index the tests use to rebuild the expected
  // bytes.
  for (size_t k = 0; k < fields.size(); ++k) fields[k].set(v, Sentinel(fields[k], k).data());
  return v;
}

// A record as an author would fill it in.
TVehicleInfo TypicalRecord() {
  // Only three names are set; the other seventeen and most fields stay zero, as in a real record.
  TVehicleInfo v{};
  const char* langs[] = {"English", "Deutsch", "Francais"};
  const char* names[] = {"Steam locomotive", "Dampflok", "Locomotive a vapeur"};
  for (int i = 0; i < 3; ++i) {
    v.Names[i].Language.assign(langs[i]);
    v.Names[i].Name.assign(names[i]);
  }
  v.VehicleType = 1;
  v.StartYear = 1890;
  v.LastYear = 1950;
  v.PassengerCapacity = 0;
  v.BoundCorners[0] = {-1.5f, 0, -6};
  v.BoundCorners[1] = {1.5f, 0, -6};
  v.BoundCorners[2] = {1.5f, 0, 6};
  v.BoundCorners[3] = {-1.5f, 0, 6};
  v.BoundTop = 4.2f;
  v.ScriptFile.assign("steam1.mas");
  v.Horsepower = 1200;
  v.Weight = 78000;
  v.MaxSpeed = 1800;
  v.CopLength = 1.25f;
  v.AxLength = 9.5f;
  v.CopLength2 = 1.25f;
  v.Meshes[0].FileName.assign("steam1_body.msh2");
  v.Meshes[0].Used = 1;
  v.Meshes[1].FileName.assign("steam1_wheels.msh2");
  v.Meshes[1].Y = 0.6f;
  v.Meshes[1].Used = 1;
  for (int i = 2; i < 5; ++i) v.Meshes[i].FileName.assign("NONE");
  v.Price = 250000;
  v.CostsPerYear = 18000;
  v.Smoking = 1;
  v.SmokePosition = {0, 4.5f, 4};
  v.Sounds[0].assign("steam_start.wav");
  v.Sounds[5].assign("steam_move.wav");
  v.GearCount = 1;
  v.GearFrom[0] = 0;
  v.GearChange[0] = 1;
  v.SpeedToSteps = 0.35f;
  v.Version = 2560;
  v.CostsPerKm = 2.5f;
  v.EngineType = 1;
  v.GoodsNames[0].assign("Coal");
  v.GoodsMeshes[0].assign("coal_load.msh2");
  v.GoodsValues[0] = 40;
  v.SoundMinFactor = 0.8f;
  v.SoundMaxFactor = 1.6f;
  v.SoundBase = 1;
  v.TrainHead = 1;
  v.LightActive[0] = 1;
  // Two rows of four lights; e.g. i = 5 gives x = 1 * 0.5 - 0.75 = -0.25, y = 3.25, z = 6.05.
  for (int i = 0; i < 8; ++i) v.LightSilhouette[i] = {static_cast<float>(i % 4) * 0.5f - 0.75f, 3.0f + (i / 4) * 0.25f, 6.05f};
  v.LightRanges[0] = {1, 8, 2};
  v.LightCones[0][0] = 30;
  v.LightCones[0][1] = 45;
  return v;
}

// Compares every byte, so stale characters behind a text's length count as a difference; the
// round-trip records avoid them by filling texts fully or assigning once into zeroed storage.
bool SameRecord(const TVehicleInfo& a, const TVehicleInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------------------------

TEST(VehicleInfo, WritesEveryFieldAtItsOffsetAndLeavesGapsZero) {
  const auto fields = AllFields();
  const TVehicleInfo v = SentinelRecord();
  const TVehicleInfoBytes bytes = VehicleInfoToBytes(v);
  // Marks the bytes some field claims, so overlaps and uncovered bytes can be found.
  std::vector<bool> covered(kVehicleInfoSize, false);
  for (size_t k = 0; k < fields.size(); ++k) {
    const Field& f = fields[k];
    const Bytes want = Sentinel(f, k);
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(f.offset), bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size)), want)
        << f.name << " at " << f.offset;
    for (size_t j = 0; j < f.size; ++j) {
      // A byte claimed twice means two table offsets collide.
      EXPECT_FALSE(covered[f.offset + j]) << f.name << " overlaps another field";
      covered[f.offset + j] = true;
    }
  }
  size_t gapBytes = 0;
  // Bytes that no field claims must be written as zero.
  for (size_t p = 0; p < covered.size(); ++p) {
    if (covered[p]) continue;
    ++gapBytes;
    EXPECT_EQ(bytes[p], 0) << "gap byte " << p;
  }
  // 1 + 2 + 95 + 93 + 3 + 2 + 123 + 3,399 between fields, 6 in each mesh row, 3 in each special value.
  EXPECT_EQ(gapBytes, 3718u + 5 * 6 + 10 * 3);
  // The in-memory layout agrees with the file image.
  EXPECT_EQ(std::memcmp(&v, bytes.data(), bytes.size()), 0);
}

TEST(VehicleInfo, ReadsBytesBackIntoTheSameRecord) {
  // The zero record checks that nothing is invented for empty fields.
  for (const TVehicleInfo& v : {SentinelRecord(), TypicalRecord(), TVehicleInfo{}}) {
    EXPECT_TRUE(SameRecord(VehicleInfoFromBytes(VehicleInfoToBytes(v)), v));
  }
}

TEST(VehicleInfo, WritesTextsByTheirLengthOnly) {
  TVehicleInfo v{};
  v.ScriptFile.assign("a much longer script file name.mas");
  v.ScriptFile.assign("short.mas");  // the old characters stay behind the length in memory
  v.Sounds[2].assign(std::string(50, 'x'));  // cut to 30
  const TVehicleInfoBytes b = VehicleInfoToBytes(v);
  // 9 is the length of "short.mas".
  EXPECT_EQ(b[1724], 9);
  EXPECT_EQ(std::string(b.begin() + 1725, b.begin() + 1734), "short.mas");
  // Behind the new text, where memory still holds the old characters, the file has zeros.
  for (size_t p = 1734; p < 1765; ++p) EXPECT_EQ(b[p], 0) << p;
  // Sounds[2] starts at 2616 + 2 * 31; the 50 characters are stored with length 30, the capacity.
  EXPECT_EQ(b[2616 + 62], 30);
  // A length byte past the capacity in a file is read as the capacity.
  TVehicleInfoBytes odd{};
  // NextVehicle1 spans 31 bytes, so 200 is read as 30.
  odd[2432] = 200;
  std::memset(odd.data() + 2433, 'n', 30);
  EXPECT_EQ(VehicleInfoFromBytes(odd).NextVehicle1.str(), std::string(30, 'n'));
}

class VehicleFile : public ::testing::Test {
 protected:
  // Each test gets its own folder; Path appends the name directly to this string.
  std::string dir_ = testing_support::MakeTempFolder("vif");
  std::string Path(const std::string& name) const { return dir_ + name; }
  // Head and stream are written back to back with nothing between, so any file can be built byte
  // by byte.
  void WriteRaw(const std::string& name, const Bytes& head, const Bytes& stream) const {
    std::string s(head.begin(), head.end());
    s.append(stream.begin(), stream.end());
    testing_support::WriteFileBytes(Path(name), s);
  }
  // Packs with the output sized by rlePackBound, then trims to the length rlecompress returns; the
  // result is the reference the saved file is compared against.
  static Bytes PackBlock(const Bytes& block) {
    Bytes out(static_cast<size_t>(rlePackBound(static_cast<int64_t>(block.size()))));
    const int32_t n = rlecompress(block.data(), static_cast<int32_t>(block.size()), out.data(), static_cast<int32_t>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // The image of a ShortString<40> head: length byte, the characters, zeros up to 41 bytes.
  static Bytes Head(const std::string& name) {
    Bytes h(41, 0);
    h[0] = static_cast<uint8_t>(name.size());
    std::memcpy(h.data() + 1, name.data(), name.size());
    return h;
  }
};

TEST_F(VehicleFile, WritesHeadAndPackedRecordAndReadsThemBack) {
  // The sentinel record also gives a head with its full 40 characters.
  for (const TVehicleInfo& v : {TypicalRecord(), SentinelRecord()}) {
    ASSERT_TRUE(SaveVehicleFile(Path("loco.vif"), v.Names[0].Name, v));
    const std::string file = testing_support::ReadFileBytes(Path("loco.vif"));
    const TVehicleInfoBytes image = VehicleInfoToBytes(v);
    const Bytes stream = PackBlock(Bytes(image.begin(), image.end()));
    // The file must be exactly the 41-byte head made from the first name followed by the packed
    // image, with nothing else.
    EXPECT_EQ(Bytes(file.begin(), file.end()), [&] {
      Bytes h(41, 0);
      h[0] = v.Names[0].Name.len;
      std::memcpy(h.data() + 1, v.Names[0].Name.data, v.Names[0].Name.size());
      h.insert(h.end(), stream.begin(), stream.end());
      return h;
    }());

    TVehicleInfo back{};
    ShortString<40> head{};
    std::string error;
    ASSERT_TRUE(LoadVehicleFile(Path("loco.vif"), back, &head, &error)) << error;
    EXPECT_TRUE(SameRecord(back, v));
    EXPECT_EQ(head.str(), v.Names[0].Name.str());
    ShortString<40> listed{};
    // Reads only the head, as a file list would.
    ASSERT_TRUE(ReadVehicleFileHead(Path("loco.vif"), listed));
    EXPECT_EQ(listed.str(), v.Names[0].Name.str());
  }
}

TEST_F(VehicleFile, PackedRecordPassesTheSaveCheck) {
  const TVehicleInfo v = TypicalRecord();
  std::vector<uint8_t> stream;
  ASSERT_TRUE(PackVehicleInfo(v, stream));
  EXPECT_LE(stream.size(), static_cast<size_t>(kVehicleStreamLimit));
  // -1 means the stream decodes to exactly this record's image.
  EXPECT_EQ(VehicleStreamMismatch(stream.data(), stream.size(), v), -1);
  TVehicleInfo other = v;
  other.Weight = 78001;  // offset 1864
  // 78000 is 0x130B0 and 78001 is 0x130B1; only the low byte differs, and it comes first in
  // little-endian order, so the mismatch is at 1864 itself.
  EXPECT_EQ(VehicleStreamMismatch(stream.data(), stream.size(), other), 1864);
  // A stream that decodes short compares as zeros behind its end.
  const TVehicleInfoBytes image = VehicleInfoToBytes(v);
  const Bytes shortStream = PackBlock(Bytes(image.begin(), image.begin() + 1700));
  // The expected offset is the first non-zero image byte at or after 1700, since everything before
  // it matches.
  const auto firstNonZero = std::find_if(image.begin() + 1700, image.end(), [](uint8_t b) { return b != 0; });
  EXPECT_EQ(VehicleStreamMismatch(shortStream.data(), shortStream.size(), v), firstNonZero - image.begin());
}

TEST_F(VehicleFile, RefusesDamagedFilesAndKeepsTheDocument) {
  const TVehicleInfo v = TypicalRecord();
  std::vector<uint8_t> good;
  ASSERT_TRUE(PackVehicleInfo(v, good));
  struct Case {
    const char* what;
    Bytes file;  // empty: no file at all
  } cases[] = {
      {"missing file", {}},
      {"head cut short", [&] { Bytes f = Head("Steam locomotive"); f.resize(20); return f; }()},
      {"head only", Head("Steam locomotive")},
      {"stream cut short", [&] { Bytes f = Head("x"); f.insert(f.end(), good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)); return f; }()},
      {"alphabet count 0", [&] { Bytes f = Head("x"); f.insert(f.end(), {0x00, 0x12, 0x34}); return f; }()},
      {"stream ends inside the alphabet", [&] { Bytes f = Head("x"); f.insert(f.end(), {0x05, 0x03}); return f; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = Path("bad.vif");
    // Clears the previous case's file so the missing-file case really has none.
    std::remove(name.c_str());
    // Only the case's bytes are written, with no stream after them.
    if (!c.file.empty()) WriteRaw("bad.vif", c.file, {});
    TVehicleInfo doc = v;
    ShortString<40> head{};
    head.assign("unchanged");
    std::string error;
    // A refused load writes neither the record nor the head and leaves an error text.
    EXPECT_FALSE(LoadVehicleFile(name, doc, &head, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(SameRecord(doc, v));
    EXPECT_EQ(head.str(), "unchanged");
  }
}

TEST_F(VehicleFile, ShortStreamLeavesRestZeroAndLongStreamIsCutAtTheRecord) {
  const TVehicleInfoBytes image = VehicleInfoToBytes(TypicalRecord());
  // Ends after 2,000 bytes: the rest of the record is zero.
  WriteRaw("short.vif", Head("s"), PackBlock(Bytes(image.begin(), image.begin() + 2000)));
  // Starts from the sentinel record so any byte the load fails to clear shows.
  TVehicleInfo doc = SentinelRecord();
  ASSERT_TRUE(LoadVehicleFile(Path("short.vif"), doc));
  TVehicleInfoBytes expect{};
  std::copy(image.begin(), image.begin() + 2000, expect.begin());
  EXPECT_TRUE(SameRecord(doc, VehicleInfoFromBytes(expect)));
  // Version at 2996 lies past the 2,000 decoded bytes, so the typical 2560 becomes zero.
  EXPECT_EQ(doc.Version, 0u);
  // Decodes past 7,736 bytes: the first 7,736 make the record, the rest is dropped.
  Bytes longer(image.begin(), image.end());
  // 2,000 bytes of 0x55 decode after the record's end.
  longer.insert(longer.end(), 2000, 0x55);
  WriteRaw("long.vif", Head("l"), PackBlock(longer));
  ASSERT_TRUE(LoadVehicleFile(Path("long.vif"), doc));
  EXPECT_TRUE(SameRecord(doc, TypicalRecord()));
}

TEST_F(VehicleFile, ReadsNoMoreStreamThanTheLimit) {
  // Trailing bytes after the end code are not read.
  std::vector<uint8_t> good;
  ASSERT_TRUE(PackVehicleInfo(TypicalRecord(), good));
  Bytes padded(good);
  // Pads with 0xFF to 5,000 bytes past the limit.
  padded.resize(static_cast<size_t>(kVehicleStreamLimit) + 5000, 0xFF);
  WriteRaw("padded.vif", Head("p"), padded);
  TVehicleInfo doc{};
  ASSERT_TRUE(LoadVehicleFile(Path("padded.vif"), doc));
  EXPECT_TRUE(SameRecord(doc, TypicalRecord()));
  // A valid stream that needs more bytes than the limit: N 2 (code 3 with D 1, code 0), LenBits 8,
  // IdxBits 2, 30,944 bytes of empty runs (index 1, count 0), a literal and the end code.
  Bytes stream;
  {
    std::vector<int> bits;
    // Appends the w low bits of v, least significant first.
    auto put = [&](uint32_t v, int w) {
      for (int i = 0; i < w; ++i) bits.push_back((v >> i) & 1);
    };
    put(2, 8);
    put(3, 2);
    put(1, 8);
    put(0, 2);
    put(7, 3);
    put(1, 3);
    // Each turn adds 12 bits; the loop stops once the bits reach the limit's byte count times 8,
    // so the stream needs more bytes than the limit.
    while (bits.size() < static_cast<size_t>(kVehicleStreamLimit) * 8) {
      put(1, 1);
      put(0, 1);
      put(1, 2);
      put(0, 8);
    }
    put(0, 1);
    put(0, 2);
    put(1, 1);
    put(0, 1);
    put(0, 2);
    put(0, 8);
    // Rounds up to whole bytes plus one zero byte; bit i goes to byte i / 8 at position i % 8.
    stream.assign((bits.size() + 7) / 8 + 1, 0);
    for (size_t i = 0; i < bits.size(); ++i) stream[i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
  }
  // The whole stream decodes; cut to the limit it is damaged.
  Bytes out(10);
  TRleStatus status;
  // The empty runs write nothing, so the whole stream yields the literal's single byte, which fits
  // the 10-byte buffer.
  EXPECT_EQ(rledecompress(stream.data(), static_cast<int32_t>(stream.size()), out.data(), 10, &status), 1);
  EXPECT_EQ(status, TRleStatus::Complete);
  WriteRaw("huge.vif", Head("h"), stream);
  // Cut at the limit, the stream never reaches its end code, so the load fails.
  EXPECT_FALSE(LoadVehicleFile(Path("huge.vif"), doc));
}

TEST_F(VehicleFile, ReplacesTheTargetOnlyWhenTheNewFileIsWrittenWhole) {
  const TVehicleInfo v = TypicalRecord();
  const std::string target = Path("bus.vif");
  // The target already exists with unrelated bytes, so saving must replace it.
  testing_support::WriteFileBytes(target, "old contents");
  std::string error;
  ASSERT_TRUE(SaveVehicleFile(target, v.Names[0].Name, v, &error)) << error;
  TVehicleInfo back{};
  ASSERT_TRUE(LoadVehicleFile(target, back));
  EXPECT_TRUE(SameRecord(back, v));
  // After success no temporary file remains beside the target.
  const std::vector<std::string> entries = testing_support::FolderEntries(dir_);
  EXPECT_EQ(entries, std::vector<std::string>{"bus.vif"});  // nothing left beside it

  // The temporary file cannot be written whole (the disk takes no more): the target keeps every
  // byte, the error names the place and the temporary file goes again.
  const std::string before = testing_support::ReadFileBytes(target);
  TVehicleInfo other = v;
  other.Weight = 1;
  {
    // The limit holds only inside this block, so the checks below read and list files without it.
    const testing_support::FileSizeLimit full(20);
    EXPECT_FALSE(SaveVehicleFile(target, v.Names[0].Name, other, &error));
  }
  // The error names a path inside the test folder, where the temporary file was written.
  EXPECT_NE(error.find("Cannot write the vehicle file " + dir_), std::string::npos) << error;
  EXPECT_EQ(testing_support::ReadFileBytes(target), before);
  EXPECT_EQ(testing_support::FolderEntries(dir_), entries);

  // The target cannot be replaced (a folder stands there): the temporary file goes again.
  const std::string folder = Path("folder.vif");
  std::filesystem::create_directory(folder);
  // The folder isn't empty, so a file can't replace it.
  testing_support::WriteFileBytes(folder + "/inside", "x");
  EXPECT_FALSE(SaveVehicleFile(folder, v.Names[0].Name, v, &error));
  EXPECT_NE(error.find(folder), std::string::npos) << error;
  // Only the two entries remain; the temporary file is gone.
  EXPECT_EQ(testing_support::FolderEntries(dir_), (std::vector<std::string>{"bus.vif", "folder.vif"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(VehicleFile, RecordOfEveryByteValueIsNotSaved) {
  TVehicleInfo v = TypicalRecord();
  // The light silhouette's floats carry every byte value.
  uint8_t* p = reinterpret_cast<uint8_t*>(&v.LightSilhouette[0]);
  // 256 bytes fit within the 612 bytes of silhouette vectors; each value 0..255 appears once, so
  // the record holds every byte value.
  for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  std::string error;
  std::vector<uint8_t> stream;
  EXPECT_FALSE(PackVehicleInfo(v, stream, &error));
  // The error names the count 256; in the hand-built stream the alphabet count takes 8 bits, which
  // can't hold 256.
  EXPECT_NE(error.find("256"), std::string::npos);
  EXPECT_FALSE(SaveVehicleFile(Path("all.vif"), v.Names[0].Name, v, &error));
  // The failed save creates no file at the target.
  EXPECT_FALSE(std::filesystem::exists(Path("all.vif")));
}

}  // namespace

}  // namespace test_engine_files_vehiclefile_test
