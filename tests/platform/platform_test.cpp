#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_platform_platform_test {

namespace {

TEST(DiskPath, ResolvesSystemNamesInAnyCase) {
  const std::string root = testing_support::MakeTempFolder("paths");
  std::filesystem::create_directories(root + "Gfx/Trees");
  testing_support::WriteFileBytes(root + "Gfx/Trees/Oak.Bmp", "x");
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {root + "GFX\\TREES\\OAK.BMP", root + "Gfx/Trees/Oak.Bmp"},
      {root + "gfx\\trees\\oak.bmp", root + "Gfx/Trees/Oak.Bmp"},
      {root + "Gfx/Trees/Oak.Bmp", root + "Gfx/Trees/Oak.Bmp"},
      // A name that matches nothing keeps its own spelling, so a new file can be made there.
      {root + "GFX\\new.bmp", root + "Gfx/new.bmp"},
      {root + "gfx\\", root + "Gfx/"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DiskPath(c.name), c.expected) << c.name;
}

TEST(DiskPath, ExactMatchWinsOverOtherCase) {
  const std::string root = testing_support::MakeTempFolder("exact");
  testing_support::WriteFileBytes(root + "DATA.TXT", "upper");
  testing_support::WriteFileBytes(root + "data.txt", "lower");
  EXPECT_EQ(platform::DiskPath(root + "data.txt"), root + "data.txt");
  EXPECT_EQ(platform::DiskPath(root + "DATA.TXT"), root + "DATA.TXT");
  // Neither spelling: the first in listing order.
  EXPECT_EQ(platform::DiskPath(root + "Data.txt"), root + "DATA.TXT");
}

TEST(DiskPath, AFolderGoesBeforeAFileOfTheSameNameInOtherCase) {
  const std::string root = testing_support::MakeTempFolder("folderfirst");
  testing_support::WriteFileBytes(root + "ITEM", "file");
  std::filesystem::create_directories(root + "item");
  std::filesystem::create_directories(root + "Item");
  testing_support::WriteFileBytes(root + "notes.txt", "");
  testing_support::WriteFileBytes(root + "NOTES.txt", "");
  // "ITEM" is first in listing order, but a folder is taken before any file.
  EXPECT_EQ(platform::DiskPath(root + "iTEM"), root + "Item");
  EXPECT_EQ(platform::DiskPath(root + "ITEM\\x.bmp"), root + "ITEM/x.bmp");
  EXPECT_EQ(platform::DiskPath(root + "iTeM\\x.bmp"), root + "Item/x.bmp");
  EXPECT_EQ(platform::DiskPath(root + "Notes.TXT"), root + "NOTES.txt");
  // A file made after an earlier lookup is found by the next one.
  EXPECT_EQ(platform::DiskPath(root + "LATER.TXT"), root + "LATER.TXT");
  testing_support::WriteFileBytes(root + "later.txt", "");
  EXPECT_EQ(platform::DiskPath(root + "LATER.TXT"), root + "later.txt");
}

// Inside a LookupScope every answer is the one the disk gives without it: names in any case,
// folders before files, missing names, names under files, links, and names the walk keeps as
// written. Each name is asked twice inside the scope, so the second answer comes from what was kept.
TEST(LookupScope, AnswersAsTheDiskDoes) {
  const std::string root = testing_support::MakeTempFolder("lookups");
  std::filesystem::create_directories(root + "Gfx/Sub");
  std::filesystem::create_directories(root + "item");
  testing_support::WriteFileBytes(root + "ITEM", "file");
  testing_support::WriteFileBytes(root + "Gfx/Lamp.BMP", "x");
  testing_support::WriteFileBytes(root + "Gfx/lamp.bmp", "y");
  testing_support::WriteFileBytes(root + "Gfx/Sub/Deep.txt", "z");
  std::filesystem::create_symlink(root + "Gfx/Lamp.BMP", root + "Gfx/Link.bmp");
  std::filesystem::create_symlink(root + "nowhere", root + "Gfx/DANGLING.bmp");
  std::filesystem::create_symlink(root + "nowhere", root + "Gfx/dangling2.bmp");
  testing_support::WriteFileBytes(root + "Gfx/Dangling2.BMP", "w");
  std::vector<std::string> names = {
      "GFX\\LAMP.BMP",     "gfx\\Lamp.BMP",   "gfx\\lamp.bmp",    "Gfx/LAMP.bmp",        "GFX\\SUB\\DEEP.TXT",
      "gfx\\sub\\",        "GFX\\MISSING.BMP", "missing\\x.bmp",   "ITEM",                "iTem\\x.bmp",
      "ITEM\\x.bmp",       "gfx\\link.BMP",   "gfx\\dangling.bmp", "GFX\\DANGLING2.BMP", "gfx\\.\\lamp.bmp",
      "gfx\\..\\item",     "gfx\\\\lamp.bmp", "GFX",               "",                    std::string("gf\0x", 4)};
  // Names holding a NUL byte, as texture names read from files may: the system sees each up to
  // that byte, and what follows it is carried into the path.
  for (const char* tail : {"", "x", "LAMP.BMP", "\\lamp.bmp", "\\sub\\deep.txt"})
    for (const std::string head : {"GFX\\LAMP.BMP", "gfx\\lamp.bmp", "gfx\\Lamp.BMP", "gfx\\", "gfx", "Gfx\\sub",
                                   "gfx\\missing.bmp", "ITEM", "iTem", "gfx\\.", "gfx\\..", ""})
      names.push_back(head + std::string(1, '\0') + tail);
  names.push_back(std::string("gfx\\lamp\0.bmp\\\0\\x", 17));
  // Names below a folder that holds no entry of the next name in any case, however they go on.
  for (const std::string tail : {"x.bmp", "SUB\\Deep.txt", "..\\LAMP.BMP", ".\\", "\\\\x", "sub\\", "a\\..\\..\\lamp.bmp"})
    for (const std::string head : {"GFX\\NOSUCH\\", "missing\\", "gfx\\nosuch\\deeper\\"}) names.push_back(head + tail);
  names.push_back(std::string("gfx\\nosuch\\a\0b\\lamp.bmp", 23));
  std::string many = "GFX";
  for (int i = 0; i < 100; ++i) many += i % 3 == 0 ? "\\" : i % 3 == 1 ? "\\x" : "\\..";
  names.push_back(many);
  // Names at the longest a folder entry may have and past it, one of them found in other case.
  testing_support::WriteFileBytes(root + "Gfx/" + std::string(255, 'l'), "v");
  for (const size_t length : {255, 256, 257, 300}) names.push_back("GFX\\" + std::string(length, 'L'));
  std::vector<std::string> paths, plainPaths;
  std::vector<bool> plainFiles;
  std::vector<platform::ReadProbe> plainProbes;
  for (const std::string& n : names) {
    plainPaths.push_back(platform::DiskPath(root + n));
    plainFiles.push_back(platform::IsRegularFile(plainPaths.back()));
    plainProbes.push_back(platform::ProbeForReading(plainPaths.back()));
  }
  {
    const platform::LookupScope scope;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < names.size(); ++i) {
        const std::string p = platform::DiskPath(root + names[i]);
        EXPECT_EQ(p, plainPaths[i]) << names[i] << " pass " << pass;
        EXPECT_EQ(platform::IsRegularFile(p), plainFiles[i]) << names[i] << " pass " << pass;
        const platform::ReadProbe probe = platform::ProbeForReading(p);
        EXPECT_EQ(probe.Opens, plainProbes[i].Opens) << names[i] << " pass " << pass;
        EXPECT_EQ(probe.Size, plainProbes[i].Size) << names[i] << " pass " << pass;
        // A name the kept listing of its folder does not hold is no file.
        EXPECT_EQ(platform::IsRegularFile(root + "Gfx/" + "NoSuch" + std::to_string(i)), false);
      }
    }
  }
}

// What a scope kept is dropped at its end and by the program's own writes within it; an append to
// a file known to exist keeps it.
TEST(LookupScope, SeesWritesOfTheProgramAndForgetsAtItsEnd) {
  const std::string root = testing_support::MakeTempFolder("lookupwrites");
  std::filesystem::create_directories(root + "gfx");
  const std::string lamp = root + "GFX\\LAMP.BMP";
  {
    const platform::LookupScope scope;
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/LAMP.BMP");
    EXPECT_FALSE(platform::IsRegularFile(root + "gfx/lamp.bmp"));
    // A write the program makes and notes: seen at once.
    testing_support::WriteFileBytes(root + "gfx/lamp.bmp", "x");
    platform::NoteFileWritten(root + "gfx/lamp.bmp");
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/lamp.bmp");
    EXPECT_TRUE(platform::IsRegularFile(root + "gfx/lamp.bmp"));
    EXPECT_EQ(platform::ProbeForReading(root + "gfx/lamp.bmp").Size, 1);
    // A rewrite of that file changes no name: what was kept stays right, but for its size.
    testing_support::WriteFileBytes(root + "gfx/lamp.bmp", "xy");
    platform::NoteFileWritten(root + "gfx/lamp.bmp");
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/lamp.bmp");
    EXPECT_EQ(platform::ProbeForReading(root + "gfx/lamp.bmp").Size, 2);
    // A removal.
    std::filesystem::remove(root + "gfx/lamp.bmp");
    platform::NoteFolderChanged();
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/LAMP.BMP");
    EXPECT_FALSE(platform::IsRegularFile(root + "gfx/lamp.bmp"));
    {
      // A nested scope ends without dropping what the outer one keeps.
      const platform::LookupScope inner;
      EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/LAMP.BMP");
    }
    // A save through the platform layer.
    const std::string data = "saved";
    ASSERT_TRUE(platform::SaveFileReplacing(root + "gfx/Lamp.bmp", {{data.data(), data.size()}}));
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/Lamp.bmp");
    EXPECT_TRUE(platform::IsRegularFile(root + "gfx/Lamp.bmp"));
  }
  // A new file in one folder, with the folder listed under another name (a link) and another
  // folder listed beside it: seen under every name, and the other folder's answers stay right.
  std::filesystem::create_directories(root + "ui");
  testing_support::WriteFileBytes(root + "ui/Font.bmp", "f");
  std::filesystem::create_directory_symlink(root + "gfx", root + "alias");
  {
    const platform::LookupScope scope;
    EXPECT_EQ(platform::DiskPath(root + "ALIAS\\NEW.BMP"), root + "alias/NEW.BMP");
    EXPECT_EQ(platform::DiskPath(root + "GFX\\NEW.BMP"), root + "gfx/NEW.BMP");
    EXPECT_EQ(platform::DiskPath(root + "UI\\FONT.BMP"), root + "ui/Font.bmp");
    EXPECT_FALSE(platform::IsRegularFile(root + "alias/new.bmp"));
    testing_support::WriteFileBytes(root + "gfx/new.bmp", "n");
    platform::NoteFileWritten(root + "gfx/new.bmp");
    EXPECT_EQ(platform::DiskPath(root + "ALIAS\\NEW.BMP"), root + "alias/new.bmp");
    EXPECT_TRUE(platform::IsRegularFile(root + "alias/new.bmp"));
    EXPECT_EQ(platform::DiskPath(root + "GFX\\NEW.BMP"), root + "gfx/new.bmp");
    EXPECT_EQ(platform::DiskPath(root + "UI\\FONT.BMP"), root + "ui/Font.bmp");
    EXPECT_FALSE(platform::IsRegularFile(root + "ui/font.bmp"));
    // Written through the link, seen in the folder itself.
    testing_support::WriteFileBytes(root + "alias/other.bmp", "o");
    platform::NoteFileWritten(root + "alias/other.bmp");
    EXPECT_EQ(platform::DiskPath(root + "GFX\\OTHER.BMP"), root + "gfx/other.bmp");
    std::filesystem::remove(root + "gfx/new.bmp");
    std::filesystem::remove(root + "gfx/other.bmp");
    platform::NoteFolderChanged();
  }
  std::filesystem::remove(root + "alias");
  // A file made by someone else between two scopes is found by the second.
  std::filesystem::remove(root + "gfx/Lamp.bmp");
  {
    const platform::LookupScope scope;
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/LAMP.BMP");
  }
  testing_support::WriteFileBytes(root + "gfx/lamp.bmp", "x");
  {
    const platform::LookupScope scope;
    EXPECT_EQ(platform::DiskPath(lamp), root + "gfx/lamp.bmp");
    EXPECT_TRUE(platform::IsRegularFile(root + "gfx/lamp.bmp"));
  }
}

// A removed file noted as one: gone from every answer about it, in its folder's listing under any
// name of the folder too, while the answers about another folder stay right; a file of the same
// name made again is found again.
TEST(LookupScope, SeesARemovedFileUnderEveryNameOfItsFolder) {
  const std::string root = testing_support::MakeTempFolder("lookupremoved");
  std::filesystem::create_directories(root + "gfx");
  std::filesystem::create_directories(root + "ui");
  std::filesystem::create_directory_symlink(root + "gfx", root + "alias");
  testing_support::WriteFileBytes(root + "gfx/log.txt", "x");
  testing_support::WriteFileBytes(root + "ui/Font.bmp", "f");
  const platform::LookupScope scope;
  EXPECT_EQ(platform::DiskPath(root + "ALIAS\\LOG.TXT"), root + "alias/log.txt");
  EXPECT_TRUE(platform::IsRegularFile(root + "gfx/log.txt"));
  EXPECT_EQ(platform::DiskPath(root + "UI\\FONT.BMP"), root + "ui/Font.bmp");
  const uint64_t stamp = platform::ContentsStamp();
  std::filesystem::remove(root + "gfx/log.txt");
  platform::NoteFileRemoved(root + "gfx/log.txt");
  EXPECT_NE(platform::ContentsStamp(), stamp);
  EXPECT_FALSE(platform::IsRegularFile(root + "gfx/log.txt"));
  EXPECT_FALSE(platform::ProbeForReading(root + "gfx/log.txt").Opens);
  EXPECT_EQ(platform::DiskPath(root + "ALIAS\\LOG.TXT"), root + "alias/LOG.TXT");
  EXPECT_EQ(platform::DiskPath(root + "UI\\FONT.BMP"), root + "ui/Font.bmp");
  testing_support::WriteFileBytes(root + "gfx/Log.txt", "y");
  platform::NoteFileWritten(root + "gfx/Log.txt");
  EXPECT_EQ(platform::DiskPath(root + "ALIAS\\LOG.TXT"), root + "alias/Log.txt");
  std::filesystem::remove(root + "alias");
}

// The stamp under which a reader may keep what it made of a file: none outside a scope, one for
// as long as nothing is written, removed, renamed or started, and never the same again.
TEST(LookupScope, ContentsStampChangesWithEveryChange) {
  const std::string root = testing_support::MakeTempFolder("lookupstamp");
  const std::string file = root + "news.ini";
  testing_support::WriteFileBytes(file, "x");
  EXPECT_EQ(platform::ContentsStamp(), 0u);
  std::vector<uint64_t> seen;
  {
    const platform::LookupScope scope;
    seen.push_back(platform::ContentsStamp());
    EXPECT_NE(seen.back(), 0u);
    EXPECT_TRUE(platform::IsRegularFile(file));
    EXPECT_EQ(platform::ContentsStamp(), seen.back());  // asking changes nothing
    {
      const platform::LookupScope inner;
      EXPECT_EQ(platform::ContentsStamp(), seen.back());
    }
    EXPECT_EQ(platform::ContentsStamp(), seen.back());
    // A rewrite of a file known to exist keeps the names but not the bytes.
    testing_support::WriteFileBytes(file, "xy");
    platform::NoteFileWritten(file);
    seen.push_back(platform::ContentsStamp());
    platform::NoteFileWritten(root + "other.ini");
    seen.push_back(platform::ContentsStamp());
    platform::NoteFolderChanged();
    seen.push_back(platform::ContentsStamp());
    const std::string data = "saved";
    ASSERT_TRUE(platform::SaveFileReplacing(file, {{data.data(), data.size()}}));
    seen.push_back(platform::ContentsStamp());
    EXPECT_EQ(platform::RunProcessAndWait("/bin/true", {}), 0);
    seen.push_back(platform::ContentsStamp());
  }
  EXPECT_EQ(platform::ContentsStamp(), 0u);
  {
    const platform::LookupScope scope;
    seen.push_back(platform::ContentsStamp());
  }
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST(ListFolder, SortsWithoutRegardToCase) {
  const std::string root = testing_support::MakeTempFolder("list");
  for (const char* n : {"b.vif", "A.vif", "c.VIF"}) testing_support::WriteFileBytes(root + n, "");
  std::filesystem::create_directories(root + "Sub");
  EXPECT_EQ(platform::ListFolder(root, false), (std::vector<std::string>{"A.vif", "b.vif", "c.VIF"}));
  EXPECT_EQ(platform::ListFolder(root, true), (std::vector<std::string>{"Sub"}));
}

// Only a regular file is opened: anything else is refused by its kind, with the "not a regular
// file" text, before an open could run a device's driver or wake a pipe's writer. A watch on the
// folder sees every open of its entries.
TEST(OpenRegularFd, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
  const std::string root = testing_support::MakeTempFolder("kinds");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, root.c_str(), IN_OPEN), 0);
  // The names opened in the folder since the last call.
  const auto opened = [&] {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof(buffer))) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        names.push_back(e->len ? e->name : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return names;
  };

  const std::string socketPath = root + "zug.sock";
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(symlink("/dev/null", (root + "zug.vif").c_str()), 0);
  ASSERT_EQ(mkfifo((root + "zug.mas").c_str(), 0600), 0);
  std::filesystem::create_directory(root + "zug.msh2");
  const char* const kinds[] = {"zug.sock", "zug.vif", "zug.mas", "zug.msh2", "/dev/null"};
  for (const std::string name : kinds) {
    const std::string path = name[0] == '/' ? name : root + name;
    errno = EINVAL;
    EXPECT_EQ(platform::OpenRegularFd(path), -1) << name;
    EXPECT_EQ(platform::OpenFailedText(errno, path), platform::NotRegularFileText(path)) << name;
    errno = EINVAL;
    EXPECT_EQ(platform::OpenRegularForReading(path), nullptr) << name;
    EXPECT_EQ(errno, 0) << name;
    EXPECT_FALSE(platform::ProbeForReading(path).Opens) << name;
  }
  EXPECT_EQ(opened(), std::vector<std::string>{});

  // A regular file still opens, and the watch sees it.
  testing_support::WriteFileBytes(root + "bus.vif", "bus");
  opened();
  const int fd = platform::OpenRegularFd(root + "bus.vif");
  ASSERT_GE(fd, 0);
  char bytes[4] = {};
  EXPECT_EQ(read(fd, bytes, sizeof(bytes)), 3);
  EXPECT_EQ(std::string(bytes), "bus");
  close(fd);
  EXPECT_EQ(opened(), std::vector<std::string>{"bus.vif"});
  close(sock);
  close(watch);
}

// The names in a folder that were opened, changed or made since the last call, as a watch of the
// folder sees them.
class FolderWatch {
 public:
  explicit FolderWatch(const std::vector<std::string>& folders) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& f : folders)
      if (inotify_add_watch(fd_, f.c_str(), IN_OPEN | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVE | IN_ATTRIB) < 0)
        ADD_FAILURE() << "cannot watch " << f;
  }
  ~FolderWatch() { close(fd_); }
  std::vector<std::string> Seen() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof(buffer))) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        names.push_back(e->len ? e->name : ".");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return names;
  }

 private:
  int fd_;
};

// Whatever a pipe, a socket, a folder, a device or a link to one under the name: the save and every
// open for writing refuse it by its kind, at once, without opening it or writing anything beside it,
// and name the path given. A regular file and a new one are written as fopen writes them.
TEST(WritingFiles, RefusesWhatIsNoRegularFileAndWritesAsFopenDoes) {
  const std::string root = testing_support::MakeTempFolder("writes");
  const testing_support::OtherThanFiles others(root, ".bif");
  std::vector<std::string> paths;
  for (const auto& n : others.Nodes()) paths.push_back(root + n.Name);
  const std::string outside = std::filesystem::read_symlink(root + "outside.bif").parent_path().string();
  const std::vector<std::string> entries = testing_support::FolderEntries(root);
  FolderWatch watch({root, outside, root + "folder.bif"});
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string before = testing_support::OtherThanFiles::State(path);
    const std::string bytes = "new bytes";
    platform::SaveFailure failure;
    EXPECT_FALSE(platform::SaveFileReplacing(path, {{bytes.data(), bytes.size()}}, &failure));
    EXPECT_EQ(failure.Step, platform::SaveStep::NotRegular);
    EXPECT_EQ(failure.Errno, 0);
    EXPECT_EQ(failure.Path, path);
    EXPECT_EQ(platform::SaveFailureWhy(failure), platform::NotRegularFileText(path));
    for (const platform::WriteMode mode : {platform::WriteMode::Truncate, platform::WriteMode::Append}) {
      errno = EINVAL;
      EXPECT_EQ(platform::OpenRegularFdForWriting(path, mode), -1);
      EXPECT_EQ(errno, 0);
      errno = EINVAL;
      EXPECT_EQ(platform::OpenRegularForWriting(path, mode), nullptr);
      EXPECT_EQ(platform::OpenFailedText(errno, path), platform::NotRegularFileText(path));
    }
    EXPECT_EQ(platform::OpenRegularFdForWriting(path, platform::WriteMode::New), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(platform::IsOtherThanRegularFile(path));
    EXPECT_EQ(testing_support::OtherThanFiles::State(path), before);
    EXPECT_EQ(watch.Seen(), std::vector<std::string>{});
  }
  EXPECT_EQ(testing_support::FolderEntries(root), entries);
  // The system's null device too, for the opens only: a save that went wrong would put a file in
  // its place for every process of the machine (the device above is the folder's own).
  for (const platform::WriteMode mode : {platform::WriteMode::Truncate, platform::WriteMode::Append}) {
    errno = EINVAL;
    EXPECT_EQ(platform::OpenRegularFdForWriting("/dev/null", mode), -1);
    EXPECT_EQ(errno, 0);
  }

  // A regular file: emptied, or lengthened at its end; a new one made, also where a link to
  // nothing points. Made new only where no name is, whatever it names.
  const std::string file = root + "mill.bif";
  testing_support::WriteFileBytes(file, "old bytes");
  EXPECT_FALSE(platform::IsOtherThanRegularFile(file));
  EXPECT_FALSE(platform::IsOtherThanRegularFile(root + "none.bif"));
  std::filesystem::create_symlink("made.bif", root + "dangling.bif");
  EXPECT_FALSE(platform::IsOtherThanRegularFile(root + "dangling.bif"));
  const auto write = [](const std::string& path, platform::WriteMode mode, const std::string& bytes) {
    std::FILE* f = platform::OpenRegularForWriting(path, mode);
    if (!f) return false;
    std::fputs(bytes.c_str(), f);
    return std::fclose(f) == 0;
  };
  ASSERT_TRUE(write(file, platform::WriteMode::Append, ", more"));
  EXPECT_EQ(testing_support::ReadFileBytes(file), "old bytes, more");
  ASSERT_TRUE(write(file, platform::WriteMode::Truncate, "new"));
  EXPECT_EQ(testing_support::ReadFileBytes(file), "new");
  ASSERT_TRUE(write(root + "dangling.bif", platform::WriteMode::Truncate, "behind"));
  EXPECT_EQ(testing_support::ReadFileBytes(root + "made.bif"), "behind");
  ASSERT_TRUE(write(root + "fresh.bif", platform::WriteMode::New, "fresh"));
  EXPECT_EQ(testing_support::ReadFileBytes(root + "fresh.bif"), "fresh");
  std::filesystem::create_symlink("nothing.bif", root + "nowhere.bif");
  for (const char* there : {"mill.bif", "nowhere.bif"}) {
    EXPECT_EQ(platform::OpenRegularFdForWriting(root + there, platform::WriteMode::New), -1) << there;
    EXPECT_EQ(errno, EEXIST) << there;
  }
  EXPECT_FALSE(std::filesystem::exists(root + "nothing.bif"));
  EXPECT_EQ(testing_support::ReadFileBytes(file), "new");
}

// The exit code of the program, whatever it is; -1 only for a program that could not start (127
// is also the code a program may end with itself).
// The current folder is told by its whole name, also where that is longer than a path the system
// takes in one piece; cut or left empty, a relative name taken from it led elsewhere.
TEST(CurrentFolder, IsToldWholeHoweverDeep) {
  const std::string oldDir = platform::CurrentDir();
  ASSERT_FALSE(oldDir.empty());
  for (const size_t length : {size_t{300}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{5000}, size_t{9000}}) {
    SCOPED_TRACE(length);
    const std::string folder = testing_support::EnterDeepFolder(length);
    EXPECT_EQ(platform::CurrentDir(), folder.substr(0, folder.size() - 1));
    ASSERT_TRUE(platform::SetCurrentDir(oldDir));
  }
}

TEST(Process, RunsAndWaitsForExitCode) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    int result;
  } cases[] = {
      {"/bin/sh", {"-c", "exit 3"}, 3},
      {"/bin/sh", {"-c", "exit 7"}, 7},
      {"/bin/sh", {"-c", "exit 127"}, 127},
      {"/bin/sh", {"-c", "nonexistent_tool_of_no_name"}, 127},
      {"/nonexistent/tool", {}, -1},
      {"/", {}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::RunProcessAndWait(c.program, c.args), c.result)
        << c.program << " " << (c.args.empty() ? "" : c.args.back());
  }
}

TEST(Library, LoadsByNameAndFindsEntryPoints) {
  void* gl = platform::LoadLibrary("libGL.so.1");
  ASSERT_NE(gl, nullptr);
  EXPECT_NE(platform::GetProcAddress(gl, "glClear"), nullptr);
  EXPECT_EQ(platform::GetProcAddress(gl, "glNoSuchCall"), nullptr);
  platform::FreeLibrary(gl);
  EXPECT_EQ(platform::LoadLibrary("libno-such-library.so"), nullptr);
}

// The entries of a folder that `before` did not hold.
std::vector<std::string> NewEntries(const std::string& folder, const std::vector<std::string>& before) {
  std::vector<std::string> added;
  for (const std::string& n : testing_support::FolderEntries(folder))
    if (std::find(before.begin(), before.end(), n) == before.end()) added.push_back(n);
  return added;
}

// A save that was killed between writing its temporary file and the rename leaves that file
// behind; the next save of the same file removes it, whatever it has become, and writes a new one
// of its own, never through it. What is no save's leftover of this file stays.
TEST(SaveFileReplacing, RemovesWhatAKilledSaveOfTheFileLeft) {
  const std::string root = testing_support::MakeTempFolder("stray");
  const std::string target = root + "mill.bif";
  const std::string other = root + "other.bif";
  struct Case {
    const char* stray;
    std::function<void(const std::string& left)> make;  // turns what the killed save left into the stray
    bool removed;
  };
  const Case cases[] = {
      {"a half-written file", [](const std::string&) {}, true},
      {"a read-only file",
       [](const std::string& left) { std::filesystem::permissions(left, std::filesystem::perms::owner_read); }, true},
      // Written through, the link would overwrite the file it points to.
      {"a link to another file",
       [&](const std::string& left) {
         std::filesystem::remove(left);
         std::filesystem::create_symlink(other, left);
       },
       true},
      // A folder cannot be removed, and it keeps no save from taking a name of its own.
      {"a folder",
       [](const std::string& left) {
         std::filesystem::remove(left);
         std::filesystem::create_directories(left + "/inside");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stray);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    testing_support::WriteFileBytes(target, "old");
    testing_support::WriteFileBytes(other, "not to be touched");
    // A killed save of another file leaves a temporary file that is not this file's.
    ASSERT_TRUE(testing_support::KillSaveHalfWay(root + "mill.bif.bak", 4000));
    const std::vector<std::string> kept = testing_support::FolderEntries(root);
    ASSERT_TRUE(testing_support::KillSaveHalfWay(target, 4000));
    const std::vector<std::string> left = NewEntries(root, kept);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(testing_support::ReadFileBytes(root + left[0]), std::string(2000, 'k'));
    EXPECT_EQ(testing_support::ReadFileBytes(target), "old");
    c.make(root + left[0]);
    const std::string head = "new ", body = "bytes";
    platform::SaveFailure failure;
    ASSERT_TRUE(platform::SaveFileReplacing(target, {{head.data(), head.size()}, {body.data(), body.size()}}, &failure))
        << failure.Errno << " " << failure.Path;
    EXPECT_EQ(testing_support::ReadFileBytes(target), "new bytes");
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(NewEntries(root, kept), c.removed ? std::vector<std::string>{} : left);
    EXPECT_EQ(testing_support::ReadFileBytes(other), "not to be touched");
  }
}

TEST(SaveFileReplacing, AFailedSaveLeavesTheTargetAndNoTemporaryFile) {
  const std::string root = testing_support::MakeTempFolder("failed");
  const std::string target = root + "mill.bif";
  testing_support::WriteFileBytes(target, "old");
  const std::string bytes = "new bytes";
  struct Case {
    const char* what;
    std::string path;
    platform::SaveStep step;
    size_t room = 0;  // when not 0: the most a file may grow to, as on a full disk
  };
  // Links that name each other name no file.
  std::filesystem::create_symlink("loop2.bif", root + "loop1.bif");
  std::filesystem::create_symlink("loop1.bif", root + "loop2.bif");
  const std::vector<std::string> before = testing_support::FolderEntries(root);
  const Case cases[] = {
      {"no such folder", root + "missing/mill.bif", platform::SaveStep::FolderGone},
      {"a loop of links", root + "loop1.bif", platform::SaveStep::Create},
      {"a full disk", target, platform::SaveStep::Write, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SaveFailure failure;
    std::optional<testing_support::FileSizeLimit> full;
    if (c.room > 0) full.emplace(c.room);
    EXPECT_FALSE(platform::SaveFileReplacing(c.path, {{bytes.data(), bytes.size()}}, &failure));
    full.reset();
    EXPECT_EQ(failure.Step, c.step);
    EXPECT_NE(failure.Errno, 0);
    // The failure names the file the author named, or its folder, never the save's temporary file.
    EXPECT_EQ(failure.Path.find(platform::kSaveTempSuffix), std::string::npos) << failure.Path;
    EXPECT_EQ(c.path.rfind(failure.Path, 0), 0u) << failure.Path;
  }
  EXPECT_EQ(testing_support::ReadFileBytes(target), "old");
  EXPECT_EQ(testing_support::FolderEntries(root), before);
}

// A save through a symbolic link replaces the file the link names and keeps the link; a file
// keeps its permission bits, and a new one has the usual ones.
TEST(SaveFileReplacing, KeepsALinkAndThePermissionBits) {
  namespace fs = std::filesystem;
  const std::string root = testing_support::MakeTempFolder("links");
  fs::create_directories(root + "real");
  const mode_t mask = umask(0);
  umask(mask);
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms usual = static_cast<fs::perms>(0666 & ~mask);
  struct Case {
    const char* what;
    std::string saved;               // the path saved to
    std::string file;                // the file that takes the bytes
    std::vector<std::string> links;  // link, what it names, ...: made before, and still there after
    bool exists;                     // the file is there before the save
    fs::perms mode;                  // of the file before the save, and after
  };
  const Case cases[] = {
      {"a plain file", root + "plain.bif", root + "plain.bif", {}, true, rw},
      {"a file others may write", root + "others.bif", root + "others.bif", {}, true, rw | fs::perms::others_write},
      {"a new file", root + "fresh.bif", root + "fresh.bif", {}, false, usual},
      {"a link beside the file", root + "link.bif", root + "real/a.bif", {root + "link.bif", "real/a.bif"}, true, rw},
      {"a link by its full path", root + "full.bif", root + "real/b.bif", {root + "full.bif", root + "real/b.bif"}, true,
       rw | fs::perms::group_read},
      {"a chain of links", root + "first.bif", root + "real/c.bif",
       {root + "first.bif", "real/second.bif", root + "real/second.bif", "c.bif"}, true, rw},
      {"a link to a file not made yet", root + "new.bif", root + "real/d.bif", {root + "new.bif", "real/d.bif"}, false,
       usual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i + 1 < c.links.size(); i += 2) fs::create_symlink(c.links[i + 1], c.links[i]);
    if (c.exists) {
      testing_support::WriteFileBytes(c.file, "old");
      fs::permissions(c.file, c.mode);
    }
    const std::string folder = fs::path(c.file).parent_path().string();
    std::vector<std::string> after = testing_support::FolderEntries(folder);
    if (!c.exists) after.push_back(fs::path(c.file).filename().string());
    std::sort(after.begin(), after.end());
    const std::string bytes = "new";
    platform::SaveFailure failure;
    ASSERT_TRUE(platform::SaveFileReplacing(c.saved, {{bytes.data(), bytes.size()}}, &failure))
        << failure.Errno << " " << failure.Path;
    EXPECT_EQ(testing_support::ReadFileBytes(c.file), "new");
    EXPECT_EQ(testing_support::ReadFileBytes(c.saved), "new");
    for (size_t i = 0; i + 1 < c.links.size(); i += 2) {
      EXPECT_TRUE(fs::is_symlink(c.links[i])) << c.links[i];
      EXPECT_EQ(fs::read_symlink(c.links[i]).string(), c.links[i + 1]);
    }
    EXPECT_EQ(fs::symlink_status(c.file).permissions(), c.mode);
    EXPECT_EQ(testing_support::FolderEntries(folder), after);
  }
}

// A file the process may not write by its permission bits, or any file of a folder it may not write,
// is neither replaced by a save nor opened to be emptied or added to: the save says the file (or
// the folder) is read-only, and the file keeps its inode, its time and its bytes, with nothing new
// beside it. The bits of the class that applies count, the owner's for one's own file, whoever
// runs the tests: run as root (whom the system lets write anything) too.
TEST(SaveFileReplacing, RefusesAFileOrAFolderTheProcessMayNotWrite) {
  namespace fs = std::filesystem;
  const std::string root = testing_support::MakeTempFolder("readonly");
  fs::create_directories(root + "shut");
  testing_support::WriteFileBytes(root + "ro.bif", "old");
  fs::permissions(root + "ro.bif", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Writable by the group and the others, but not by its owner, who is the process.
  testing_support::WriteFileBytes(root + "notmine.bif", "old");
  fs::permissions(root + "notmine.bif", fs::perms::owner_read | fs::perms::group_write | fs::perms::others_write);
  fs::create_symlink("ro.bif", root + "link.bif");
  fs::create_symlink("shut/none.bif", root + "nothing.bif");
  testing_support::WriteFileBytes(root + "shut/open.bif", "old");
  fs::permissions(root + "shut", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string shut = root + "shut";
  struct Case {
    const char* what;
    std::string path;
    platform::SaveStep step;
    std::string why;
  };
  const Case cases[] = {
      {"a read-only file", root + "ro.bif", platform::SaveStep::ReadOnly, root + "ro.bif is read-only"},
      {"a file its owner may not write", root + "notmine.bif", platform::SaveStep::ReadOnly,
       root + "notmine.bif is read-only"},
      {"a link to a read-only file", root + "link.bif", platform::SaveStep::ReadOnly, root + "link.bif is read-only"},
      {"a file in a read-only folder", shut + "/open.bif", platform::SaveStep::ReadOnlyFolder,
       "the folder " + shut + " is read-only"},
      {"a new file in a read-only folder", shut + "/new.bif", platform::SaveStep::ReadOnlyFolder,
       "the folder " + shut + " is read-only"},
      {"a link to nothing in a read-only folder", root + "nothing.bif", platform::SaveStep::ReadOnlyFolder,
       "the folder " + shut + " is read-only"},
  };
  const std::vector<std::string> entries = testing_support::FolderEntries(root), inside = testing_support::FolderEntries(shut);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = testing_support::FileState(c.path);
    const std::string bytes = "new bytes";
    platform::SaveFailure failure;
    EXPECT_FALSE(platform::SaveFileReplacing(c.path, {{bytes.data(), bytes.size()}}, &failure));
    EXPECT_EQ(failure.Step, c.step);
    EXPECT_EQ(failure.Errno, EACCES);
    EXPECT_EQ(platform::SaveFailureWhy(failure), c.why);
    EXPECT_EQ(platform::SaveFailedText(platform::SaveFailureWhy(failure), c.path),
              "Saving failed: " + c.why + ". The file " + c.path + " was left as it was.");
    if (c.step == platform::SaveStep::ReadOnly) {
      for (const platform::WriteMode mode : {platform::WriteMode::Truncate, platform::WriteMode::Append}) {
        errno = 0;
        EXPECT_EQ(platform::OpenRegularFdForWriting(c.path, mode), -1);
        EXPECT_EQ(errno, EACCES);
      }
    }
    // Nor is a new file made in a read-only folder by a log's or a listing's open (a name that is
    // there, a link to nothing too, answers that it is there to an open of a new file).
    const bool link = fs::is_symlink(c.path);
    if (!fs::exists(c.path)) {
      for (const platform::WriteMode mode :
           {platform::WriteMode::Truncate, platform::WriteMode::Append, platform::WriteMode::New}) {
        const int expected = mode == platform::WriteMode::New && link ? EEXIST : EACCES;
        errno = 0;
        EXPECT_EQ(platform::OpenRegularFdForWriting(c.path, mode), -1);
        EXPECT_EQ(errno, expected);
      }
    }
    // Nor is the file removed (a link is removed as a link, and the file it names stays).
    if (!link) {
      EXPECT_FALSE(platform::RemoveRegularFile(c.path));
    }
    EXPECT_EQ(testing_support::FileState(c.path), before);
    EXPECT_EQ(testing_support::FolderEntries(root), entries);
    EXPECT_EQ(testing_support::FolderEntries(shut), inside);
  }
  EXPECT_TRUE(fs::is_symlink(root + "link.bif"));
  // A file writable by its owner in a folder its owner may write is saved, also when others may
  // not write either.
  fs::permissions(shut, fs::perms::owner_all);
  const std::string bytes = "new bytes";
  EXPECT_TRUE(platform::SaveFileReplacing(shut + "/open.bif", {{bytes.data(), bytes.size()}}));
  EXPECT_EQ(testing_support::ReadFileBytes(shut + "/open.bif"), "new bytes");
}

// Run as root, another user's file is judged by the others' bits: one its owner keeps to himself is
// read-only, and one that all may write is replaced by a file that keeps its owner and group.
TEST(SaveFileReplacing, AsRootAnotherUsersFileIsWrittenUnlessItsOwnerProtectedItAndStaysHis) {
  if (geteuid() != 0) GTEST_SKIP() << "files of another user are made only as root";
  namespace fs = std::filesystem;
  const std::string root = testing_support::MakeTempFolder("owner");
  constexpr uid_t kOther = 4242;
  constexpr gid_t kOtherGroup = 4343;
  struct Case {
    const char* what;
    fs::perms mode;
    bool saved;
  };
  const Case cases[] = {
      {"writable by its owner alone", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read, true},
      {"writable by all", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write, true},
      {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
      {"protected by its owner, writable by the others", fs::perms::owner_read | fs::perms::group_write |
                                                             fs::perms::others_write, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = root + "his.bif";
    testing_support::WriteFileBytes(path, "his");
    ASSERT_EQ(chown(path.c_str(), kOther, kOtherGroup), 0);
    fs::permissions(path, c.mode);
    const std::string before = testing_support::FileState(path);
    const std::string bytes = "root's";
    platform::SaveFailure failure;
    EXPECT_EQ(platform::SaveFileReplacing(path, {{bytes.data(), bytes.size()}}, &failure), c.saved);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(fs::status(path).permissions(), c.mode);
    if (c.saved) {
      EXPECT_EQ(testing_support::ReadFileBytes(path), "root's");
    } else {
      EXPECT_EQ(failure.Step, platform::SaveStep::ReadOnly);
      EXPECT_EQ(testing_support::FileState(path), before);
    }
    EXPECT_EQ(testing_support::FolderEntries(root), std::vector<std::string>{"his.bif"});
    fs::remove(path);
  }
}

// The temporary file's name stays within the folder's limit for every target name the folder takes.
TEST(SaveFileReplacing, SavesUnderNamesUpToTheFoldersLimit) {
  const std::string root = testing_support::MakeTempFolder("names");
  // A name of two-byte characters, each byte limit of the temporary's name inside one of them.
  std::string umlauts = "x";
  for (int i = 0; i < 125; ++i) umlauts += "\xC3\xBC";  // "ü"
  const std::string names[] = {std::string(248, 'a') + ".bif", std::string(249, 'b') + ".bif",
                               std::string(250, 'c') + ".bif", std::string(251, 'd') + ".bif",
                               umlauts + ".bif"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string target = root + name;
    testing_support::WriteFileBytes(target, "old");
    ASSERT_EQ(testing_support::ReadFileBytes(target), "old");
    const std::string bytes = "new";
    platform::SaveFailure failure;
    EXPECT_TRUE(platform::SaveFileReplacing(target, {{bytes.data(), bytes.size()}}, &failure))
        << failure.Errno << " " << failure.Path;
    EXPECT_EQ(testing_support::ReadFileBytes(target), "new");
    EXPECT_EQ(testing_support::FolderEntries(root), std::vector<std::string>{name});
    std::filesystem::remove(target);
  }
}

// A file whose path the system takes is saved also where the temporary file's path beside it would
// be longer than that (paths of 4,094 and 4,095 bytes): a file that loads saves back. A path longer
// than the system takes is refused with the system's reason, naming the file the author gave, and
// nothing is left in its folder.
TEST(SaveFileReplacing, SavesPathsUpToTheSystemsLimitAndRefusesLongerOnes) {
  const std::string bytes = "new";
  for (const size_t length : {size_t{4094}, size_t{4095}}) {
    SCOPED_TRACE(length);
    const std::string folder = testing_support::MakeDeepFolder(length - 8);
    const std::string target = folder + "mill.bif";
    ASSERT_EQ(target.size(), length);
    testing_support::WriteFileBytes(target, "old");
    ASSERT_EQ(testing_support::ReadFileBytes(target), "old");
    platform::SaveFailure failure;
    EXPECT_TRUE(platform::SaveFileReplacing(target, {{bytes.data(), bytes.size()}}, &failure))
        << failure.Errno << " " << failure.Path;
    EXPECT_EQ(testing_support::ReadFileBytes(target), "new");
    EXPECT_EQ(testing_support::FolderEntries(folder), std::vector<std::string>{"mill.bif"});
  }
  const std::string folder = testing_support::MakeDeepFolder(4088);
  for (const size_t length : {size_t{4096}, size_t{4097}, size_t{4300}}) {
    SCOPED_TRACE(length);
    const std::string target = folder + std::string(length - folder.size() - 4, 'm') + ".bif";
    ASSERT_EQ(target.size(), length);
    platform::SaveFailure failure;
    EXPECT_FALSE(platform::SaveFileReplacing(target, {{bytes.data(), bytes.size()}}, &failure));
    EXPECT_EQ(failure.Step, platform::SaveStep::Create);
    EXPECT_EQ(failure.Errno, ENAMETOOLONG);
    EXPECT_EQ(failure.Path, target);
    EXPECT_TRUE(testing_support::FolderEntries(folder).empty());
  }
}

// Two programs save one file again and again while a third reads it: every read finds one whole
// file, every save succeeds, and right after each the file is whole: this save's or the other's.
TEST(SaveFileReplacing, TwoProgramsSavingOneFileLeaveItWholeForAReader) {
  const std::string root = testing_support::MakeTempFolder("race");
  const std::string target = root + "mill.bif";
  constexpr int kSaves = 80;
  constexpr size_t kBody = 20000;
  // A file: its writer, its number, and a body made from both.
  const auto fileOf = [](int writer, int number) {
    std::string bytes = std::to_string(writer) + " " + std::to_string(number) + "\n";
    for (size_t i = 0; i < kBody; ++i) bytes += static_cast<char>('a' + (writer * 7 + number + static_cast<int>(i)) % 26);
    return bytes;
  };
  // Writer and number of a whole file, else -1.
  const auto whole = [&](const std::string& bytes, int& number) {
    int writer = -1;
    if (std::sscanf(bytes.c_str(), "%d %d", &writer, &number) != 2 || bytes != fileOf(writer, number)) return -1;
    return writer;
  };
  const std::string first = fileOf(0, 0);
  ASSERT_TRUE(platform::SaveFileReplacing(target, {{first.data(), first.size()}}));
  pid_t writers[2];
  for (int w = 1; w <= 2; ++w) {
    writers[w - 1] = fork();
    if (writers[w - 1] == 0) {
      for (int n = 1; n <= kSaves; ++n) {
        const std::string bytes = fileOf(w, n);
        if (!platform::SaveFileReplacing(target, {{bytes.data(), bytes.size()}})) _exit(10);
        int number = 0;
        const int writer = whole(testing_support::ReadFileBytes(target), number);
        if (writer < 0 || (writer == w && number != n)) _exit(11);
      }
      _exit(0);
    }
    ASSERT_GT(writers[w - 1], 0);
  }
  int reads = 0, broken = 0, running = 2, status[2] = {-1, -1};
  while (running > 0) {
    int number = 0;
    if (whole(testing_support::ReadFileBytes(target), number) < 0) ++broken;
    ++reads;
    for (int w = 0; w < 2; ++w)
      if (status[w] == -1 && waitpid(writers[w], &status[w], WNOHANG) == writers[w]) --running;
  }
  EXPECT_EQ(broken, 0) << "of " << reads << " reads";
  for (int w = 0; w < 2; ++w) {
    ASSERT_TRUE(WIFEXITED(status[w])) << w;
    EXPECT_EQ(WEXITSTATUS(status[w]), 0) << "writer " << w + 1 << ": 10 a save failed, 11 a save left no whole file";
  }
  int number = 0;
  EXPECT_GT(whole(testing_support::ReadFileBytes(target), number), 0);
  EXPECT_EQ(number, kSaves);
  EXPECT_EQ(testing_support::FolderEntries(root), std::vector<std::string>{"mill.bif"});
}

// The box that offers to stop, driven as the author would: OK goes on; the stop button, Escape and
// closing the box stop.
TEST(StopBox, OkGoesOnAndTheStopButtonEscapeOrClosingStop) {
  struct Case {
    const char* what;
    std::function<void(QMessageBox&)> answer;
    bool stops;
  };
  const Case cases[] = {
      {"OK", [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }, false},
      {"Return on the default button", [](QMessageBox& b) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QCoreApplication::sendEvent(&b, &key);
       }, false},
      {"the stop button", [](QMessageBox& b) {
         for (QAbstractButton* button : b.buttons())
           if (button->text() == "Stop it") button->click();
       }, true},
      {"Escape", [](QMessageBox& b) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&b, &key);
       }, true},
      {"closing the box", [](QMessageBox& b) { b.close(); }, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !shown.empty()) return;
      shown = box->windowTitle().toStdString() + "|" + box->text().toStdString();
      c.answer(*box);
    });
    poll.start(5);
    EXPECT_EQ(platform::MessageBoxOrStop("Caption", "Text", "Stop it"), c.stops) << c.what;
    EXPECT_EQ(shown, "Caption|Text") << c.what;
  }
}

// What the boxes show of their texts: the program's own texts as Windows-1252 whatever their bytes
// form, names from the disk as the disk spells them, both in one line too; their test seams get
// what the author reads, in UTF-8.
TEST(MessageBoxes, ShowTheProgramsTextsAndTheDisksNamesEachByItsRule) {
  const struct {
    const char* what;
    platform::ShownText text;
    const char* shown;  // UTF-8
  } cases[] = {
      {"a name from the disk that is not UTF-8", platform::DiskText("latin-\xE4.bif"), "latin-\xEF\xBF\xBD.bif"},
      {"a script's text that forms UTF-8 too", "\xAB" "CAF\xC9\xBB", "\xC2\xAB" "CAF\xC3\x89\xC2\xBB"},
      {"both in one line", "Zug f\xE4hrt: " + platform::DiskText("/work/zug-\xC3\xA4.mas"),
       "Zug f\xC3\xA4hrt: /work/zug-\xC3\xA4.mas"},
  };
  // The title and text of the box `open` shows, closed by `answer` once read.
  const auto shownBy = [](const std::function<void()>& open, const std::function<void(QMessageBox&)>& answer) {
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !shown.isEmpty()) return;
      shown = box->windowTitle() + "|" + box->text();
      answer(*box);
    });
    poll.start(5);
    open();
    return shown.toStdString();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = std::string(c.shown) + "|" + c.shown;
    EXPECT_EQ(shownBy([&] { platform::MessageBox(c.text, c.text); },
                      [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }),
              expected);
    EXPECT_EQ(shownBy([&] { EXPECT_TRUE(platform::AskYesNo(c.text, c.text)); },
                      [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); }),
              expected);
    EXPECT_EQ(shownBy([&] { EXPECT_FALSE(platform::MessageBoxOrStop(c.text, c.text, "Stop")); },
                      [](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); }),
              expected);
    static std::string seen;
    seen.clear();
    platform::SetMessageBoxSink([](const std::string& caption, const std::string& text) {
      seen = caption + "|" + text;
    });
    platform::MessageBox(c.text, c.text);
    platform::SetMessageBoxSink(nullptr);
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace

}  // namespace test_platform_platform_test
