/*
 * Tests the script file format and its disk access. A file holds a four-byte little-endian source
 * length, the source text, a four-byte code length and the compiled image. EncodeScriptFile builds
 * those bytes. DecodeScriptFile reads them back into a TScriptFileData and returns either an empty
 * string or the reason it refused. ReadScriptFile and WriteScriptFile wrap the two with path
 * checks and error texts that name the path. ScriptSourceText and ScriptSourceLines convert
 * between a list of lines and CR LF text, and U32, Cat and Bytes build the expected file bytes by
 * hand.
 */
#include "script/scriptfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "script/compiler.h"
#include "tests/script/script_fixture.h"
#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_script_scriptfile_test {

namespace {

using script_testing::FromHex;
using script_testing::Hex;

// Little-endian, as the file's length words are: U32(7) gives 07 00 00 00.
std::vector<uint8_t> U32(uint32_t V) { return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)}; }

// Joins byte runs in order, so an expected file can be written as its length words and payloads
// side by side.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> Parts) {
  std::vector<uint8_t> out;
  for (const auto& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The characters' bytes as they stand, with no length in front.
std::vector<uint8_t> Bytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

// The 30-byte image of PUSHVA 'Hi' and CALLEXT SHOWMESS.
const std::vector<uint8_t> kImage =
    FromHex("1E 00 00 00 18 03 02 48 69 13 01 00 63 00 00 01 00 08 53 48 4F 57 4D 45 53 53 0C 00 00 00");

TEST(ScriptFile, LinesAndTextConvertBothWays) {
  // Every line, the last included, gets CR LF after it, and trailing spaces stay; an empty list
  // gives an empty text.
  EXPECT_EQ(ScriptSourceText({"a", "", "b  "}), "a\r\n\r\nb  \r\n");
  EXPECT_EQ(ScriptSourceText({}), "");
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A CR LF, a lone CR or a lone LF each count as one break, spaces are kept, and a break at the
  // very end adds no empty line; "a\n\r\nb" holds two breaks and so an empty middle line.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"trailing  \r\n  lead\r\n", {"trailing  ", "  lead"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptSourceLines(c.text), c.lines) << c.text;
  // A source written on this system ends its lines with LF alone: the lines of its CR LF original.
  const std::string source = "Script Bus;\r\n// turns\r\n\r\nBegin\r\n  x := 1;  \r\nEnd.\r\n";
  // The sample has six lines, so the LF-only form must split into the same six.
  EXPECT_EQ(ScriptSourceLines(testing_support::LfOnly(source)), ScriptSourceLines(source));
  EXPECT_EQ(ScriptSourceLines(source).size(), 6u);
}

TEST(ScriptFile, EncodesSourceAndImageAfterTheirLengths) {
  // Even an empty source and code write both length words, so the smallest file is eight zero
  // bytes.
  EXPECT_EQ(EncodeScriptFile("", {}), FromHex("00 00 00 00 00 00 00 00"));
  // The layout traced: 7, the seven bytes of "Begin\r\n", 30, then the 30 image bytes.
  EXPECT_EQ(EncodeScriptFile("Begin\r\n", kImage), Cat({U32(7), Bytes("Begin\r\n"), U32(30), kImage}));
  // Good files decode to what was encoded.
  for (const auto& [source, code] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"", {}}, {"x\r\n", {}}, {"a\r\nb\r\n", kImage}, {"", {0, 0, 0, 0}}}) {
    TScriptFileData data;
    // Decoding without the image check takes any code bytes, so four zero bytes come back
    // unchanged as well.
    EXPECT_EQ(DecodeScriptFile(EncodeScriptFile(source, code), data), "");
    EXPECT_EQ(data.Source, source);
    EXPECT_EQ(data.Code, code);
  }
  // Bytes after the image are not read.
  TScriptFileData data;
  // The three stray bytes after the image are ignored: the code length, not the file size, bounds
  // what is taken.
  EXPECT_EQ(DecodeScriptFile(Cat({EncodeScriptFile("s", kImage), {1, 2, 3}}), data), "");
  EXPECT_EQ(data.Code, kImage);
}

TEST(ScriptFile, RefusesBadFilesBeforeTakingAnything) {
  // Each damaged copy changes one byte of kImage, and each expected reason below names the value
  // that this byte now gives.
  std::vector<uint8_t> wrongSize = kImage;
  wrongSize[0] = 0x1D;
  std::vector<uint8_t> trailerOutside = kImage;
  trailerOutside[26] = 0x40;
  std::vector<uint8_t> noQuit = kImage;
  noQuit[12] = 0x62;
  std::vector<uint8_t> namesOutside = kImage;
  namesOutside[17] = 0x30;
  // Bytes 0 and 2 set to 1 make the size word 1 + 65536 = 65537, the vector's own length, so the
  // 65536 limit is what refuses it.
  std::vector<uint8_t> big(65537, 0);
  big[0] = 0x01;
  big[2] = 0x01;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string reason;
    bool image;  // a fault of the image alone: refused only when the image is checked
  };
  const std::string sourceTooLong = "Script too long (more than 1048576 bytes of source)";
  const std::string imageTooLong = "Script too long (more than 65536 bytes)";  // the compiler's words
  // Faults of the file's lengths and limits are refused in both modes; image faults are refused
  // only with TScriptImage::Checked. A code length of 0xFFFFFFFF is refused by the limit even with
  // no bytes behind it.
  const Case cases[] = {
      {"empty", {}, "shorter than its source length", false},
      {"three bytes", {1, 0, 0}, "shorter than its source length", false},
      {"source beyond the end", Cat({U32(10), Bytes("abc")}), "source length 10 beyond the end of the file", false},
      {"source above the limit", Cat({U32(kScriptSourceLimit + 1), Bytes("abc")}), sourceTooLong, false},
      {"huge source length", Cat({U32(0xFFFFFFFF), Bytes("abc")}), sourceTooLong, false},
      {"no code length", Cat({U32(3), Bytes("abc"), {0, 0}}), "no code length after the source", false},
      {"code beyond the end", Cat({U32(0), U32(31), kImage}), "code length 31 beyond the end of the file", false},
      {"code above 65536", Cat({U32(0), U32(65537), big}), imageTooLong, false},
      {"code above 65536, not there", Cat({U32(0), U32(0xFFFFFFFF)}), imageTooLong, false},
      {"code shorter than an image", Cat({U32(0), U32(3), {0, 0, 0}}), "code length 3 shorter than an image", true},
      {"four bytes not the empty image", Cat({U32(0), U32(4), U32(4)}), "damaged image: size 4 below 13", true},
      {"size word differs", Cat({U32(0), U32(30), wrongSize}), "image size 29 differs from the code length 30", true},
      {"trailer outside", Cat({U32(0), U32(30), trailerOutside}), "damaged image: trailer offset 64 outside", true},
      {"no QUIT at the trailer", Cat({U32(0), U32(30), noQuit}), "damaged image: no QUIT at the trailer offset 12",
       true},
      {"names beyond the trailer", Cat({U32(0), U32(30), namesOutside}), "damaged image: names beyond the trailer",
       true},
      {"letters for an image", Cat({U32(4), Bytes("x\r\ny"), U32(8), Bytes("ABCDEFGH")}),
       "image size 1145258561 differs from the code length 8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with marker values so that a refusal can be seen to leave them untouched.
    TScriptFileData data{"kept", {7}};
    // In checked mode every case is refused and the data keeps its markers.
    EXPECT_EQ(DecodeScriptFile(c.bytes, data, TScriptImage::Checked), c.reason);
    EXPECT_EQ(data.Source, "kept");
    EXPECT_EQ(data.Code, std::vector<uint8_t>{7});
    // Taken as it is, an image is the file's bytes whatever they hold.
    EXPECT_EQ(DecodeScriptFile(c.bytes, data), c.image ? "" : c.reason);
    if (c.image) {
      // An image fault taken unchecked keeps the bytes as read, so encoding them again gives back
      // the same file.
      EXPECT_EQ(EncodeScriptFile(data.Source, data.Code), c.bytes);
    } else {
      EXPECT_EQ(data.Source, "kept");
    }
  }
}

TEST(ScriptFile, ReadsAndWritesOnDisk) {
  const std::string folder = testing_support::MakeTempFolder("mas");
  std::string error;
  ASSERT_TRUE(WriteScriptFile(folder + "a.mas", "Begin\r\nEnd;\r\n", kImage, error)) << error;
  EXPECT_EQ(testing_support::ReadFileBytes(folder + "a.mas"),
            std::string("\x0D\0\0\0Begin\r\nEnd;\r\n\x1E\0\0\0", 21) + std::string(kImage.begin(), kImage.end()));
  EXPECT_EQ(testing_support::FolderEntries(folder), std::vector<std::string>{"a.mas"});  // no temporary file
  TScriptFileData data;
  ASSERT_TRUE(ReadScriptFile(folder + "a.mas", data, error)) << error;
  EXPECT_EQ(data.Source, "Begin\r\nEnd;\r\n");
  EXPECT_EQ(data.Code, kImage);

  // A missing file, a folder and a damaged file are refused with a message naming the path.
  data = TScriptFileData{"kept", {}};
  EXPECT_FALSE(ReadScriptFile(folder + "none.mas", data, error));
  // A failed open gives the errno number and its text, then the path.
  EXPECT_EQ(error, "I/O error 2 (No such file or directory): " + folder + "none.mas");
  std::filesystem::create_directory(folder + "dir.mas");
  EXPECT_FALSE(ReadScriptFile(folder + "dir.mas", data, error));
  // The path is checked before opening, so a folder is refused with its own message.
  EXPECT_EQ(error, folder + "dir.mas is not a regular file");
  // A named pipe is refused at once: opened, it would wait for a writer.
  ASSERT_EQ(mkfifo((folder + "pipe.mas").c_str(), 0600), 0);
  EXPECT_FALSE(ReadScriptFile(folder + "pipe.mas", data, error));
  EXPECT_EQ(error, folder + "pipe.mas is not a regular file");
  // Its source length 9 exceeds the three bytes that follow, and the decode reason is wrapped in
  // the "Not a mesh-animation-script" text with the path after it.
  testing_support::WriteFileBytes(folder + "bad.mas", std::string("\x09\0\0\0abc", 7));
  EXPECT_FALSE(ReadScriptFile(folder + "bad.mas", data, error));
  EXPECT_EQ(error, "Not a mesh-animation-script (source length 9 beyond the end of the file): " + folder + "bad.mas");
  // None of the failed reads changed data.
  EXPECT_EQ(data.Source, "kept");

  // A failed write keeps the file that was there, and says so.
  EXPECT_FALSE(WriteScriptFile(folder + "missing/b.mas", "x", {}, error));
  // A failed write names its cause and the path, and says that the target was left as it was.
  EXPECT_EQ(error, "Saving failed: the folder " + folder + "missing is not there. The file " +
                       folder + "missing/b.mas was left as it was.");
  std::filesystem::create_directory(folder + "busy.mas");
  const std::vector<std::string> entries = testing_support::FolderEntries(folder);
  EXPECT_FALSE(WriteScriptFile(folder + "busy.mas", "x", {}, error));
  EXPECT_EQ(error, "Saving failed: " + folder + "busy.mas is not a regular file. The file " + folder +
                       "busy.mas was left as it was.");
  EXPECT_TRUE(std::filesystem::is_directory(folder + "busy.mas"));
  // The folder holds the same entries before and after, so the refused write left no temporary
  // file behind.
  EXPECT_EQ(testing_support::FolderEntries(folder), entries);
  // A source no load would take is not written.
  EXPECT_FALSE(WriteScriptFile(folder + "a.mas", std::string(kScriptSourceLimit + 1, ' '), {}, error));
  // The read limit on source is kept on writing too, so such a file is never produced.
  EXPECT_EQ(error, "Saving failed: Script too long (more than 1048576 bytes of source). The file " + folder +
                       "a.mas was left as it was.");
  // a.mas still holds the first write, so the refused save did not touch it.
  ASSERT_TRUE(ReadScriptFile(folder + "a.mas", data, error)) << error;
  EXPECT_EQ(data.Code, kImage);
}

// Lengths beyond what the compiler takes refuse a file before its bytes are read: a file of
// 50,000,000 bytes (sparse: it costs no disk) whose lengths add up, and one whose image is too long.
TEST(ScriptFile, RefusesAFileTooLongForTheCompilerWithItsWords) {
  const std::string folder = testing_support::MakeTempFolder("long");
  struct Case {
    const char* what;
    uint32_t source, code;
    std::string says;
  };
  const Case cases[] = {
      {"source", 50000000 - 8, 0, "Script too long (more than 1048576 bytes of source): "},
      {"image", 0, 50000000 - 8, "Script too long (more than 65536 bytes): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + c.what + std::string(".mas");
    testing_support::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(U32(c.source).data()), 4));
    // Growing the file past the length word adds zeros without writing them, so the file stays
    // sparse.
    std::filesystem::resize_file(path, 4 + c.source);
    {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      // Appended after the source bytes, the code length lands right where the format expects it.
      out.write(reinterpret_cast<const char*>(U32(c.code).data()), 4);
    }
    // For the source case 4 + 49,999,992 + 4 = 50,000,000, so the lengths fit the file exactly and
    // only the limits can refuse it.
    std::filesystem::resize_file(path, 50000000);
    TScriptFileData data{"kept", {7}};
    std::string error;
    EXPECT_FALSE(ReadScriptFile(path, data, error));
    // The error is the limit text with the path after it.
    EXPECT_EQ(error, c.says + path);
    EXPECT_EQ(data.Source, "kept");
  }
}

}  // namespace

}  // namespace test_script_scriptfile_test
