#include "engine/files/languages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/infofile.h"
#include "platform/platform.h"

TList Languages;
TList LanguageTexts;
TLanguage* CurrentLanguage = nullptr;
bool CaptureMissingTexts = false;
TLanguageOptions LanguageOptions = kEngineLanguageOptions;

namespace {

constexpr const char* kTranslationTool = "quenlory.exe";
constexpr const char* kMissingKeyFile = "debugl.txt";

int32_t g_textBound = kMaxLanguageTexts;

size_t KeyLength() { return std::min(LanguageOptions.KeyLength, kMaxLanguageKeyLength); }

// The key as stored: upper case, cut to the options' length (the characters past it are never
// upper-cased, nor copied). Upper case as UpperShort gives it, by a table of its characters: a key
// is made for every key line read and every lookup.
std::string KeyOf(std::string_view key) {
  static const auto upper = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = UpperShort(std::string(1, static_cast<char>(c)))[0];
    return t;
  }();
  std::string out(key.substr(0, KeyLength()));
  for (char& c : out) c = upper[static_cast<unsigned char>(c)];
  return out;
}

void DebuggerLine(const std::string& text) {
  if (LanguageOptions.DebuggerLines) SYS_DebugOut(text);
}

std::string_view KeyView(const TMLS* m) { return {m->Key.data, m->Key.size()}; }

// The texts by key, so that a key is found without walking the list: with a walk, loading grows
// with the square of the keys and a language file of some ten thousand keys holds a program's start
// for many seconds. Each key maps to the first text of that key in list order, as a walk would
// find it. The index follows LanguageTexts: entries added to the list since it was last looked at
// are taken in before a lookup, and a list that got shorter is indexed anew.
// A table of open addressing over the text objects themselves, their keys read in place: a node
// and a copy of the key for every key read would be most of a load's allocations.
//
// The coverage a fuzzing build adds to every branch and comparison is left out of the table's
// work: where a key's hash lands and what keys it passes on the way tell the fuzzer nothing about
// the file, and its tracing took a fuzzing build's load more time than the reading itself.
#if defined(__clang__)
#define INDEX_WITHOUT_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define INDEX_WITHOUT_COVERAGE
#endif
class TextIndex {
 public:
  INDEX_WITHOUT_COVERAGE TMLS* Find(std::string_view key) {
    Sync();
    return slots_.empty() ? nullptr : slots_[SlotOf(key)];
  }

 private:
  INDEX_WITHOUT_COVERAGE void Sync() {
    if (LanguageTexts.Count < indexed_) {
      slots_.clear();
      used_ = 0;
      indexed_ = 0;
    }
    for (; indexed_ < LanguageTexts.Count; ++indexed_) Insert(LanguageTextAt(indexed_));
  }
  // The slot holding key, or the empty slot where it belongs; the table is never full. The keys
  // are compared here rather than by memcmp, which a fuzzing build hands to the fuzzer's
  // comparison tracing at every call.
  INDEX_WITHOUT_COVERAGE size_t SlotOf(std::string_view key) const {
    const size_t mask = slots_.size() - 1;
    size_t i = std::hash<std::string_view>{}(key) & mask;
    while (slots_[i] && !SameKey(KeyView(slots_[i]), key)) i = (i + 1) & mask;
    return i;
  }
  INDEX_WITHOUT_COVERAGE static bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k] != b[k]) return false;
    return true;
  }
  INDEX_WITHOUT_COVERAGE void Insert(TMLS* m) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    TMLS*& slot = slots_[SlotOf(KeyView(m))];
    if (slot) return;  // keeps the first of equal keys
    slot = m;
    ++used_;
  }
  // Twice the slots (at most half of them used), the entries placed anew.
  INDEX_WITHOUT_COVERAGE void Grow() {
    std::vector<TMLS*> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), nullptr);
    for (TMLS* m : old)
      if (m) slots_[SlotOf(KeyView(m))] = m;
  }

  std::vector<TMLS*> slots_;  // a power of two of them, or none
  size_t used_ = 0;
  int32_t indexed_ = 0;  // the entries of LanguageTexts taken in
};

TextIndex& Index() {
  static TextIndex index;
  return index;
}

TMLS* FindText(std::string_view key) { return Index().Find(key); }

// The text objects, made in blocks of growing size up to some 60 KB, and freed all at once by
// FreeLanguages: one allocation for every key read would be a good part of a load's time. Each
// object starts as `new TMLS()` leaves it: its members make themselves empty, its key is zero.
class TextStore {
 public:
  TMLS* Make() {
    if (blocks_.empty() || used_ == blockSize_) {
      blockSize_ = blocks_.empty() ? kFirstBlock : std::min(2 * blockSize_, kLargestBlock);
      blocks_.push_back(std::make_unique_for_overwrite<TMLS[]>(blockSize_));
      used_ = 0;
    }
    return &blocks_.back()[used_++];
  }
  void Clear() {
    blocks_.clear();
    blockSize_ = used_ = 0;
  }

 private:
  static constexpr size_t kFirstBlock = 4, kLargestBlock = 64;
  std::vector<std::unique_ptr<TMLS[]>> blocks_;
  size_t blockSize_ = 0, used_ = 0;  // the last block's size and the objects made in it
};

// Never destroyed, as the list that points into it is not: a FreeLanguages at the program's end
// finds it still there.
TextStore& Store() {
  static TextStore& store = *new TextStore();
  return store;
}

TMLS* AddText(std::string_view key) {
  TMLS* m = Store().Make();
  const std::string_view kept = key.substr(0, KeyLength());
  m->Key.len = static_cast<uint8_t>(kept.size());
  std::memcpy(m->Key.data, kept.data(), kept.size());
  LanguageTexts.Add(m);
  return m;
}

TMLS* FindOrAddText(const std::string& key) {
  if (TMLS* m = FindText(key)) return m;
  return AddText(key);
}

// A text file read line by line; a line ends at CR LF, at a lone LF or at a lone CR. The file is
// read in blocks, and each line taken from a block at once: a key is one line and a text one or
// more, so a load is a line at a time throughout.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  bool next(std::string& line) {
    line.clear();
    if (!Fill()) return false;
    for (;;) {
      const size_t end = LineEnd();
      line.append(block_.data() + pos_, end - pos_);
      pos_ = end;
      if (end < size_) {
        const char c = block_[pos_++];
        if (c == '\r' && Fill() && block_[pos_] == '\n') ++pos_;
        return true;
      }
      if (!Fill()) return true;  // the last line, without a line end
    }
  }

 private:
  // True when a character is left to read, reading the next block when the last is used up.
  bool Fill() {
    if (pos_ < size_) return true;
    size_ = std::fread(block_.data(), 1, block_.size(), f_);
    pos_ = 0;
    nextLf_ = nextCr_ = kNotSought;
    return size_ > 0;
  }
  // The position of the first CR or LF from pos_ on in the block, or size_. Each is looked for
  // again only once the reading has passed the last one found, so that a block is searched once
  // for each, whatever the mix of line ends.
  size_t LineEnd() {
    if (nextLf_ == kNotSought || nextLf_ < pos_) nextLf_ = Find('\n');
    if (nextCr_ == kNotSought || nextCr_ < pos_) nextCr_ = Find('\r');
    return std::min(nextLf_, nextCr_);
  }
  size_t Find(char c) const {
    const void* at = std::memchr(block_.data() + pos_, c, size_ - pos_);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - block_.data()) : size_;
  }

  static constexpr size_t kNotSought = SIZE_MAX;
  FILE* f_;
  std::array<char, 16384> block_;
  size_t size_ = 0, pos_ = 0;
  size_t nextLf_ = kNotSought, nextCr_ = kNotSought;  // where the last search in the block found each
};

// Reads the language file open in f (by the name fileName) into the texts of language langIndex,
// and closes f. An index outside 1..kMaxLanguages reads nothing.
void ReadLanguageFile(FILE* f, int32_t langIndex, const std::string& fileName);

}  // namespace

namespace languages_test {
void SetTextBound(int32_t bound) { g_textBound = bound > 0 ? bound : kMaxLanguageTexts; }
int32_t TextBound() { return g_textBound; }
}  // namespace languages_test

TLanguage* LanguageAt(int32_t i) { return static_cast<TLanguage*>(Languages.Get(i)); }
TMLS* LanguageTextAt(int32_t i) { return static_cast<TMLS*>(LanguageTexts.Get(i)); }

void LoadLanguages(const std::string& dir) {
  DebuggerLine("Loading languagedatabases...");
  // The languages loaded, by the key their name entries are kept under, with their file names.
  std::vector<std::pair<std::string, std::string>> keys;
  for (const std::string& file : LanguageFiles(dir)) {
    if (Languages.Count >= kMaxLanguages) {
      SYS_Warning("language: too many language files, left out: " + file);
      continue;
    }
    const std::string path = dir + file;
    const std::optional<std::string> name = LanguageNameOfFile(file);
    if (!name) {
      SYS_Warning("language: its name holds a letter that Windows-1252 lacks, left out: " + path);
      continue;
    }
    // A document keeps a language's name entry under the first characters of its name, as the
    // code page spells it: two files whose names agree there ("Fran\xC3\xA7ais.lgd" and
    // "Fran\xE7ais.lgd", or two long names alike at the start) would be two items of the language
    // list writing one entry, a name typed for one replacing the other's. The first in the
    // listing's order keeps the key; a later one is left out, as an unspellable name is.
    const std::string key = LanguageNameKey(*name);
    const auto taken = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
    if (taken != keys.end()) {
      SYS_Warning("language: its name is taken by " + taken->second + " (its first " +
                  std::to_string(decltype(TLanguageName::Language)::capacity()) +
                  " characters in Windows-1252), left out: " + path);
      continue;
    }
    DebuggerLine("Loading language " + path + "...");
    FILE* f = platform::OpenRegularForReading(platform::DiskPath(path));
    // The plain rule stops the program on a listed file that does not open (a link to nothing, a
    // loop of links, a file without read permission), at start, before any window shows. It is
    // left out instead, as a damaged document is, and the other languages load. Only a regular
    // file opens: a named pipe's open would wait for ever.
    if (!f) {
      SYS_Warning("language: cannot be read, left out: " + path);
      continue;
    }
    keys.emplace_back(key, file);
    auto* lang = new TLanguage();
    lang->Name = *name;
    lang->Index = static_cast<uint16_t>(Languages.Count + 1);
    Languages.Add(lang);
    ReadLanguageFile(f, lang->Index, path);
  }
  CurrentLanguage = LanguageAt(0);  // no language file at all stops with the list's index error
}

void LoadLanguages() { LoadLanguages(Base_DIR + "ui\\"); }

std::vector<std::string> LanguageFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const std::string& file : platform::ListFolder(platform::DiskPath(dir), false)) {
    if (file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".lgd") == 0) files.push_back(file);
  }
  return files;
}

std::optional<std::string> LanguageNameOfFile(const std::string& file) {
  // Kept as the disk's bytes, "Français.lgd" gave the language "Fran\xC3\xA7ais", under which no
  // record finds its entry "Fran\xE7ais" and which the lists showed as "FranÃ§ais".
  // A name that is no UTF-8 ("Fran\xE7ais.lgd", as a copy from a Windows-1252 system keeps it) is
  // its bytes.
  std::optional<std::string> name = platform::WinTextOfDiskName(file);
  if (!name) return std::nullopt;
  const size_t dot = name->find('.');
  if (dot != std::string::npos) name->erase(dot, 4);
  return name;
}

void LoadLanguageFile(int32_t langIndex, const std::string& fileName) {
  DebuggerLine("Loading language " + fileName + "...");
  const std::string path = platform::DiskPath(fileName);
  errno = 0;
  FILE* f = platform::OpenRegularForReading(path);  // a pipe's open would wait
  if (!f) SYS_BREAKPROGRAM(errno == 0 ? platform::DiskText(platform::NotRegularFileText(path))
                                : "missing file " + platform::DiskText(fileName));
  ReadLanguageFile(f, langIndex, fileName);
}

namespace {

void ReadLanguageFile(FILE* f, int32_t langIndex, const std::string& fileName) {
  if (langIndex < 1 || langIndex > kMaxLanguages) {
    std::fclose(f);
    return;
  }
  LineReader reader(f);
  std::string keyLine, line;
  while (reader.next(keyLine) && keyLine != "^^") {
    std::string text;
    bool first = true;
    while (reader.next(line) && line != "@@") {
      if (!first) text += "\r\n";
      text += line;
      first = false;
    }
    const std::string key = KeyOf(keyLine);
    TMLS* m = FindText(key);
    if (!m) {
      // Every key costs a text object of about a kilobyte whether or not it is ever shown; a file
      // of millions of keys would take gigabytes. Keys beyond the bound are left out with the
      // rest of the file; keys already known still take this file's texts in other files.
      if (LanguageTexts.Count >= g_textBound) {
        SYS_Warning("language: more than " + std::to_string(g_textBound) + " text keys, the rest of " +
                    fileName + " is left out");
        break;
      }
      m = AddText(key);
    }
    m->Texts[langIndex] = std::move(text);
  }
  std::fclose(f);
}

}  // namespace

bool SetLanguage(const std::string& name) {
  DebuggerLine("Changed language to " + name);
  const std::string upper = UpperShort(name);
  bool found = false;
  for (int32_t i = 0; i < Languages.Count; ++i) {
    TLanguage* lang = LanguageAt(i);
    if (UpperShort(lang->Name) == upper) {
      CurrentLanguage = lang;
      found = true;
    }
  }
  return found;
}

void GetCurrentText(const TMLS& mls, std::string& text) {
  text = CurrentLanguage ? mls.Texts[CurrentLanguage->Index] : std::string();
}

void Translate(const std::string& key, std::string& text) {
  const std::string k = KeyOf(key);
  if (TMLS* m = FindText(k)) {
    GetCurrentText(*m, text);
    return;
  }
  text = "!" + UpperShort(key) + "!";
  if (!CaptureMissingTexts) return;
  errno = 0;
  if (FILE* f = platform::OpenRegularForWriting(kMissingKeyFile, platform::WriteMode::Truncate)) {
    std::fprintf(f, "%s\r\n", k.c_str());
    std::fclose(f);
    platform::NoteFileWritten(kMissingKeyFile);
  } else {
    // Something other than a regular file, or a file the author made read-only: it keeps its
    // bytes, and the debugger is told why the key is not there.
    SYS_Warning(platform::OpenFailedText(errno, kMissingKeyFile) + ": the missing key is not written");
  }
  RunTranslationTool(true);
  SetMissingText(k, text, CurrentLanguage ? CurrentLanguage->Name : std::string());
}

std::string Translate(const std::string& key) {
  std::string text;
  Translate(key, text);
  return text;
}

void SetMissingText(const std::string& key, const std::string& text, const std::string& langName) {
  TMLS* m = FindOrAddText(key);
  const std::string upper = UpperShort(langName);
  TLanguage* target = nullptr;
  for (int32_t i = 0; i < Languages.Count; ++i)
    if (UpperShort(LanguageAt(i)->Name) == upper) target = LanguageAt(i);
  if (target && target->Index >= 1 && target->Index <= kMaxLanguages) m->Texts[target->Index] = text;
}

void RunTranslationTool(bool) {
  if (!SYS_FileExists(kTranslationTool)) return;
  const std::string remembered = CurrentLanguage ? CurrentLanguage->Name : std::string();
  RunAndWait(kTranslationTool, 5);
  SetLanguage(remembered);
}

int32_t RunAndWait(const std::string& commandLine, int32_t) {
  std::string program = commandLine;
  if (program.find('/') == std::string::npos) program = "./" + program;  // from the current directory
  return platform::RunProcessAndWait(program, {});
}

void FreeLanguages() {
  for (int32_t i = 0; i < Languages.Count; ++i) delete LanguageAt(i);
  Languages.Clear();
  LanguageTexts.Clear();
  Store().Clear();
  Index() = TextIndex();
  CurrentLanguage = nullptr;
}
