/*
 * Keeps the sample table and the channel table and drives the platform sound device from them.
 * RegisterSample fills a row, and the first PrepareChannel that needs it loads the file through
 * LoadFromFile: the repository read, the RIFF check in ReadWaveHeader, and a buffer of leading
 * silence plus sound from MakeSampleBuffer handed to the device. A prepared channel holds a voice
 * on that buffer with a 3D place, a frequency and a volume taken from the listener distance, and
 * ServiceSoundChannels starts it after first releasing channels whose voices have stopped.
 * UpdateChannel and EndChannelLoop find a channel by number or by owner pair. Loading, preparing,
 * releasing and servicing return at once while SoundSystem.Enabled is 0.
 */
#include "engine/sound/samples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "platform/platform.h"
#include "platform/sound.h"

TSoundSystem SoundSystem;
// Row 0 is never used because sample number 0 means none; ValidSample keeps every access in
// 1..kSoundSampleCount.
TQzsSample SoundSamples[kSoundSampleCount + 1];
TQzsChannel SoundChannels[kSoundChannelCount + 1];
// Only FindFreeChannel raises it and only InitQzSound lowers it, so ServiceSoundChannels scans
// just the channels that have ever been handed out.
int32_t MaxSoundChannel = 0;
uint8_t UseVehicleVolume = 0;

namespace {

// A sample buffer larger than this is refused (the table's byte counts are 32-bit).
constexpr uint64_t kMaxSampleBytes = 256u << 20;

// Indexes into GameOptions; when the entry at kOptionSound is 0, PrepareChannel returns 0 and
// nothing sounds.
constexpr int kOptionSound = 17;
constexpr int kOptionVehicleVolume1 = 18;
constexpr int kOptionVehicleVolume2 = 20;

// Little-endian reads, the byte order RIFF uses; callers keep p and the bytes after it inside the
// buffer.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Appends lowest byte first, matching the little-endian RIFF fields MakeWaveFile writes.
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// Rejects 0 and negatives, so the unused row 0 of either table is never touched.
bool ValidSample(int32_t n) { return n >= 1 && n <= kSoundSampleCount; }
bool ValidChannel(int32_t n) { return n >= 1 && n <= kSoundChannelCount; }

// Squared distance to the listener, as a 32-bit float.
float ListenerDistanceSquared(const TVector& p) {
  // The differences are taken in long double, so nearby large coordinates lose less precision
  // before squaring; only the sum is rounded to float.
  const TVector& l = SoundSystem.ListenerPosition;
  const long double dx = static_cast<long double>(p.x) - l.x;
  const long double dy = static_cast<long double>(p.y) - l.y;
  const long double dz = static_cast<long double>(p.z) - l.z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

// Beyond hearing; a position that is no number is never heard either.
bool OutOfHearing(float d2) { return !(d2 <= kHearingDistanceSquared); }

// World units to device units, computed in extended precision and stored as floats.
float Scale(float v) { return static_cast<float>(v * kSoundPlaceScale); }
TVector ScaledVector(const TVector& v) { return {Scale(v.x), Scale(v.y), Scale(v.z)}; }
// The same scaling in the platform's vector type; the copies stored in a channel use ScaledVector
// instead.
platform::SoundVector Scaled(const TVector& v) { return {Scale(v.x), Scale(v.y), Scale(v.z)}; }

// Converts the sample's silence in milliseconds to bytes using the format LoadFromFile stored; it
// gives 0 after ClearFormat because BytesPerSecond is then 0.
uint32_t SampleSilenceBytes(const TQzsSample& s) { return SilenceBytes(s.Silence, s.BytesPerSecond, s.BlockAlign); }

// Runs when a load fails, so no format from an earlier load can feed silence bytes or a duration.
void ClearFormat(TQzsSample& s) {
  s.BytesPerSecond = 0;
  s.SampleRate = 0;
  s.Bits = 0;
  s.Channels = 0;
  s.BufferBytes = 0;
  s.Duration = 0;
  s.BlockAlign = 0;
}

// The handle is zeroed so that a second release does nothing and EnsureSampleLoaded sees that the
// buffer is missing.
void ReleaseSampleBuffer(TQzsSample& s) {
  if (s.Buffer) platform::SoundDeleteBuffer(s.Buffer);
  s.Buffer = 0;
}

// Reads the whole file through the repository layer; empty when it cannot be read.
std::vector<uint8_t> ReadRepositoryFile(const std::string& name, bool& tooLarge) {
  std::vector<uint8_t> bytes;
  tooLarge = false;
  TRepositoryFile f;
  xAssign(f, name);
  // A file that does not open gives an empty vector with tooLarge false, and the header check then
  // reports that it is not a RIFF WAVE file.
  if (f.Opened != 1) return bytes;
  xReset(f, 1);
  const int32_t size = xFileSize(f);
  // A size of 0 or less reads nothing and leaves the vector empty.
  if (size > 0 && static_cast<uint64_t>(size) > kMaxSampleBytes) {
    tooLarge = true;
  } else if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    // A block read may return fewer bytes than asked. The loop reads until the vector is full or a
    // read returns 0 or less, and the vector is then cut to what arrived, so a short read is
    // parsed as the bytes it holds.
    while (got < bytes.size()) {
      const int32_t n = xBlockRead(f, bytes.data() + got, static_cast<int32_t>(bytes.size() - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  xClose(f);
  return bytes;
}

}  // namespace

// ---- Wave files ----

bool ReadWaveHeader(const uint8_t* bytes, size_t size, TWaveInfo& info, std::string& error) {
  // Cleared first, so a failed parse leaves no fields from an earlier call.
  info = TWaveInfo{};
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false, haveData = false;
  size_t pos = 12;
  // The walk stops once both chunks are found, so only the first fmt and the first data chunk are
  // used.
  while (pos + 8 <= size && !(haveFormat && haveData)) {
    const uint8_t* chunk = bytes + pos;
    const uint32_t chunkSize = ReadU32(chunk + 4);
    const size_t body = pos + 8;
    // A declared size larger than the file is clamped to the bytes that follow the chunk header;
    // for example, a data chunk declaring 1,000 bytes with 600 left gives DataLength 600.
    const size_t inFile = std::min<size_t>(chunkSize, size - body);
    if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
      // Only the first 16 bytes of the format body are read, plus the sub-format word when the
      // body reaches 40 bytes.
      if (inFile < 16) {
        error = "format chunk too short";
        return false;
      }
      const uint8_t* f = bytes + body;
      info.FormatTag = ReadU16(f);
      info.Channels = ReadU16(f + 2);
      info.SampleRate = ReadU32(f + 4);
      info.Bits = ReadU16(f + 14);
      // The extensible format is PCM when its sub-format's first word is 1.
      if (info.FormatTag == 0xFFFE && inFile >= 40 && ReadU16(f + 24) == 1) info.FormatTag = 1;
      haveFormat = true;
    } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
      info.DataOffset = static_cast<uint32_t>(body);
      info.DataLength = static_cast<uint32_t>(inFile);
      haveData = true;
    }
    // Chunks are padded to an even size.
    const uint64_t next = static_cast<uint64_t>(body) + chunkSize + (chunkSize & 1u);
    // A chunk that runs past the end stops the walk, but a data chunk reached before that point is
    // still kept with its clamped length.
    if (next > size) break;
    pos = static_cast<size_t>(next);
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }
  if (info.FormatTag != 1) {
    error = "not PCM (format " + std::to_string(info.FormatTag) + ")";
    return false;
  }
  if (info.Channels < 1 || info.Channels > 2) {
    error = std::to_string(info.Channels) + " channels (1 or 2 are played)";
    return false;
  }
  if (info.Bits != 8 && info.Bits != 16) {
    error = std::to_string(info.Bits) + " bits per sample (8 or 16 are played)";
    return false;
  }
  // The upper limit keeps the rate inside the 16-bit SampleRate field that LoadFromFile stores.
  if (info.SampleRate < 1 || info.SampleRate > 65535) {
    error = "sample rate " + std::to_string(info.SampleRate) + " out of range";
    return false;
  }
  // MakeSampleBuffer drops this many tail bytes, so shorter data would leave nothing to play.
  if (info.DataLength < kDroppedWaveTail) {
    error = "only " + std::to_string(info.DataLength) + " data bytes (" + std::to_string(kDroppedWaveTail) +
            " or more needed)";
    return false;
  }
  return true;
}

uint32_t SilenceBytes(int32_t silenceMs, uint32_t bytesPerSecond, uint16_t blockAlign) {
  // Silence of zero or less, or a format with no bytes per second, gives no silence bytes.
  if (silenceMs <= 0 || bytesPerSecond == 0) return 0;
  // At 44,100 bytes per second (22,050 Hz, 16-bit, mono), 10 ms gives 441 bytes, which is cut to
  // 440 to fit blockAlign 2. The product is taken in 64 bits so that large millisecond values
  // cannot overflow.
  uint64_t n = static_cast<uint64_t>(silenceMs) * bytesPerSecond / 1000;
  if (blockAlign > 1) n -= n % blockAlign;  // the device takes whole frames
  return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
}

std::vector<uint8_t> MakeSampleBuffer(const uint8_t* fileBytes, const TWaveInfo& info, int32_t silenceMs) {
  // This is the same derivation LoadFromFile uses; for example, 22,050 Hz, 8 bits, stereo gives
  // 44,100 bytes per second.
  const uint32_t bytesPerSecond = (info.SampleRate * info.Bits * info.Channels) >> 3;
  const uint16_t blockAlign = static_cast<uint16_t>(info.Channels * (info.Bits / 8));
  const uint32_t silence = SilenceBytes(silenceMs, bytesPerSecond, blockAlign);
  // The check keeps the subtraction from wrapping even when data shorter than the tail is passed
  // in.
  const uint32_t sound = info.DataLength >= kDroppedWaveTail ? info.DataLength - kDroppedWaveTail : 0;
  // An empty vector comes back for a buffer over kMaxSampleBytes, and also when both parts are
  // zero, for example exactly kDroppedWaveTail data bytes with no silence; LoadFromFile reports
  // either case as too large.
  if (static_cast<uint64_t>(silence) + sound > kMaxSampleBytes) return {};
  std::vector<uint8_t> buffer(static_cast<size_t>(silence) + sound);
  // Silence is the middle value: 128 in unsigned 8-bit samples, 0 in signed 16-bit ones.
  std::fill(buffer.begin(), buffer.begin() + silence, info.Bits == 8 ? 128 : 0);
  // fileBytes must hold DataOffset + DataLength bytes, which the clamp in ReadWaveHeader ensures
  // for the bytes it parsed.
  if (sound) std::memcpy(buffer.data() + silence, fileBytes + info.DataOffset, sound);
  return buffer;
}

std::string MakeWaveFile(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data) {
  const uint16_t blockAlign = static_cast<uint16_t>(channels * (bits / 8));
  std::string s = "RIFF";
  // The RIFF size is the file minus its first 8 bytes: 36 header bytes after them plus the data.
  PutU32(s, static_cast<uint32_t>(36 + data.size()));
  s += "WAVEfmt ";
  PutU32(s, 16);
  PutU16(s, 1);
  PutU16(s, channels);
  PutU32(s, rate);
  // Byte rate; for example, 44,100 Hz at 16-bit stereo (blockAlign 4) gives 176,400.
  PutU32(s, rate * blockAlign);
  PutU16(s, blockAlign);
  PutU16(s, bits);
  s += "data";
  PutU32(s, static_cast<uint32_t>(data.size()));
  s += data;
  return s;
}

// ---- Samples ----

void TQzsSample::LoadFromFile(const std::string& name) {
  // While the device is closed the row is left as it is, so the Loaded and Reload values set by
  // RegisterSample survive until a later call.
  if (!SoundSystem.Enabled) return;
  const std::string fileName = "sfx\\" + xRecordFileName("sfx\\", name);
  const std::string where = "TQZSSample.LoadFromFile(" + name + "): ";
  Name = name;
  // Reload is cleared on every path. After a failure the code below sets Loaded to 0, and
  // EnsureSampleLoaded then skips the sample until RegisterSample marks it again.
  Reload = 0;
  Loaded = 1;
  // The old buffer is released first, so a failed reload leaves no buffer from the earlier file.
  ReleaseSampleBuffer(*this);

  std::string error;
  TWaveInfo info{};
  std::vector<uint8_t> file;
  if (!xFileExists(fileName)) {
    // The plain load would go on to open the missing file, and the file layer's stop would end
    // the program over a missing sound: the sample stays unloaded instead.
    SYS_Warning(where + xNotFoundText({fileName}, "FILE NOT FOUND!"));
    error = "missing";
  } else {
    bool tooLarge = false;
    try {
      file = ReadRepositoryFile(fileName, tooLarge);
    } catch (const TRepositoryIoError& e) {
      // The file layer's input/output error ends the load here; the step that wanted the sound
      // goes on without it, as it does without a missing one.
      error = e.what();
    }
    // The header is parsed only when reading raised no error and the file was not refused for its
    // size.
    if (tooLarge) {
      error = "file too large";
    } else if (error.empty()) {
      ReadWaveHeader(file.data(), file.size(), info, error);
    }
    if (!error.empty()) SYS_Warning(where + "UNUSABLE WAVE FILE: " + error);
  }
  if (error.empty()) {
    SampleRate = static_cast<uint16_t>(info.SampleRate);
    Bits = static_cast<uint8_t>(info.Bits);
    Channels = static_cast<uint8_t>(info.Channels);
    // Derived from the checked header; for example, 11,025 Hz, 8-bit mono gives BytesPerSecond
    // 11,025 and BlockAlign 1.
    BytesPerSecond = (static_cast<uint32_t>(SampleRate) * Bits * Channels) >> 3;
    BlockAlign = static_cast<uint16_t>(Channels * (Bits / 8));
    // The current Silence is used here; NextSilence replaces it only at the end, so a new value
    // takes effect from the next load.
    std::vector<uint8_t> buffer = MakeSampleBuffer(file.data(), info, Silence);
    if (buffer.empty()) {
      SYS_Warning(where + "UNUSABLE WAVE FILE: buffer too large");
      error = "too large";
    } else {
      BufferBytes = static_cast<uint32_t>(buffer.size());
      // Duration counts the silence and the sound together; 88,200 bytes at 44,100 bytes per
      // second is 2,000 ms. BytesPerSecond cannot be 0 here, because the header checks require a
      // rate of at least 1, 8 or 16 bits and 1 or 2 channels.
      Duration = static_cast<uint32_t>(static_cast<uint64_t>(BufferBytes) * 1000 / BytesPerSecond);
      // A buffer the device refuses leaves the sample without one; it is tried again when used.
      Buffer = platform::SoundCreateBuffer(buffer.data(), BufferBytes, Channels, Bits, SampleRate);
    }
  }
  if (!error.empty()) {
    Loaded = 0;
    ClearFormat(*this);
  }
  // This also runs after a failed load.
  if (NextSilence != 0) Silence = NextSilence;
}

void EnsureSampleLoaded(int32_t sampleNo) {
  if (!SoundSystem.Enabled || !ValidSample(sampleNo)) return;
  TQzsSample& s = SoundSamples[sampleNo];
  // Loaded 0 means the row has not been registered since InitQzSound or its last load failed;
  // either way nothing is tried.
  if (!s.Loaded) return;
  // Device buffers are never lost; only a reload mark or a missing buffer loads again.
  if (s.Reload == 0 && s.Buffer != 0) return;
  s.LoadFromFile(s.Name.str());
}

// ---- Channels ----

int32_t PlayVolume(const TVector& position, int32_t baseVolume) {
  const float d2 = ListenerDistanceSquared(position);
  // The two comparisons also reject NaN, which compares false; -10,000 is silence.
  if (!(d2 <= kHearingDistanceSquared && d2 >= -kHearingDistanceSquared)) return -10000;
  int64_t v = static_cast<int64_t>(
      std::nearbyint(static_cast<long double>(baseVolume) - d2 / 1.6e7L * 10000.0L));
  if (UseVehicleVolume) {
    // Each option below 255 costs 19 per step; for example, an option of 200 takes off 1,045.
    v -= 19 * (255 - static_cast<int64_t>(GameOptions[kOptionVehicleVolume1]));
    v -= 19 * (255 - static_cast<int64_t>(GameOptions[kOptionVehicleVolume2]));
  }
  // Clamped, so a positive base volume cannot go above full and a distant sound cannot go below
  // silence.
  return static_cast<int32_t>(std::clamp<int64_t>(v, -10000, 0));
}

int32_t FindFreeChannel() {
  for (int32_t i = 1; i <= kSoundChannelCount; ++i) {
    if (SoundChannels[i].Prepared || SoundChannels[i].Started) continue;
    // Raising the high mark here keeps the scan in ServiceSoundChannels covering every channel
    // that has been handed out.
    if (i > MaxSoundChannel) MaxSoundChannel = i;
    return i;
  }
  return -1;
}

int32_t FindChannel(uint32_t ownerA, uint32_t ownerB) {
  int32_t found = 0;
  uint32_t newest = 0;
  for (int32_t i = 1; i <= kSoundChannelCount; ++i) {
    const TQzsChannel& c = SoundChannels[i];
    if (!(c.Prepared || c.Started) || c.OwnerA != ownerA || c.OwnerB != ownerB) continue;
    // newest starts at 0, so found == 0 takes the first match whatever its tick.
    if (found == 0 || c.StartTick >= newest) {
      found = i;
      newest = c.StartTick;
    }
  }
  return found;
}

int32_t PrepareChannel(uint32_t ownerA, uint32_t ownerB, int32_t sampleNo, int32_t baseVolume,
                       const TVector& position, const TVector& velocity, float pitch, bool loop) {
  if (GameOptions[kOptionSound] == 0) return 0;
  if (!SoundSystem.Enabled || sampleNo == 0 || !ValidSample(sampleNo)) return 0;
  // The free channel is found before the distance test, so MaxSoundChannel can rise even when
  // nothing is prepared.
  const int32_t ch = FindFreeChannel();
  if (ch == -1) return -1;
  if (OutOfHearing(ListenerDistanceSquared(position))) return -1;
  TQzsChannel& c = SoundChannels[ch];
  // The owners are written before the sample and voice checks; on -4 or -2 the channel stays
  // unprepared and therefore free.
  c.OwnerA = ownerA;
  c.OwnerB = ownerB;
  EnsureSampleLoaded(sampleNo);
  TQzsSample& s = SoundSamples[sampleNo];
  // -4 also follows a load that fails inside EnsureSampleLoaded.
  if (!s.Loaded) return -4;
  s.LastUse = GameTime;
  // A voice left from an earlier use of the channel is deleted before the new one replaces it.
  if (c.Voice) platform::SoundDeleteVoice(c.Voice);
  c.Voice = platform::SoundCreateVoice(s.Buffer);
  if (!c.Voice) return -2;
  c.BaseVolume = baseVolume;
  platform::SoundSetVolume(c.Voice, PlayVolume(position, baseVolume));
  c.SampleNo = sampleNo;
  c.Sample = &s;
  // Pitch scales the sample's own rate; 22,050 Hz at pitch 1.5 gives 33,075. A negative, NaN or
  // too-large result leaves Frequency 0 and sets no frequency on the voice.
  const long double hz = std::nearbyint(static_cast<long double>(s.SampleRate) * pitch);
  c.Frequency = 0;
  if (hz >= 0 && hz <= UINT32_MAX) {
    c.Frequency = static_cast<uint32_t>(hz);
    platform::SoundSetFrequency(c.Voice, c.Frequency);
  }
  c.Position = ScaledVector(position);
  c.Velocity = ScaledVector(velocity);
  platform::SoundPlaceVoice(c.Voice, Scaled(position), Scaled(velocity));
  // The channel is prepared but not yet started; ServiceSoundChannels starts it after its next
  // commit.
  c.Prepared = 1;
  c.Has3D = 1;
  c.Loop = loop ? 1 : 0;
  // The tick orders channels of the same pair for FindChannel.
  c.StartTick = platform::Ticks();
  return ch;
}

void SeekChannel(TQzsChannel& channel, uint32_t position) {
  channel.PlayPosition = position;
  // Moving the tick makes a seek count as the newest use of the pair in FindChannel.
  channel.StartTick = platform::Ticks();
  platform::SoundSetPosition(channel.Voice, position);
}

void StartChannel(int32_t channel, bool fromStart) {
  if (!ValidChannel(channel)) return;
  TQzsChannel& c = SoundChannels[channel];
  if (!c.Prepared || !c.Voice || !c.Sample) return;
  // The seek comes first so that the voice starts where it should.
  if (!fromStart && c.Sample->Silence != 0) SeekChannel(c, SampleSilenceBytes(*c.Sample));
  platform::SoundPlay(c.Voice, c.Loop != 0);
  c.Prepared = 0;
  c.Started = 1;
  // A two-part sample starts in its loop part, and EndChannelLoop later leaves that part.
  c.FirstPart = c.Sample->TwoPart;
}

bool UpdateChannel(int32_t channel, uint32_t ownerA, uint32_t ownerB, const TVector& position,
                   const TVector& velocity) {
  if (channel < 1) channel = FindChannel(ownerA, ownerB);
  if (channel == 0 || !ValidChannel(channel)) return false;
  TQzsChannel& c = SoundChannels[channel];
  // A released channel has Has3D 0 and Voice 0, so updating it by a stale number changes nothing
  // but still returns true.
  if (c.Has3D && c.Voice) {
    c.Position = ScaledVector(position);
    c.Velocity = ScaledVector(velocity);
    platform::SoundPlaceVoice(c.Voice, Scaled(position), Scaled(velocity));
    // The volume follows the new distance, using the base volume stored by PrepareChannel.
    platform::SoundSetVolume(c.Voice, PlayVolume(position, c.BaseVolume));
  }
  return true;
}

bool EndChannelLoop(int32_t channel, uint32_t ownerA, uint32_t ownerB) {
  if (channel < 1) channel = FindChannel(ownerA, ownerB);
  if (channel == 0 || !ValidChannel(channel)) return false;
  TQzsChannel& c = SoundChannels[channel];
  // A channel with no voice or sample is already over; it still counts as found.
  if (!c.Voice || !c.Sample) return true;
  const TQzsSample& s = *c.Sample;
  if (!s.TwoPart) {
    // It plays on from where it is to its end and stops there.
    platform::SoundSetLooping(c.Voice, false);
    return true;
  }
  const uint32_t silence = SampleSilenceBytes(s);
  // The sound after the silence is two equal halves. For example, BufferBytes 10,000 with 2,000
  // silence bytes gives half 4,000: the loop part is 2,000..6,000 and the ending part starts at
  // 6,000.
  const uint32_t half = s.BufferBytes > silence ? (s.BufferBytes - silence) / 2 : 0;
  const uint32_t p = platform::SoundGetPosition(c.Voice);
  if (p < silence) {
    // The jump from the leading silence lands in the ending part too: the ending part is entered
    // here as well, so the first part is over.
    SeekChannel(c, silence + half);
    c.FirstPart = 0;
  } else if (p - silence < half) {
    SeekChannel(c, p + half);
    c.FirstPart = 0;
  }
  // A position already in the ending part is left alone.
  return true;
}

void ReleaseChannel(int32_t channel) {
  if (!SoundSystem.Enabled || !ValidChannel(channel)) return;
  TQzsChannel& c = SoundChannels[channel];
  if (c.Voice) {
    platform::SoundStop(c.Voice);
    platform::SoundDeleteVoice(c.Voice);
  }
  c.Voice = 0;
  // The 3D flag goes with the voice: left set, a later update by the channel's number would lead
  // to the released voice.
  c.Has3D = 0;
  c.Started = 0;
  c.Prepared = 0;
  // SampleNo, Sample and OwnerB are kept, but with Prepared and Started both 0, FindChannel no
  // longer matches the channel and FindFreeChannel may hand it out.
  c.OwnerA = 0;
}

void SetChannelFrequency(int32_t channel, uint32_t hz) {
  if (!ValidChannel(channel)) return;
  TQzsChannel& c = SoundChannels[channel];
  c.Frequency = hz;
  // Without a voice only the stored value changes, and the next PrepareChannel on the channel
  // overwrites it.
  if (c.Voice) platform::SoundSetFrequency(c.Voice, hz);
}

uint32_t ChannelPlayCursor(int32_t channel) {
  if (!ValidChannel(channel) || !SoundChannels[channel].Voice) return 0;
  // The position counts from the start of the buffer, so the leading silence bytes are included.
  return platform::SoundGetPosition(SoundChannels[channel].Voice);
}

// ---- The device side ----

// Only samples are played: no music graph is built here or reset at the end, as nothing in the
// programs loads or plays music.
bool OpenSoundSystem() {
  if (SoundSystem.Enabled) return true;
  if (!platform::SoundOpen()) return false;
  // Registered once per process however often the device is reopened; CloseSoundSystem returns at
  // once if the device is already closed.
  static bool closeAtExit = false;
  if (!closeAtExit) {
    std::atexit(CloseSoundSystem);
    closeAtExit = true;
  }
  SoundSystem.Enabled = 1;
  // The listener starts at the stored position, at rest, facing +z with +y up.
  SetSoundListener(SoundSystem.ListenerPosition, {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  return true;
}

void CloseSoundSystem() {
  if (!SoundSystem.Enabled) return;
  for (int32_t i = 1; i <= kSoundChannelCount; ++i) ReleaseChannel(i);
  // The buffers are freed but Loaded stays set, so after a reopen EnsureSampleLoaded reloads each
  // such sample on its next use.
  for (int32_t i = 1; i <= kSoundSampleCount; ++i) ReleaseSampleBuffer(SoundSamples[i]);
  platform::SoundClose();
  SoundSystem.Enabled = 0;
}

bool RegisterSample(int32_t sampleNo, const std::string& name, int32_t silence, int32_t nextSilence, bool twoPart) {
  if (!ValidSample(sampleNo)) return false;
  TQzsSample& s = SoundSamples[sampleNo];
  s.Name = name;
  s.Silence = silence;
  s.NextSilence = nextSilence;
  s.TwoPart = twoPart ? 1 : 0;
  // No file is read here; Loaded 1 with Reload 1 makes the first EnsureSampleLoaded load it, which
  // also works while the device is closed.
  s.Loaded = 1;
  s.Reload = 1;
  return true;
}

void SetSoundListener(const TVector& position, const TVector& velocity, const TVector& front, const TVector& top) {
  // Only the position is kept, for the distance and volume tests; the directions go to the device
  // unscaled.
  SoundSystem.ListenerPosition = position;
  platform::SoundPlaceListener(Scaled(position), Scaled(velocity), {front.x, front.y, front.z}, {top.x, top.y, top.z});
}

void CommitSoundSettings() {
  if (SoundSystem.Enabled) platform::SoundCommit();
}

void ServiceSoundChannels() {
  if (!SoundSystem.Enabled) return;
  for (int32_t i = 1; i <= MaxSoundChannel; ++i) {
    const TQzsChannel& c = SoundChannels[i];
    // Ended voices are released first, so their channels are free before the next prepare.
    if (c.Started && !platform::SoundIsPlaying(c.Voice)) ReleaseChannel(i);
  }
  // Committing before starting makes the newly prepared voices start at the places they were
  // given.
  CommitSoundSettings();
  // fromStart false skips each sample's leading silence.
  for (int32_t i = 1; i <= MaxSoundChannel; ++i)
    if (SoundChannels[i].Prepared) StartChannel(i, false);
}

void InitQzSound() {
  // The device is closed first, while the tables still hold the voices and buffers it must free.
  CloseSoundSystem();
  SoundSystem = TSoundSystem{};
  // Row 0 of each table is reset as well.
  for (TQzsSample& s : SoundSamples) s = TQzsSample{};
  for (TQzsChannel& c : SoundChannels) c = TQzsChannel{};
  MaxSoundChannel = 0;
  UseVehicleVolume = 0;
}
