// The script file *.mas: a script's source text and its compiled image in one file.
//
// Layout (little-endian, no header, no padding):
//   0      u32  S, the length of the source text
//   4      S    the source text: the source lines, each followed by CR LF
//   4+S    u32  C, the length of the image (0: no compiled script)
//   8+S    C    the image exactly as the compiler wrote it
// A file is read and checked before anything of it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TScriptFileData {
  std::string Source;          // the source text with its CR LF pairs
  std::vector<uint8_t> Code;   // empty when the file holds no compiled script
};

// The source text of lines (each followed by CR LF) and the lines of a text: a line ends at
// CR LF, CR or LF; a text that ends with a line break has no empty line after it.
std::string ScriptSourceText(const std::vector<std::string>& Lines);
std::vector<std::string> ScriptSourceLines(const std::string& Text);

// The bytes of a script file.
std::vector<uint8_t> EncodeScriptFile(const std::string& Source, const std::vector<uint8_t>& Code);

// The most source text a script file may hold: sixteen times the largest image. The compiler sets
// no bound on the source itself, but a text this long is far beyond any script whose image fits in
// 65,536 bytes, and an editor would hang on it for seconds.
constexpr uint32_t kScriptSourceLimit = 1u << 20;
// The reason of a script too long for the compiler: the compiler's own words for an image above
// 65,536 bytes, and the same for a source above kScriptSourceLimit.
std::string ScriptTooLong(bool Source);

// How a loaded image is taken: as it is (the interpreter checks an image before it runs it), or
// only when it passes the interpreter's check, for a program that runs it at once.
enum class TScriptImage { AsItIs, Checked };
// Why the image of a script file would not run: "" for no image (C = 0), the 4-byte empty image
// holding 0, and an image whose size word equals its length and whose trailer and names lie
// inside; else the reason.
std::string ScriptImageProblem(const std::vector<uint8_t>& Code);

// Checks the bytes of a script file: the source length within kScriptSourceLimit and the file,
// the code length at most 65,536 and within what remains, and with TScriptImage::Checked the
// image (ScriptImageProblem). Gives "" and fills Out when the file is good, else the reason (and
// leaves Out as it was).
std::string DecodeScriptFile(const std::vector<uint8_t>& Bytes, TScriptFileData& Out,
                             TScriptImage Image = TScriptImage::AsItIs);

// A script file on disk. False with a message that names the path when the file cannot be read
// or is refused; Out is then left as it was. The lengths are read first: a file whose source or
// image is too long is refused before their bytes are read.
bool ReadScriptFile(const std::string& Path, TScriptFileData& Out, std::string& Error,
                    TScriptImage Image = TScriptImage::AsItIs);
// Saves through platform::SaveFileReplacing (beside the path, flushed, renamed over it), so that a
// failed or interrupted write keeps an older file. False with a message that names the path and
// says that the file there was left as it was; a source above kScriptSourceLimit, which no load
// would take, is not written.
bool WriteScriptFile(const std::string& Path, const std::string& Source, const std::vector<uint8_t>& Code,
                     std::string& Error);

// What both editors show when the script file a document names is missing or cannot be read:
// the problem (which names the file), then that the document ("vehicle", "building") is loaded
// with an empty script.
std::string EmptyScriptText(const std::string& Problem, const std::string& Document);
// The problem of a script file that is not there as a regular file, naming its path: that it was
// not found, or, for something else there, that it is not a regular file.
std::string MissingScriptProblem(const std::string& Path);
