#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/diagnostics.h"
#include "engine/files/languages.h"
#include "engine/files/repository.h"
#include "engine/mesh/mesh.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_files_repository_test {

using testing_support::FatalError;
using testing_support::MakeTempFolder;
using testing_support::OpenFileCount;
using testing_support::Warnings;
using testing_support::WriteFileBytes;

namespace {

class Repository : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = platform::CurrentDir();
    root_ = MakeTempFolder("repo");
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    xCloseArchive();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
  }

  // Writes an archive holding the given entries (scrambled) after a few bytes of padding.
  void MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string bytes = "PAD!";
    std::vector<TArchiveEntry> dir;
    for (auto& [name, content] : entries) {
      std::string scrambled = content;
      xScramble(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 0);
      dir.push_back({name, static_cast<uint32_t>(content.size()), static_cast<uint32_t>(bytes.size())});
      bytes += scrambled;
    }
    WriteFileBytes(root_ + "data.arc", bytes);
    ASSERT_TRUE(xOpenArchive(root_ + "data.arc", dir));
  }

  std::string oldDir_, root_;
};

// Reads the handle's whole content in blocks of 8, checking positions and the end flag.
std::string ReadInBlocks(TRepositoryFile& f, std::vector<int32_t>& counts) {
  std::string all;
  char buf[8];
  for (int i = 0; i < 4; ++i) {
    int32_t n = xBlockRead(f, buf, 8);
    counts.push_back(n);
    all.append(buf, static_cast<size_t>(n));
  }
  return all;
}

TEST_F(Repository, DiskFileAndArchiveEntryReadAlike) {
  const std::string content = "0123456789";
  std::filesystem::create_directories(root_ + "gfx");
  WriteFileBytes(root_ + "gfx/tree.bmp", content);
  MakeArchive({{"gfx\\bush.bmp", content}});

  for (const char* name : {"\\gfx\\tree.bmp", "GFX\\BUSH.BMP"}) {
    TRepositoryFile f;
    xAssign(f, name);
    ASSERT_EQ(f.Opened, 1) << name;
    xReset(f, 1);
    EXPECT_EQ(xFileSize(f), 10);
    std::vector<int32_t> counts;
    EXPECT_EQ(ReadInBlocks(f, counts), content) << name;
    EXPECT_EQ(counts, (std::vector<int32_t>{8, 2, 0, 0})) << name;
    EXPECT_TRUE(xEof(f));
    xSeek(f, 3);
    char buf[4] = {};
    EXPECT_EQ(xBlockRead(f, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "3456") << name;
    EXPECT_EQ(xFilePos(f), 7);
    EXPECT_EQ(xBlockRead(f, buf, -5), 0);  // a negative count reads nothing
    EXPECT_EQ(xFilePos(f), 7);
    xClose(f);
  }
}

TEST_F(Repository, ArchiveSlicesDescrambleAlikeAndSeekStopsAtTheEnd) {
  std::string content;
  for (int i = 0; i < 200; ++i) content.push_back(static_cast<char>(i * 7));
  MakeArchive({{"a.bin", "first"}, {"b.bin", content}});
  TRepositoryFile f;
  xAssign(f, "b.bin");
  ASSERT_EQ(f.Opened, 1);
  EXPECT_EQ(LastFileSource, 2);
  xReset(f, 1);
  xSeek(f, 61);  // a slice crossing the table's wrap at 64
  char buf[10];
  ASSERT_EQ(xBlockRead(f, buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), content.substr(61, 10));
  xSeek(f, 5000);
  EXPECT_EQ(xFilePos(f), 200);
  EXPECT_EQ(xBlockRead(f, buf, 10), 0);
  // Records of 4 bytes, cut at the entry's end.
  xSeek(f, 190);
  xReset(f, 4);
  EXPECT_EQ(xBlockRead(f, buf, 2), 8);
  EXPECT_EQ(xBlockRead(f, buf, 2), 2);
}

// The reader that reads a disk file a block at a time hands out what xBlockRead hands out field
// by field: the same bytes, counts and positions, across block borders, for requests larger than a
// block, after seeks inside and outside what it read ahead, at and past the end; an archive entry
// likewise. Each step is a read of n bytes, or a seek (n < 0) to position -n - 1.
TEST_F(Repository, BlockReaderReadsAsTheLayerDoes) {
  std::string content;
  for (int i = 0; i < 40000; ++i) content.push_back(static_cast<char>((i * 131) >> 3));
  std::filesystem::create_directories(root_ + "data");
  WriteFileBytes(root_ + "data/big.bin", content);
  MakeArchive({{"data\\packed.bin", content}});
  const std::vector<int32_t> steps = {
      1,      2,     4,      21,      16300, 200,  -(10 + 1),  4,      -(16000 + 1), 8, 30000,
      -(39990 + 1), 4, 4,   4,       4,     0,    -(5 + 1),   16384,  16385,        3, -(40000 + 1),
      1,      -(39999 + 1), 2,      1,     -(50000 + 1), 4,  -(0 + 1), 40001,        1};
  for (const char* name : {"data\\big.bin", "DATA\\PACKED.BIN"}) {
    TRepositoryFile direct, blocked;
    xAssign(direct, name);
    xAssign(blocked, name);
    ASSERT_EQ(direct.Opened, 1) << name;
    xReset(direct, 1);
    xReset(blocked, 1);
    TRepositoryReader reader(blocked);
    std::vector<char> a(50000), b(50000);
    for (size_t i = 0; i < steps.size(); ++i) {
      const int32_t n = steps[i];
      if (n < 0) {
        xSeek(direct, -n - 1);
        reader.Seek(-n - 1);
      } else {
        std::fill(a.begin(), a.end(), '\x55');
        std::fill(b.begin(), b.end(), '\x55');
        ASSERT_EQ(reader.Read(b.data(), n), xBlockRead(direct, a.data(), n)) << name << ", step " << i;
        ASSERT_EQ(a, b) << name << ", step " << i;
      }
      ASSERT_EQ(reader.Position(), xFilePos(direct)) << name << ", step " << i;
    }
    EXPECT_EQ(reader.AtEnd(), std::string(name) == "data\\big.bin") << "only a disk file is read ahead";
  }
}

TEST_F(Repository, ReadLnOverCrLfAndLfOnlyFiles) {
  WriteFileBytes(root_ + "crlf.txt", "AB\r\nC");
  TRepositoryFile f;
  xAssign(f, "CRLF.TXT");
  xReset(f, 1);
  std::string line;
  xReadLn(f, line);
  EXPECT_EQ(line, "AB");
  xReadLn(f, line);
  EXPECT_EQ(line, "C");
  EXPECT_TRUE(xEof(f));
  xReadLn(f, line);
  EXPECT_EQ(line, "");
  xClose(f);

  // A final CR puts the position one past the end.
  WriteFileBytes(root_ + "lastcr.txt", "XY\r");
  xAssign(f, "lastcr.txt");
  xReset(f, 1);
  xReadLn(f, line);
  EXPECT_EQ(line, "XY");
  EXPECT_EQ(xFilePos(f), 4);
  EXPECT_TRUE(xEof(f));
  xClose(f);

  // LF alone ends a line too.
  std::string lf;
  for (int i = 0; i < 100; ++i) lf += "line" + std::to_string(i) + "\n";
  WriteFileBytes(root_ + "lf.txt", lf);
  xAssign(f, "lf.txt");
  xReset(f, 1);
  for (int i = 0; i < 100; ++i) {
    xReadLn(f, line);
    ASSERT_EQ(line, "line" + std::to_string(i));
  }
  EXPECT_TRUE(xEof(f));
  xClose(f);

  // The capacity of the target cuts the line.
  WriteFileBytes(root_ + "long.txt", std::string(40, 'k') + "\r\n");
  xAssign(f, "long.txt");
  xReset(f, 1);
  ShortString<31> shortLine;
  xReadLn(f, shortLine);
  EXPECT_EQ(shortLine.str(), std::string(31, 'k'));
  xClose(f);
}

// The rule of a line as the archive reads it: the next 255 bytes, cut before the first CR or LF,
// then the position set past an LF, or past a CR and the byte after it.
std::string ReferenceLine(TRepositoryFile& f, size_t maxLen) {
  char buf[255];
  const int32_t got = xBlockRead(f, buf, 255);
  if (got <= 0) return std::string();
  std::string t(buf, static_cast<size_t>(got));
  const size_t end = t.find_first_of("\r\n");
  if (end != std::string::npos) {
    const int32_t skip = t[end] == '\r' ? 2 : 1;
    t.resize(end);
    xSeek(f, xFilePos(f) - (got - static_cast<int32_t>(end)) + skip);
  }
  return t.substr(0, std::min(maxLen, t.size()));
}

// A file on disk gives the lines and positions of that rule, whatever stands around the CRs, and
// block reads after a line go on from the position the line left.
TEST_F(Repository, ReadLnOnDiskFollowsTheRuleOfTheNext255Bytes) {
  const std::string cases[] = {
      "",
      "\r",
      "\r\r\r",
      "AB\r\nCD\r\n",
      "AB\rXCD\rYEF",
      "no end",
      std::string(254, 'a') + "\r\nnext\r\n",
      std::string(255, 'b') + "\r\nnext",
      std::string(256, 'c') + "\r",
      std::string(600, 'd') + "\r\n\r\n;x\n\r\n" + std::string(300, 'e'),
      "last\r",
      "AB\nCD\n",
      "\n\r\n\n\r",
      "A\n\rB\r\nC\rD",
      std::string(254, 'f') + "\nnext\n",
      std::string(255, 'g') + "\nnext",
      std::string(400, 'h') + "\n",
  };
  int n = 0;
  for (const std::string& content : cases) {
    const std::string name = "case" + std::to_string(n++) + ".txt";
    WriteFileBytes(root_ + name, content);
    for (const size_t maxLen : {size_t{255}, size_t{3}}) {
      TRepositoryFile f, ref;
      xAssign(f, name);
      xReset(f, 1);
      xAssign(ref, name);
      xReset(ref, 1);
      for (int line = 0; line < 12; ++line) {
        std::string got;
        xReadLn(f, got, maxLen);
        EXPECT_EQ(got, ReferenceLine(ref, maxLen)) << name << " line " << line;
        EXPECT_EQ(xFilePos(f), xFilePos(ref)) << name << " line " << line;
        EXPECT_EQ(xEof(f), xEof(ref)) << name << " line " << line;
        if (line == 1) {
          char a[4] = {}, b[4] = {};
          const int32_t na = xBlockRead(f, a, 4), nb = xBlockRead(ref, b, 4);
          ASSERT_EQ(na, nb) << name;
          EXPECT_EQ(std::string(a, static_cast<size_t>(std::max(na, 0))), std::string(b, static_cast<size_t>(std::max(nb, 0))))
              << name;
          EXPECT_EQ(xFilePos(f), xFilePos(ref)) << name;
        }
      }
    }
  }
}

// A file written on this system ends its lines with LF alone: on disk and in the archive, it reads
// as the same lines as its CR LF original.
TEST_F(Repository, ReadLnGivesAFileAndItsLfOnlyCopyTheSameLines) {
  const std::string crlf = "; list\r\nA.BMP\r\n\r\nb.bmp\r\n" + std::string(300, 'k') + "\r\nlast";
  const std::string lf = testing_support::LfOnly(crlf);
  WriteFileBytes(root_ + "crlf.txt", crlf);
  WriteFileBytes(root_ + "lf.txt", lf);
  MakeArchive({{"ARC\\CRLF.TXT", crlf}, {"ARC\\LF.TXT", lf}});
  const auto lines = [](const std::string& name) {
    TRepositoryFile f;
    xAssign(f, name);
    xReset(f, 1);
    std::vector<std::string> all;
    for (int i = 0; i < 20 && !xEof(f); ++i) {
      all.emplace_back();
      xReadLn(f, all.back());
    }
    EXPECT_TRUE(xEof(f)) << name;
    xClose(f);
    return all;
  };
  const std::vector<std::string> expected = {"; list", "A.BMP", "", "b.bmp", std::string(255, 'k'), std::string(45, 'k'),
                                             "last"};
  for (const char* name : {"crlf.txt", "lf.txt", "arc\\crlf.txt", "arc\\lf.txt"}) EXPECT_EQ(lines(name), expected) << name;
}

// A line is read byte by byte whatever the record size the handle was reset with.
TEST_F(Repository, ReadLnStaysInItsBufferWhateverTheRecordSize) {
  WriteFileBytes(root_ + "wide.txt", std::string(300, 'x') + "\r\nend");
  for (const int32_t recSize : {0, 2, 4, 1000, -3}) {
    TRepositoryFile f;
    xAssign(f, "wide.txt");
    xReset(f, recSize);
    std::string line;
    xReadLn(f, line);
    EXPECT_EQ(line, std::string(255, 'x')) << recSize;
    xReadLn(f, line);
    EXPECT_EQ(line, std::string(45, 'x')) << recSize;
    xReadLn(f, line);
    EXPECT_EQ(line, "end") << recSize;
    EXPECT_TRUE(xEof(f)) << recSize;
    EXPECT_EQ(f.RecSize, recSize);  // block reads keep their records
    xClose(f);
  }
}

// On disk only a regular file exists: a folder of the name opens but reads nothing.
TEST_F(Repository, FolderNamedLikeAFileDoesNotExist) {
  std::filesystem::create_directories(root_ + "gfx/tree.bmp");
  std::filesystem::create_directories(root_ + "news.ini");
  EXPECT_FALSE(xFileExists("gfx\\tree.bmp"));
  EXPECT_EQ(LastFileSource, 0);
  TRepositoryFile f;
  xAssign(f, "news.ini");
  EXPECT_EQ(f.Opened, 0);
  EXPECT_EQ(xFileSize(f), 0);
  // The archive is asked next.
  MakeArchive({{"GFX\\TREE.BMP", "bark"}});
  EXPECT_TRUE(xFileExists("gfx\\tree.bmp"));
  EXPECT_EQ(LastFileSource, 2);
  xAssign(f, "gfx\\tree.bmp");
  xReset(f, 1);
  char buf[8];
  ASSERT_EQ(xBlockRead(f, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "bark");
}

// A named pipe with the name of a content file: each load takes it as a file it cannot read and
// returns at once, and says that it is not a regular file. Opened as a plain file is, the pipe
// would wait for a writer that never comes.
TEST_F(Repository, NamedPipesWithContentNamesAreUnreadableAtOnce) {
  for (const char* sub : {"ui", "gfx", "vehicles"}) std::filesystem::create_directory(root_ + sub);
  WriteFileBytes(root_ + "ui/English.lgd", "K\r\nen\r\n@@\r\n^^\r\n");
  const std::string ui = root_ + "ui\\";
  const auto fatal = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const FatalError& e) {
      return e.what();
    }
    return "(no fatal stop)";
  };
  const struct {
    const char* fifo;
    std::function<void()> load;
    std::vector<std::string> warnings;
  } cases[] = {
      {"ui/Pipe.lgd",
       [&] {
         LoadLanguages(ui);
         EXPECT_EQ(Languages.Count, 1);
         EXPECT_EQ(Translate("K"), "en");
       },
       {"language: cannot be read, left out: " + ui + "Pipe.lgd"}},
      {"ui/Other.lgd",
       [&] {
         EXPECT_EQ(fatal([&] { LoadLanguageFile(1, ui + "Other.lgd"); }),
                   "FATAL ERROR: " + root_ + "ui/Other.lgd is not a regular file PROGRAM TERMINATES!");
       },
       {}},
      {"gfx/PIPE.BMP", [] { EXPECT_FALSE(Gra_LoadTexture(1001, "gfx\\", "PIPE.BMP", 0, true, 0)); },
       {"gfx/PIPE.BMP is not a regular file"}},
      {"vehicles/pipe.msh2",
       [&] {
         const auto mesh = std::make_unique<TMesh2>();
         // Taken as no file: the loader turns to the stand-in, which this folder lacks.
         EXPECT_EQ(fatal([&] { LoadMesh2(*mesh, "vehicles\\", "pipe.msh2"); }),
                   "FATAL ERROR: QZRepository: xReset: There was an error with this file: VEHICLES\\NOMESH.MSH2 "
                   "PROGRAM TERMINATES!");
         EXPECT_EQ(Mesh2FileFault("vehicles\\", "pipe.msh2"), "is not a regular file");
       },
       {"ERROR: vehicles/pipe.msh2 is not a regular file"}},
      {"data.arc", [&] { EXPECT_FALSE(xOpenArchive(root_ + "data.arc", {{"A", 1, 0}})); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    ASSERT_EQ(mkfifo((root_ + c.fifo).c_str(), 0600), 0);
    FreeLanguages();
    testing_support::CaptureDebugger();
    EXPECT_TRUE(testing_support::EndsWithoutWaitingOnPipe(root_ + c.fifo, c.load));
    EXPECT_EQ(Warnings(), c.warnings);
    platform::SetDebuggerSink(nullptr);
    std::filesystem::remove(root_ + c.fifo);
  }
  FreeLanguages();
}

TEST_F(Repository, MixedCaseTreeResolvesFromUpperCaseNames) {
  std::filesystem::create_directories(root_ + "Vehicles/Meshes");
  WriteFileBytes(root_ + "Vehicles/Meshes/Bus.msh2", "mesh");
  EXPECT_TRUE(xFileExists("VEHICLES\\MESHES\\BUS.MSH2"));
  EXPECT_EQ(LastFileSource, 1);
  TRepositoryFile f;
  xAssign(f, "vehicles\\meshes\\bus.msh2");
  EXPECT_EQ(f.Name, "VEHICLES\\MESHES\\BUS.MSH2");
  EXPECT_EQ(xFileSize(f), 4);
  // An absolute name stays absolute.
  xAssign(f, root_ + "Vehicles\\MESHES\\bus.MSH2");
  EXPECT_EQ(f.Opened, 1);
  EXPECT_FALSE(xFileExists("VEHICLES\\MESHES\\CAR.MSH2"));
  EXPECT_EQ(LastFileSource, 0);
}

// A file is opened by the whole name its check found it by, however long. Names of 254 characters
// and more, from a long file name in a folder (relative, as the programs give names of the data
// folders) and from a deep folder (absolute, as a work folder joined to a name gives them). Beside
// the long file, one under the name's first 255 characters holds other bytes: a handle that
// opened by a cut name would read those, or, where the cut falls in a folder's name, find nothing
// and stop the program at the open.
TEST_F(Repository, ALongNameOpensTheFileItsCheckFound) {
  struct Case {
    const char* what;
    size_t length;  // of the name given
    bool deep;      // a deep folder, else a long file name in "gfx"
  };
  const Case cases[] = {
      {"long file name", 254, false}, {"long file name", 255, false}, {"long file name", 256, false},
      {"long file name", 259, false}, {"deep folder", 254, true},     {"deep folder", 255, true},
      {"deep folder", 256, true},     {"deep folder", 300, true},     {"deep folder", 700, true},
  };
  std::filesystem::create_directories(root_ + "gfx");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(c.length));
    std::string name, disk;  // as given (with '\'), and on the disk
    if (c.deep) {
      const std::string folder = testing_support::MakeDeepFolder(c.length - 8);
      disk = folder + "mesh.bin";
      name = folder.substr(0, folder.size() - 1) + "\\mesh.bin";
    } else {
      const std::string file = std::string(c.length - 8, 'w') + ".bin";
      disk = root_ + "gfx/" + file;
      name = "gfx\\" + file;
    }
    ASSERT_EQ(name.size(), c.length);
    const std::string content = "the whole name's file";
    WriteFileBytes(disk, content);
    if (!c.deep && c.length > 255) WriteFileBytes(root_ + "gfx/" + name.substr(4, 251), "a cut name's file");

    ASSERT_TRUE(xFileExists(name));
    TRepositoryFile f;
    xAssign(f, name);
    EXPECT_EQ(f.Name.size(), name.size());
    ASSERT_EQ(f.Opened, 1);
    EXPECT_EQ(xFileSize(f), static_cast<int32_t>(content.size()));
    xReset(f, 1);  // the engine's reader: a stop here throws
    std::string read(content.size() + 4, '\0');
    read.resize(static_cast<size_t>(xBlockRead(f, read.data(), static_cast<int32_t>(read.size()))));
    EXPECT_EQ(read, content);
  }
}

// A record's name (Windows-1252) names the file the disk holds under the same letters in UTF-8,
// else the one under the name's bytes as a Windows-1252 system wrote them. Bytes that form UTF-8
// spell another name on the disk and are never taken for the record's; a folder is no file. Where
// no file is found, the name is the disk's spelling.
TEST_F(Repository, ARecordsNameFindsItsFileInUtf8OrByItsOwnBytes) {
  struct Case {
    const char* what;
    std::string record;
    std::vector<std::string> files, folders;  // in the folder looked at
    std::string found;
  };
  const std::string cafe = "Caf\xE9.bmp", cafeUtf8 = "Caf\xC3\xA9.bmp";
  const Case cases[] = {
      {"ASCII", "Bus.bmp", {}, {}, "Bus.bmp"},
      {"UTF-8 alone", cafe, {cafeUtf8}, {}, cafeUtf8},
      {"the record's bytes alone", cafe, {cafe}, {}, cafe},
      {"both", cafe, {cafe, cafeUtf8}, {}, cafeUtf8},
      {"neither", cafe, {}, {}, cafeUtf8},
      {"a folder under the record's bytes", cafe, {}, {cafe}, cafeUtf8},
      {"bytes that form UTF-8", "Ofen-\xC3\xA4.bmp", {"Ofen-\xC3\xA4.bmp"}, {}, "Ofen-\xC3\x83\xC2\xA4.bmp"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "gfx" + std::to_string(++n);
    std::filesystem::create_directory(root_ + folder);
    for (const std::string& file : c.files) WriteFileBytes(root_ + folder + "/" + file, "BM");
    for (const std::string& sub : c.folders) std::filesystem::create_directory(root_ + folder + "/" + sub);
    EXPECT_EQ(xRecordFileName(folder + "\\", c.record), c.found);
  }
}

TEST_F(Repository, MissingFilesStopAtTheirFirstUse) {
  struct Case {
    std::string name;
    void (*use)(TRepositoryFile&);
    std::string message;
  };
  const Case cases[] = {
      {"", [](TRepositoryFile& f) { xReset(f, 1); },
       "FATAL ERROR: QZRepository: xReset: There was an error with this file:  PROGRAM TERMINATES!"},
      {"gfx\\none.bmp", [](TRepositoryFile& f) { xReset(f, 1); },
       "FATAL ERROR: QZRepository: xReset: There was an error with this file: GFX\\NONE.BMP PROGRAM TERMINATES!"},
      {"none.txt", [](TRepositoryFile& f) { xSeek(f, 0); },
       "FATAL ERROR: QZRepository: xSeek: There was an error with this file: NONE.TXT PROGRAM TERMINATES!"},
      {"none.txt", [](TRepositoryFile& f) {
         char b[1];
         xBlockRead(f, b, 1);
       },
       "FATAL ERROR: QZRepository: xBlockRead: There was an error with this file: NONE.TXT PROGRAM TERMINATES!"},
  };
  for (const Case& c : cases) {
    TRepositoryFile f;
    xAssign(f, c.name);
    EXPECT_EQ(f.Opened, 0);
    EXPECT_EQ(xFileSize(f), 0);
    EXPECT_EQ(xFilePos(f), 0);
    try {
      c.use(f);
      ADD_FAILURE() << "no fatal stop for " << c.name;
    } catch (const FatalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(Repository, TheLenientReaderNeverStopsOnAHandleThatIsNotOpened) {
  WriteFileBytes(root_ + "there.txt", "0123456789");
  struct Case {
    const char* what;
    void (*assign)(TRepositoryFile&);
  };
  const Case cases[] = {
      {"never assigned", [](TRepositoryFile&) {}},
      {"empty name", [](TRepositoryFile& f) { xAssign(f, ""); }},
      {"missing name", [](TRepositoryFile& f) { xAssign(f, "gfx\\none.bmp"); }},
      {"read partly, then a missing name",
       [](TRepositoryFile& f) {
         char b[4];
         xAssign(f, "there.txt");
         xReset(f, 1);
         xBlockRead(f, b, 4);
         xAssign(f, "none.txt");
       }},
  };
  struct Lenient {
    Lenient() { RepositoryLenient = true; }
    ~Lenient() { RepositoryLenient = false; }
  } lenient;
  const size_t before = OpenFileCount();
  for (const Case& c : cases) {
    TRepositoryFile f;
    c.assign(f);
    char buffer[8] = "unread";
    try {
      xReset(f, 4);
      EXPECT_EQ(f.RecSize, 4) << c.what;
      EXPECT_EQ(xBlockRead(f, buffer, 2), 0) << c.what;
      xSeek(f, 3);
      xClose(f);
    } catch (const FatalError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
    EXPECT_STREQ(buffer, "unread") << c.what;
    EXPECT_TRUE(xEof(f)) << c.what;  // a reader that reads until the end stops at once
    EXPECT_EQ(xFilePos(f), 0) << c.what;
    EXPECT_EQ(OpenFileCount(), before) << c.what;
  }
  // An opened file reads as it does without the flag.
  TRepositoryFile f;
  xAssign(f, "there.txt");
  xReset(f, 4);
  char buffer[12] = {};
  EXPECT_EQ(xBlockRead(f, buffer, 2), 8);
  EXPECT_STREQ(buffer, "01234567");
}

// An input/output failure on a found file stops the engine's reading: the layer's error reaches the
// caller with the system's error number and the file. The lenient reader warns and reads on with
// what it got.
TEST_F(Repository, InputOutputFailuresOnAFoundFileReachTheCaller) {
  // 85 bytes, with an entry at offset 78 that the directory makes 500 bytes long.
  WriteFileBytes(root_ + "short.arc", std::string(85, 'x'));
  ASSERT_TRUE(xOpenArchive(root_ + "short.arc", {{"short.txt", 500, 78}}));
  const std::string root = root_;
  const auto error = [](int code, const std::string& what) {
    return "I/O error " + std::to_string(code) + " (" + std::strerror(code) + "): " + what;
  };
  struct Case {
    const char* what;
    std::function<int32_t(TRepositoryFile&)> read;  // the bytes it reads
    std::string error;    // what the engine's reading raises
    std::string warning;  // what the lenient reader warns instead
    int32_t lenientRead;
  };
  const Case cases[] = {
      {"a block of an archive entry shorter than its directory",
       [](TRepositoryFile& f) {
         xAssign(f, "short.txt");
         xReset(f, 1);
         char b[500];
         return xBlockRead(f, b, 500);
       },
       error(EIO, "archive entry is short: SHORT.TXT"), "QZRepository: xBlockRead: archive entry is short: SHORT.TXT",
       7},
      {"a line of it",
       [](TRepositoryFile& f) {
         xAssign(f, "short.txt");
         xReset(f, 1);
         std::string line;
         xReadLn(f, line);
         return static_cast<int32_t>(line.size());
       },
       error(EIO, "archive entry is short: SHORT.TXT"), "QZRepository: xBlockRead: archive entry is short: SHORT.TXT",
       7},
      {"a file gone before it is opened",
       [root](TRepositoryFile& f) {
         WriteFileBytes(root + "gone.txt", "0123456789");
         xAssign(f, "gone.txt");
         std::filesystem::remove(root + "gone.txt");
         xReset(f, 1);
         char b[4];
         return xBlockRead(f, b, 4);
       },
       error(ENOENT, "GONE.TXT"), "QZRepository: xReset: cannot open GONE.TXT", 0},
      {"a file read without its reset",
       [root](TRepositoryFile& f) {
         WriteFileBytes(root + "there.txt", "0123456789");
         xAssign(f, "there.txt");
         char b[4];
         return xBlockRead(f, b, 4);
       },
       error(EBADF, "there.txt is not open for reading"), "", 0},
      // The kernel's view of the process's memory is a file that fails to read at an address
      // that is not mapped.
      {"a read of the disk that fails",
       [](TRepositoryFile& f) {
         xAssign(f, "/proc/self/mem");
         xReset(f, 1);
         f.Size = 100;
         xSeek(f, 5);
         char b[4];
         return xBlockRead(f, b, 4);
       },
       error(EIO, "/proc/self/mem"), "QZRepository: xBlockRead: read error in /PROC/SELF/MEM", 0},
  };
  const size_t before = OpenFileCount();
  for (const Case& c : cases) {
    try {
      TRepositoryFile f;
      c.read(f);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const TRepositoryIoError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.what;
    }
    EXPECT_EQ(OpenFileCount(), before) << c.what;  // the handle closed its file as the error passed

    testing_support::CaptureDebugger();
    RepositoryLenient = true;
    {
      TRepositoryFile f;
      EXPECT_EQ(c.read(f), c.lenientRead) << c.what;
    }
    RepositoryLenient = false;
    EXPECT_EQ(Warnings(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.what;
    platform::SetDebuggerSink(nullptr);
  }
}

TEST_F(Repository, AHandleClosesItsFileWhenAFatalStopUnwindsPastIt) {
  WriteFileBytes(root_ + "list.txt", "A\r\nB\r\n");
  const size_t before = OpenFileCount();
  try {
    TRepositoryFile f;
    xAssign(f, "list.txt");
    xReset(f, 1);
    EXPECT_EQ(OpenFileCount(), before + 1);
    SYS_BREAKPROGRAM("stop while the file is open");
  } catch (const FatalError&) {
  }
  EXPECT_EQ(OpenFileCount(), before);
}

}  // namespace

}  // namespace test_engine_files_repository_test
