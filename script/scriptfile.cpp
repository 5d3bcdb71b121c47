#include "script/scriptfile.h"

#include <cerrno>
#include <cstdio>

#include "engine/base/text.h"
#include "platform/platform.h"
#include "script/interpreter.h"

namespace {

uint32_t LoadU32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

void StoreU32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

}  // namespace

std::string ScriptSourceText(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> ScriptSourceLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // characters after the last line break
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (IsLineBreak(c)) {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<uint8_t> EncodeScriptFile(const std::string& Source, const std::vector<uint8_t>& Code) {
  std::vector<uint8_t> out;
  out.reserve(8 + Source.size() + Code.size());
  StoreU32(out, static_cast<uint32_t>(Source.size()));
  out.insert(out.end(), Source.begin(), Source.end());
  StoreU32(out, static_cast<uint32_t>(Code.size()));
  out.insert(out.end(), Code.begin(), Code.end());
  return out;
}

std::string ScriptTooLong(bool Source) {
  return Source ? "Script too long (more than " + std::to_string(kScriptSourceLimit) + " bytes of source)"
                : "Script too long (more than " + std::to_string(kScriptCodeBufferSize) + " bytes)";
}

std::string ScriptImageProblem(const std::vector<uint8_t>& Code) {
  const uint64_t c = Code.size();
  if (c == 0) return std::string();
  if (c < 4) return "code length " + std::to_string(c) + " shorter than an image";
  const uint32_t word = LoadU32(Code.data());
  if (c == 4 && word == 0) return std::string();
  if (word != c) return "image size " + std::to_string(word) + " differs from the code length " + std::to_string(c);
  const std::string bad = CheckScriptImage(Code.data(), size_t(c));
  return bad.empty() ? std::string() : "damaged image: " + bad;
}

std::string DecodeScriptFile(const std::vector<uint8_t>& Bytes, TScriptFileData& Out, TScriptImage Image) {
  // The file is judged whole before anything of it is taken, rather than the source taken and the
  // image read after it: a load that stopped half-way would leave a new source beside the old
  // image. Each length is judged before the bytes it counts, so that ReadScriptFile need not read them.
  const uint64_t size = Bytes.size();
  if (size < 4) return "shorter than its source length";
  const uint64_t s = LoadU32(Bytes.data());
  if (s > kScriptSourceLimit) return ScriptTooLong(true);
  if (4 + s > size) return "source length " + std::to_string(s) + " beyond the end of the file";
  if (8 + s > size) return "no code length after the source";
  const uint64_t c = LoadU32(Bytes.data() + 4 + s);
  if (c > uint64_t(kScriptCodeBufferSize)) return ScriptTooLong(false);
  if (8 + s + c > size) return "code length " + std::to_string(c) + " beyond the end of the file";
  const uint8_t* code = Bytes.data() + 8 + s;
  std::vector<uint8_t> image(code, code + c);
  if (Image == TScriptImage::Checked) {
    const std::string bad = ScriptImageProblem(image);
    if (!bad.empty()) return bad;
  }
  Out.Source.assign(reinterpret_cast<const char*>(Bytes.data() + 4), size_t(s));
  Out.Code = std::move(image);
  return std::string();
}

namespace {

// Appends up to N more bytes of F to Bytes (fewer at the end of the file); false on a read error.
bool ReadMore(FILE* F, std::vector<uint8_t>& Bytes, uint64_t N) {
  const size_t at = Bytes.size();
  Bytes.resize(at + size_t(N));
  const size_t got = std::fread(Bytes.data() + at, 1, size_t(N), F);
  Bytes.resize(at + got);
  return std::ferror(F) == 0;
}

}  // namespace

bool ReadScriptFile(const std::string& Path, TScriptFileData& Out, std::string& Error, TScriptImage Image) {
  // Only a regular file: a named pipe with a script's name would stop the program until something
  // wrote to it.
  FILE* f = platform::OpenRegularForReading(Path);
  if (f == nullptr) {
    Error = platform::OpenFailedText(errno, Path);
    return false;
  }
  // The bytes a good file uses, each part only after its length passed: a file whose source or
  // image is too long for the compiler is refused before they are read. Bytes after the image
  // are never read.
  std::vector<uint8_t> bytes;
  errno = 0;
  bool read = ReadMore(f, bytes, 4);
  if (read && bytes.size() == 4 && LoadU32(bytes.data()) <= kScriptSourceLimit) {
    const uint64_t s = LoadU32(bytes.data());
    read = ReadMore(f, bytes, s + 4);
    if (read && bytes.size() == 8 + s && LoadU32(bytes.data() + 4 + s) <= uint32_t(kScriptCodeBufferSize))
      read = ReadMore(f, bytes, LoadU32(bytes.data() + 4 + s));
  }
  const int err = errno;
  std::fclose(f);
  if (!read) {
    Error = platform::IoErrorText(err != 0 ? err : EIO, Path);
    return false;
  }
  TScriptFileData data;
  const std::string refused = DecodeScriptFile(bytes, data, Image);
  if (!refused.empty()) {
    const bool tooLong = refused == ScriptTooLong(true) || refused == ScriptTooLong(false);
    Error = (tooLong ? refused : "Not a mesh-animation-script (" + refused + ")") + ": " + Path;
    return false;
  }
  Out = std::move(data);
  return true;
}

bool WriteScriptFile(const std::string& Path, const std::string& Source, const std::vector<uint8_t>& Code,
                     std::string& Error) {
  if (Source.size() > kScriptSourceLimit) {
    Error = platform::SaveFailedText(ScriptTooLong(true), Path);
    return false;
  }
  const std::vector<uint8_t> bytes = EncodeScriptFile(Source, Code);
  platform::SaveFailure failure;
  if (!platform::SaveFileReplacing(Path, {{bytes.data(), bytes.size()}}, &failure)) {
    Error = platform::SaveFailedText(platform::SaveFailureWhy(failure), Path);
    return false;
  }
  return true;
}

std::string EmptyScriptText(const std::string& Problem, const std::string& Document) {
  return Problem + ". The " + Document + " is loaded with an empty script.";
}

std::string MissingScriptProblem(const std::string& Path) {
  // Something there that is no regular file (a socket, a link to a device) is said to be that, as
  // the script page's load says it.
  if (platform::IsOtherThanRegularFile(Path)) return platform::NotRegularFileText(Path);
  return "The script file " + Path + " was not found";
}
