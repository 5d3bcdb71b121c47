// Writes the sample base directory the programs start on. Every byte is made here.
//   make_sample_data <folder> [--only-missing | --fuzz-corpus <corpus folder>]
// Without an option every sample file is written afresh. With --only-missing only the files the
// folder lacks are written, and a file that is there stays as it is (an author may have saved
// over it); the run scripts start the programs this way. With --fuzz-corpus it also writes the
// fuzz targets' seeds, taken from the files just written (the checked-in corpus is fuzz/corpus).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/sound/samples.h"
#include "platform/platform.h"
#include "tools/fuzz_corpus.h"
#include "tools/sample_building.h"
#include "tools/sample_gfx.h"
#include "tools/sample_mesh.h"
#include "tools/sample_news.h"
#include "tools/sample_tutorial.h"
#include "tools/sample_vehicle.h"

namespace fs = std::filesystem;

namespace {

// The engine's units announce their start on the debugger output (standard error) before main
// runs. Here that line would come before the command's usage or result and tells its user nothing:
// it is dropped. Set before any other unit starts; main gives the output back.
void DropStartLine(const std::string&) {}
struct QuietStart {
  QuietStart() { platform::SetDebuggerSink(DropStartLine); }
};
__attribute__((init_priority(101))) QuietStart g_quietStart;

// --only-missing writes the sample in a folder of this name and a number inside the base folder.
constexpr std::string_view kStagingName = ".make_sample_data-";
constexpr int kStagingTries = 100;

// The longest path the sample writes below its base folder: "/buildings/.samplehouse.bif~" and
// twelve characters, the temporary file of the longest document's save beside it, and with
// --only-missing the staging folder ("/.make_sample_data-99") above it. A longer base folder than
// the longest path the system takes less this would be written in part, and the programs could
// not read all of it.
constexpr size_t kDeepestSamplePath = 40 + 1 + kStagingName.size() + 2;
constexpr size_t kLongestBaseFolder = platform::kLongestDiskPath - kDeepestSamplePath;

// Why the ini files could not name `base` so that the programs find it, or the sample could not be
// written whole under it, or "" when neither: a line break ends the ini's first line, a "\"
// separates folders there, the system takes no folder name longer than NAME_MAX, and no path
// longer than the longest it takes.
std::string BaseFolderProblem(const std::string& base) {
  if (base.find_first_of("\r\n") != std::string::npos)
    return "the folder's path holds a line break, which the first line of vadrel.ini and brumin.ini cannot hold";
  if (base.find('\\') != std::string::npos)
    return "the folder's path holds a \"\\\", which vadrel and brumin read as a folder separator";
  for (const fs::path& name : fs::path(base))
    if (name.native().size() > NAME_MAX)
      return "a folder name in the path is " + std::to_string(name.native().size()) +
             " characters long; the system takes names of at most " + std::to_string(NAME_MAX);
  if (base.size() > kLongestBaseFolder)
    return "the folder's path is " + std::to_string(base.size()) + " characters long; the sample's files below it take " +
           std::to_string(kDeepestSamplePath) + " more, and the system takes a path of at most " +
           std::to_string(platform::kLongestDiskPath) + ": a folder of at most " + std::to_string(kLongestBaseFolder);
  return std::string();
}

// The reason a folder that the sample would be written in (`root`, or the nearest folder above it
// that is there) takes no new name, as a save is refused there, or "": its owner protected it.
std::string ReadOnlyPlace(const fs::path& root) {
  std::error_code ec;
  for (fs::path at = root;; at = at.parent_path()) {
    if (fs::exists(fs::symlink_status(at, ec))) {
      if (!fs::is_directory(fs::status(at, ec)) || platform::FolderTakesNewNames(at.string())) return std::string();
      return platform::ReadOnlyFolderText(at.string());
    }
    if (at == at.parent_path()) return std::string();
  }
}

// Makes `folder` and the folders above it that are missing. A name on the way that is there but is
// no folder (a file, a link that leads nowhere) fails with "File exists": the message says what
// stands there instead.
bool MakeFolders(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) return true;
  std::string why = ec.message();
  fs::path part;
  for (const fs::path& name : folder) {
    part /= name;
    std::error_code ignored;
    const fs::file_status own = fs::symlink_status(part, ignored), target = fs::status(part, ignored);
    if (!fs::exists(own)) break;
    if (fs::is_directory(target)) continue;
    if (fs::is_symlink(own) && ignored == std::errc::too_many_symbolic_link_levels)
      why = part.string() + " is a link that leads round in a loop of links";
    else if (fs::is_symlink(own) && !fs::exists(target))
      why = part.string() + " is a link to " + fs::read_symlink(part, ignored).string() + ", which does not exist";
    else
      why = part.string() + " is there and is not a folder";
    break;
  }
  error = "cannot create " + folder.string() + ": " + why;
  return false;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::string error;
  return sample_gfx::WriteSampleFile(path.string(), bytes, error);
}

// A copy of a staged file made new at `target`: a name that is there (whatever it names) is kept,
// and `there` says so.
std::error_code CopyNew(const fs::path& staged, const fs::path& target, bool& there) {
  there = false;
  std::string bytes;
  errno = 0;
  if (!sample_gfx::ReadSampleFile(staged.string(), bytes))
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  if (sample_gfx::WriteNewSampleFile(target.string(), bytes)) return {};
  there = errno == EEXIST;
  return there ? std::error_code() : std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 22050;

// One sample value in -1..1 at time t seconds.
using Wave = double (*)(double t, double length);

// Samples of a wave as 8-bit unsigned or 16-bit signed little-endian bytes.
std::string Render(Wave wave, double seconds, int bits) {
  const size_t n = static_cast<size_t>(kRate * seconds);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const double v = std::fmax(-1.0, std::fmin(1.0, wave(static_cast<double>(i) / kRate, seconds)));
    if (bits == 8) {
      out += static_cast<char>(static_cast<uint8_t>(std::lround(128.0 + 127.0 * v)));
    } else {
      const auto s = static_cast<int16_t>(std::lround(32767.0 * v));
      out += static_cast<char>(s & 0xFF);
      out += static_cast<char>((s >> 8) & 0xFF);
    }
  }
  return out;
}

// Short fades at both ends keep the start and the end free of clicks.
double Fade(double t, double length) { return std::fmin(1.0, std::fmin(t, length - t) / 0.01); }

double Horn(double t, double length) {
  return 0.5 * Fade(t, length) * (std::sin(2 * kPi * 440 * t) + 0.3 * std::sin(2 * kPi * 880 * t)) / 1.3;
}
double Bell(double t, double length) {
  return 0.6 * Fade(t, length) * std::exp(-4.0 * t) *
         (std::sin(2 * kPi * 660 * t) + 0.5 * std::sin(2 * kPi * 1650 * t)) / 1.5;
}
// A running engine: a low hum with its harmonics. Whole periods in the part, so the part loops cleanly.
double EngineLoop(double t, double) {
  return 0.45 * (std::sin(2 * kPi * 90 * t) + 0.5 * std::sin(2 * kPi * 180 * t) + 0.25 * std::sin(2 * kPi * 270 * t)) /
         1.75;
}
// The engine running down.
double EngineEnd(double t, double length) {
  const double f = 90 - 40 * t / length;
  return EngineLoop(t * f / 90, length) * (1.0 - t / length);
}

// The sound samples: a mono 8-bit horn, a mono 16-bit bell and a two-part 16-bit engine (a loop
// part and an ending part of equal length). The last bytes of every sample are never played.
bool WriteSounds(const fs::path& sfx) {
  const std::string tail(kDroppedWaveTail, '\0');
  const std::string horn = Render(Horn, 0.5, 8) + std::string(kDroppedWaveTail, '\x80');
  const std::string bell = Render(Bell, 0.8, 16) + tail;
  const std::string engine = Render(EngineLoop, 1.0, 16) + Render(EngineEnd, 1.0, 16) + tail;
  return WriteFile(sfx / "horn8.wav", MakeWaveFile(1, kRate, 8, horn)) &&
         WriteFile(sfx / "bell16.wav", MakeWaveFile(1, kRate, 16, bell)) &&
         WriteFile(sfx / "engine_twopart.wav", MakeWaveFile(1, kRate, 16, engine));
}

// Every sample file under `root`; the ini files name `base` as the base directory. False with a
// message when a folder or a file cannot be made.
bool WriteSampleData(const fs::path& root, const std::string& base, std::string& error) {
  for (const char* sub : {"ui", "gfx", "gfx_hi", "vehicles", "buildings", "sfx"})
    if (!MakeFolders(root / sub, error)) return false;
  // Two languages with CR LF line ends.
  const std::string english =
      "VEHICLE\r\nVehicle\r\n@@\r\nBUILDING\r\nBuilding\r\n@@\r\nSTATION\r\nStation\r\n@@\r\n"
      "WELCOME\r\nWelcome to the\r\nvehicle workshop\r\n@@\r\n^^\r\n";
  const std::string german =
      "VEHICLE\r\nFahrzeug\r\n@@\r\nBUILDING\r\nGeb\xe4ude\r\n@@\r\nSTATION\r\nBahnhof\r\n@@\r\n"
      "WELCOME\r\nWillkommen in der\r\nFahrzeugwerkstatt\r\n@@\r\n^^\r\n";
  if (!WriteFile(root / "ui" / "English.lgd", english) || !WriteFile(root / "ui" / "Deutsch.lgd", german)) {
    error = "cannot write the language files in " + (root / "ui").string();
    return false;
  }
  // The ini files name the base directory in their first line.
  if (!WriteFile(root / "vadrel.ini", base + "\r\n") || !WriteFile(root / "brumin.ini", base + "\r\n")) {
    error = "cannot write the ini files in " + root.string();
    return false;
  }
  if (!WriteSounds(root / "sfx")) {
    error = "cannot write the sound samples in " + (root / "sfx").string();
    return false;
  }
  return sample_gfx::WriteSampleGraphics(root.string(), error) && sample_mesh::WriteSampleMeshes(root.string(), error) &&
         sample_vehicle::WriteSampleVehicle(root.string(), error) &&
         sample_building::WriteSampleBuilding(root.string(), error) &&
         sample_news::WriteSampleNews(root.string(), error) && sample_tutorial::WriteSampleTutorial(root.string(), error);
}

// Writes the sample files that `root` lacks and leaves every file there as it is. The files are
// made in a folder of their own inside root and each missing one is linked to its place: a link
// is never made over a name that is there (whatever it names, even a dangling link), and the file
// appears whole. Counts the files added and kept.
bool AddMissingSampleData(const fs::path& root, int& added, int& kept, std::string& error) {
  if (!MakeFolders(root, error)) return false;
  std::error_code ec;
  // A folder name no other run uses at the same time: making a folder that is there fails.
  fs::path staging;
  for (int i = 0; i < kStagingTries && staging.empty(); ++i) {
    const fs::path candidate = root / (std::string(kStagingName) + std::to_string(i));
    if (fs::create_directory(candidate, ec)) staging = candidate;
  }
  if (staging.empty()) {
    error = "cannot make a folder to write the sample data in under " + root.string();
    return false;
  }
  bool ok = WriteSampleData(staging, root.string(), error);
  std::error_code walk;
  for (auto it = fs::recursive_directory_iterator(staging, walk); ok && !walk && it != fs::recursive_directory_iterator();
       it.increment(walk)) {
    if (!it->is_regular_file()) continue;
    const fs::path target = root / fs::relative(it->path(), staging);
    if (!MakeFolders(target.parent_path(), error)) {
      ok = false;
      break;
    }
    ec = platform::LinkNew(it->path().string(), target.string());
    bool there = ec == std::errc::file_exists;
    if (ec && !there) {
      // A file system without hard links gets a copy, which likewise keeps a file that is there.
      ec = CopyNew(it->path(), target, there);
    }
    if (there) {
      ++kept;
    } else if (ec) {
      error = "cannot write " + target.string() + ": " + ec.message();
      ok = false;
    } else {
      ++added;
    }
  }
  if (ok && walk) {
    error = "cannot read " + staging.string() + ": " + walk.message();
    ok = false;
  }
  platform::RemoveFolderTree(staging.string(), ec);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetDebuggerSink(nullptr);
  const bool corpus = argc == 4 && std::string(argv[2]) == "--fuzz-corpus";
  const bool onlyMissing = argc == 3 && std::string(argv[2]) == "--only-missing";
  // A folder argument that starts with '-' is an option mistyped (or --help), not a folder to fill;
  // an empty one (an unset variable in a script) names no folder, not the current one.
  const auto notAFolder = [](const char* arg) { return arg[0] == '-' || arg[0] == '\0'; };
  const bool badFolder = (argc >= 2 && notAFolder(argv[1])) || (corpus && notAFolder(argv[3]));
  const char* const usage = "usage: make_sample_data <folder> [--only-missing | --fuzz-corpus <corpus folder>]\n";
  if ((argc != 2 && !corpus && !onlyMissing) || badFolder) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::error_code ec;
  const fs::path root = fs::absolute(argv[1], ec);
  // The ini files name the folder: one they cannot name would be written, and the programs would
  // not start on it.
  if (const std::string problem = BaseFolderProblem(root.string()); !problem.empty()) {
    std::fprintf(stderr, "make_sample_data: %s\n", problem.c_str());
    std::fputs(usage, stderr);
    return 2;
  }
  if (const std::string readOnly = ReadOnlyPlace(root); !readOnly.empty()) {
    std::fprintf(stderr, "make_sample_data: cannot write the sample in %s: %s\n", root.c_str(), readOnly.c_str());
    return 1;
  }
  std::string error;
  if (onlyMissing) {
    int added = 0, kept = 0;
    if (!AddMissingSampleData(root, added, kept, error)) {
      std::fprintf(stderr, "make_sample_data: %s\n", error.c_str());
      return 1;
    }
    std::printf("sample data in %s: %d files added, %d kept as they were\n", root.c_str(), added, kept);
    return 0;
  }
  if (!WriteSampleData(root, root.string(), error)) {
    std::fprintf(stderr, "make_sample_data: %s\n", error.c_str());
    return 1;
  }
  std::printf("sample data written to %s\n", root.c_str());
  if (corpus) {
    if (!fuzz_corpus::WriteFuzzCorpus(root.string(), argv[3], error)) {
      std::fprintf(stderr, "make_sample_data: %s\n", error.c_str());
      return 1;
    }
    std::printf("fuzz seeds written to %s\n", argv[3]);
  }
  return 0;
}
