#include "engine/files/languages.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <strings.h>
#include <utility>
#include <unordered_map>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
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
// upper-cased, nor copied).
std::string KeyOf(const std::string& key) { return UpperShort(std::string_view(key).substr(0, KeyLength())); }

void DebuggerLine(const std::string& text) {
  if (LanguageOptions.DebuggerLines) SYS_DebugOut(text);
}

// The texts by key, so that a key is found without walking the list: with a walk, loading grows
// with the square of the keys and a language file of some ten thousand keys holds a program's start
// for many seconds. Each key maps to the first text of that key in list order, as a walk would
// find it. The index follows LanguageTexts: entries added to the list since it was last looked at
// are taken in before a lookup, and a list that got shorter is indexed anew.
struct TextIndex {
  std::unordered_map<std::string, TMLS*> byKey;
  int32_t indexed = 0;  // the entries of LanguageTexts taken in

  void Sync() {
    if (LanguageTexts.Count < indexed) {
      byKey.clear();
      indexed = 0;
    }
    for (; indexed < LanguageTexts.Count; ++indexed) {
      TMLS* m = LanguageTextAt(indexed);
      byKey.emplace(m->Key.str(), m);  // keeps the first of equal keys
    }
  }
};

TextIndex& Index() {
  static TextIndex index;
  return index;
}

TMLS* FindText(const std::string& key) {
  TextIndex& index = Index();
  index.Sync();
  const auto it = index.byKey.find(key);
  return it == index.byKey.end() ? nullptr : it->second;
}

TMLS* AddText(const std::string& key) {
  auto* m = new TMLS();
  m->Key = key.substr(0, KeyLength());
  LanguageTexts.Add(m);
  return m;
}

TMLS* FindOrAddText(const std::string& key) {
  if (TMLS* m = FindText(key)) return m;
  return AddText(key);
}

// A text file read line by line; a line ends at CR LF, at a lone LF or at a lone CR.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  bool next(std::string& line) {
    line.clear();
    int c = getc_unlocked(f_);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
      line.push_back(static_cast<char>(c));
      c = getc_unlocked(f_);
    }
    if (c == '\r') {
      int n = getc_unlocked(f_);
      if (n != '\n' && n != EOF) std::ungetc(n, f_);
    }
    return true;
  }

 private:
  FILE* f_;
};

}  // namespace

namespace languages_test {
void SetTextBound(int32_t bound) { g_textBound = bound > 0 ? bound : kMaxLanguageTexts; }
int32_t TextBound() { return g_textBound; }
}  // namespace languages_test

TLanguage* LanguageAt(int32_t i) { return static_cast<TLanguage*>(Languages.Get(i)); }
TMLS* LanguageTextAt(int32_t i) { return static_cast<TMLS*>(LanguageTexts.Get(i)); }

void LoadLanguages(const std::string& dir) {
  DebuggerLine("Loading languagedatabases...");
  for (const std::string& file : LanguageFiles(dir)) {
    if (Languages.Count >= kMaxLanguages) {
      SYS_Warning("language: too many language files, left out: " + file);
      continue;
    }
    auto* lang = new TLanguage();
    lang->Name = file;
    lang->Index = static_cast<uint16_t>(Languages.Count + 1);
    Languages.Add(lang);
    LoadLanguageFile(lang->Index, dir + file);
    const size_t dot = lang->Name.find('.');
    if (dot != std::string::npos) lang->Name.erase(dot, 4);
  }
  CurrentLanguage = LanguageAt(0);  // no language file at all stops with the list's index error
}

void LoadLanguages() { LoadLanguages(Base_DIR.str() + "ui\\"); }

std::vector<std::string> LanguageFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const std::string& file : platform::ListFolder(platform::DiskPath(dir), false)) {
    if (file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".lgd") == 0) files.push_back(file);
  }
  return files;
}

void LoadLanguageFile(int32_t langIndex, const std::string& fileName) {
  DebuggerLine("Loading language " + fileName + "...");
  FILE* f = std::fopen(platform::DiskPath(fileName).c_str(), "rb");
  if (!f) SYS_BREAKPROGRAM("missing file " + fileName);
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
  if (FILE* f = std::fopen(kMissingKeyFile, "wb")) {
    std::fprintf(f, "%s\r\n", k.c_str());
    std::fclose(f);
    platform::NoteFileWritten(kMissingKeyFile);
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
  for (int32_t i = 0; i < LanguageTexts.Count; ++i) delete LanguageTextAt(i);
  Languages.Clear();
  LanguageTexts.Clear();
  Index() = TextIndex();
  CurrentLanguage = nullptr;
}
