// What the fuzz targets of the file readers share. Most readers take a file by name from the
// current directory, so a target writes its input into a private base folder (made once, then the
// current directory) and loads it from there. The base folder holds the data folders and the two
// placeholders the loaders fall back to: gfx\NOTEXTURE.BMP and vehicles\NoMesh.msh2. Since the
// current directory changes at the first input, a target is given absolute paths (corpus folders,
// inputs to run again, -artifact_prefix), as scripts/run-fuzz does.
//
// A fatal stop is the system's own refusal of an input: the sink throws Refused, which the target
// catches, and the one input ends there. The fatal stop's wait is skipped (the tick source moves
// on at every reading), warnings and debugger text go nowhere. Anything else that stops the
// program (a crash, a sanitizer report, a failed check of the target) is a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/files/languages.h"
#include "engine/files/repository.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"
#include "script/buildingscript.h"
#include "script/profile.h"

namespace fuzz_files {

struct Refused {
  std::string text;
};

// A failed check of a target: prints what failed and aborts, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The number of open file descriptors of the process. Linux (from 6.2) gives it as the size of
// /proc/self/fd, asked of a descriptor of that folder kept open from the first call (its own
// entry counts at every call alike): an fstat skips the walk of the path, which costs a stat some
// times more, and a load is counted before and after. Where that size is 0, the folder's entries
// are counted, which is the number give or take the same few entries at every call (the listing's
// own descriptor, "." and ".."). They are read into a buffer on the stack: opendir (and the
// filesystem library's iterator over it) allocates 32 KB at every call, a large part of a short
// input's time in a sanitizer build.
inline size_t OpenFiles() {
  static const int kept = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (kept >= 0 && fstat(kept, &st) == 0 && st.st_size > 0) return static_cast<size_t>(st.st_size);
  size_t n = 0;
  const int fd = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  alignas(dirent64) char buffer[4096];
  for (ssize_t got; (got = getdents64(fd, buffer, sizeof(buffer))) > 0;)
    for (ssize_t pos = 0; pos < got; pos += reinterpret_cast<const dirent64*>(buffer + pos)->d_reclen) ++n;
  close(fd);
  return n;
}

// Runs f; true when a fatal stop ended it. Either way every file it opened is closed again.
template <class F>
bool StoppedFatally(F&& f) {
  const size_t before = OpenFiles();
  bool stopped = false;
  try {
    f();
  } catch (const Refused&) {
    stopped = true;
  }
  Check(OpenFiles() == before, stopped ? "a fatal stop leaves no file open" : "a load leaves no file open");
  return stopped;
}

inline void PutU16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
inline void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutF32(std::string& s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(s, v);
}

// Written without a stream, whose buffer would be a fresh allocation at every input in a
// sanitizer build.
inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot write a file in the fuzz base folder");
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (ok && size > 0) {
    const ssize_t n = write(fd, p, size);
    ok = n > 0;
    if (ok) {
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  if (close(fd) != 0 || !ok) Fail("cannot write a file in the fuzz base folder");
}
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  WriteBytes(path, bytes.data(), bytes.size());
}

// A grey 24-bit bitmap of side x side pixels.
inline std::string GreyBitmap(uint32_t side) {
  const uint32_t pixels = side * side * 3;
  std::string s = "BM";
  PutU32(s, 54 + pixels);
  PutU32(s, 0);
  PutU32(s, 54);
  PutU32(s, 40);
  PutU32(s, side);
  PutU32(s, side);
  PutU16(s, 1);
  PutU16(s, 24);
  for (int i = 0; i < 6; ++i) PutU32(s, 0);
  return s + std::string(pixels, '\x80');
}

// A 4 x 4 grey 24-bit bitmap.
inline std::string PlaceholderBitmap() { return GreyBitmap(4); }

// A version 2.0 mesh file: one triangle, untextured.
inline std::string PlaceholderMesh() {
  const std::string magic = "QZ 3D Mesh 2.0";
  std::string s(1, static_cast<char>(magic.size()));
  s += magic + std::string(20 - magic.size(), '\0');
  s += '\0';  // no textures
  PutU16(s, 3);
  s += '\1';  // one polygon
  const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (const auto& c : corners) {
    for (float v : {c[0], 0.0f, c[1], 0.0f, 1.0f, 0.0f}) PutF32(s, v);
    s += "\xA0\xA0\xA0\xFF";
    PutF32(s, c[0]);
    PutF32(s, c[1]);
  }
  for (uint16_t v : {1, 2, 3, 0, 0}) PutU16(s, v);
  s += std::string("\0\1\0\0\0\0", 6);  // triangle, lit, not flat, no flags, spare word
  return s;
}

inline void RemoveBase();

// The base folder (with a trailing '/'), made on the first call and made the current directory;
// removed at exit. The name is never destroyed, so the removal at exit can still read it.
inline const std::string& Base() {
  static const std::string& base = *new std::string([] {
    // In memory where the machine has such a folder: every input is written there and read back.
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0;
    std::string templ =
        ((shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / "corvane-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) Fail("cannot make the fuzz base folder");
    const std::string b = templ + "/";
    for (const char* sub : {"ui", "gfx", "gfx_hi", "buildings", "vehicles"}) std::filesystem::create_directory(b + sub);
    WriteBytes(b + "gfx/NOTEXTURE.BMP", PlaceholderBitmap());
    WriteBytes(b + "vehicles/NoMesh.msh2", PlaceholderMesh());
    if (chdir(b.c_str()) != 0) Fail("cannot enter the fuzz base folder");
    std::atexit(RemoveBase);
    return b;
  }());
  return base;
}

inline void RemoveBase() {
  std::error_code ec;
  std::filesystem::remove_all(Base(), ec);
}

// The seams every reader target starts with; returns true so that it can start a static.
inline bool Start() {
  sys_test::SetFatalSink([](const std::string& text) { throw Refused{text}; });
  sys_test::SetFatalWait(0);
  platform::SetTickSource([] {
    static uint32_t tick = 0;
    return ++tick;
  });
  platform::SetDebuggerSink([](const std::string&) {});
  platform::SetMessageBoxSink([](const std::string&, const std::string&) {});
  Base();
  Gra_ResetProcs();
  return true;
}

// The seams, then the settings the building program makes at its start (its form unit's start):
// its diagnostics profile, its language options, its script profile and its lenient repository
// reader, under which
// a read of a file that is not there gives nothing instead of stopping the program. A target of
// the building program's readers starts with this, so that it stops only where the program does.
inline bool StartBuildingProgram() {
  SYS_SetProfile(kBuildingSysProfile);
  Start();
  LanguageOptions = kBuildingLanguageOptions;
  SetScriptProfile(kBuildingScriptProfile);
  RepositoryLenient = true;
  return true;
}

// Writes the input bytes to a file of the base folder (path relative to it, with '/').
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  WriteBytes(Base() + path, data, size);
}

// An empty texture table, as at program start.
inline void ResetTextures() {
  InitTextureTable();
  TextureNameCounter = 2;
  CurrentTexture = 0;
  TexturingOn = 0;
}

}  // namespace fuzz_files
