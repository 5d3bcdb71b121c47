#include "economy/messages/news.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "economy/messages/newspaper.h"
#include "economy/town/randomnames.h"
#include "economy/town/stations.h"
#include "engine/base/diagnostics.h"
#include "engine/base/random.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/ini.h"
#include "engine/files/languages.h"
#include "engine/files/repository.h"
#include "engine/world/records.h"
#include "platform/platform.h"

const char* const EventKindNames[kNewsEventKinds] = {
    "GAG",           "DATE",          "NEWRST",        "FIRSTBUSTR",       "KIMSG",          "GOODSINCREASE",
    "GOODSDECREASE", "KIATTACKS",     "KIBANCRUPCY",   "INDUSTGROWS",      "INDUSTLOOSES",   "INDUSTCONTACT",
    "INDUSTGOTOKI",  "NEWVEHICLE-TRAIN", "NEWVEHICLE-VAN", "INCNORMALIZED", "DECNORMALIZED"};

std::vector<std::unique_ptr<TNewsEventBlock>> NewsEventList;
int32_t NextGimmickTick = 0;
int32_t LastNewsDay = 0;
TDateEventCodes DateEventCodes;
ShortString<255> NewsFileName;

namespace {

bool g_missingReported = false;  // the news file's absence (or emptiness) was reported

// The news file as read last, with the numbers of its items. Inside a platform::LookupScope it is
// used again under the same platform::ContentsStamp, so that one operation that composes several
// reports (a day that raises every kind) reads and indexes the file once; each use starts from the
// record as a load leaves it. Outside a scope the stamp is 0 and every report reads the file anew.
// An item of the news file: the number of its section [EVi], the line of its first header and the
// line of its EVENT key (0 where the item has none).
struct TItemSection {
  int32_t Number;
  int32_t Line;
  int32_t EventLine;
};

// A count of the section [GENERAL] as a read straight after the load finds it, and the record's
// last section after that read.
struct TGeneralCount {
  bool Read = false;
  int32_t Value = 0;
  int32_t LastSection = 0;
};

struct KeptNews {
  uint64_t Stamp = 0;
  std::string Name;
  std::unique_ptr<TFastIni> Ini;
  bool HaveSections = false;
  int32_t SectionsCount = 0;  // the EVENTCOUNT the sections below were listed for
  std::vector<TItemSection> Sections;
  TGeneralCount EventCount, GimmickCount;
};
thread_local KeptNews g_kept;

void EventSections(const TFastIni& ini, int32_t count, std::vector<TItemSection>& numbers);

// The news file's record; nullptr (reported once per file name) when it is missing or empty.
TFastIni* LoadNewsFile() {
  const std::string name = NewsFileName.str();
  const uint64_t stamp = platform::ContentsStamp();
  if (stamp != 0 && g_kept.Stamp == stamp && g_kept.Name == name) {
    g_kept.Ini->LastSection = 1;
    return g_kept.Ini.get();
  }
  // The record is made once and cleared for each load, to be what a new one is.
  std::unique_ptr<TFastIni> ini = std::move(g_kept.Ini);
  if (ini)
    *ini = TFastIni{};
  else
    ini = std::make_unique<TFastIni>();
  // Everything kept of the file before goes; the storage of the names and items stays for the next.
  std::vector<TItemSection> sections = std::move(g_kept.Sections);
  sections.clear();
  std::string keptName = std::move(g_kept.Name);
  keptName.clear();
  g_kept = KeptNews{};
  g_kept.Sections = std::move(sections);
  g_kept.Name = std::move(keptName);
  const bool exists = !name.empty() && xFileExists(name);
  if (exists) LoadIni(*ini, name);
  g_kept.Ini = std::move(ini);
  if (exists && g_kept.Ini->Count > 0) {
    g_kept.Stamp = stamp;
    g_kept.Name = name;
    return g_kept.Ini.get();
  }
  if (!g_missingReported)
    SYS_Warning("WARNING: News: " +
                (exists ? "the news file \"" + name + "\" is empty"
                        : xNotFoundText({name}, "the news file \"" + name + "\" is missing")) +
                "; no news is shown");
  g_missingReported = true;
  return nullptr;
}

// Points the record's last section at the item's first header, the line FindKey's own search for
// the section ends at and then keeps: the lookups in the item that follow find the same lines,
// without a search of the file from its top for each item.
void StartAtItem(TFastIni& ini, const TItemSection& item) { ini.LastSection = item.Line; }

// EventSections of the record LoadNewsFile gave last, listed once per load, each with the line of
// its EVENT key. That key is looked up from the item's header, which is where a lookup of it in
// the item starts from and where it leaves the record's last section: the lookup leaves nothing
// else, so it is made here once, and the record's last section is put back as it was.
const std::vector<TItemSection>& NewsSections(int32_t count) {
  if (!g_kept.HaveSections || g_kept.SectionsCount != count) {
    TFastIni& ini = *g_kept.Ini;
    EventSections(ini, count, g_kept.Sections);
    const int32_t last = ini.LastSection;
    for (TItemSection& item : g_kept.Sections) {
      StartAtItem(ini, item);
      item.EventLine = FindKey(ini, "EV" + std::to_string(item.Number), "EVENT");
    }
    ini.LastSection = last;
    g_kept.SectionsCount = count;
    g_kept.HaveSections = true;
  }
  return g_kept.Sections;
}

// The item's EVENT text, as ReadString reads it (after StartAtItem).
std::string_view ItemEvent(const TFastIni& ini, const TItemSection& item) {
  if (item.EventLine == 0) return {};
  const std::string_view line(ini.Lines[item.EventLine].data, ini.Lines[item.EventLine].size());
  return line.substr(line.find('=') + 1);  // the key's line holds a '='; at most 30 characters follow
}

// A count of [GENERAL], read once per load: it is asked straight after LoadNewsFile, with the
// record's last section at 1, for every report, and the read leaves the record's last section
// where it leaves it every time.
int32_t GeneralCount(TFastIni& ini, TGeneralCount& kept, const char* key) {
  if (!kept.Read) {
    kept.Value = ReadInteger(ini, "GENERAL", key, 0);
    kept.LastSection = ini.LastSection;
    kept.Read = true;
  }
  ini.LastSection = kept.LastSection;
  return kept.Value;
}

std::string LanguageText() { return CurrentLanguage != nullptr ? CurrentLanguage->Name : LanguageName(); }
uint16_t LanguageNumber() { return CurrentLanguage != nullptr ? CurrentLanguage->Index : 1; }

std::string DateText(int32_t day, int32_t month, int32_t year) {
  return std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year);
}

// A town, station or player number that names nothing leaves its placeholder as a 0 does: the plain
// rule would read past the tables or a record the store does not hold.
bool TownInRange(uint32_t t) { return t >= 1 && static_cast<int64_t>(t) <= CityCount && t <= 100; }

std::string NoDecimals(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0Lf", v);
  return buffer;
}

// The name of a vehicle type: its first field, a String[59].
std::string VehicleTypeName(const TVehicleType& t) {
  const size_t n = t.Bytes[0] < 59 ? t.Bytes[0] : 59;
  return std::string(reinterpret_cast<const char*>(&t.Bytes[1]), n);
}

// A text's placeholders filled in one after another by ReplaceAll, each only where the text names
// it: ReplaceAll looks for a placeholder in the text upper-cased, and this keeps that upper-cased
// text from one fill to the next, so that a placeholder the text does not name costs neither its
// value nor ReplaceAll's own copies and search. ReplaceAll leaves such a text as it was when it
// holds at most 255 characters; a longer one (only as given, as any fill cuts it) goes to
// ReplaceAll every time.
class Placeholders {
 public:
  explicit Placeholders(std::string& text) : text_(text), upper_(UpperShort(text)) {}
  // ReplaceAll of the placeholder by value() where known.
  template <class Value>
  void Fill(const char* placeholder, bool known, Value&& value) {
    if (!known || (text_.size() <= 255 && upper_.find(placeholder) == std::string::npos)) return;
    ReplaceAll(text_, 255, placeholder, value());
    upper_ = UpperShort(text_);
  }

 private:
  std::string& text_;
  std::string upper_;
};

// "%DATA3FL%" and the digit after it: P3's bits as a float with that many decimals (0 without a
// digit).
void ReplaceFloat(std::string& text, uint32_t bits) {
  static const std::string key = "%DATA3FL%";
  float value;
  std::memcpy(&value, &bits, sizeof value);
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    size_t length = key.size();
    int32_t digits = 0;
    if (at + length < text.size() && text[at + length] >= '0' && text[at + length] <= '9') {
      digits = text[at + length] - '0';
      ++length;
    }
    const std::string number = FloatToStrDigits(digits, value);
    text.replace(at, length, number);
    at += number.size();
  }
}

// Is the item's year range and, for date news, its date today's?
bool ItemQualifies(TFastIni& ini, const std::string& section, uint8_t kind) {
  const int32_t from = ReadInteger(ini, section, "DATEFROM", 0);
  const int32_t to = ReadInteger(ini, section, "DATETO", 9999);
  if (!(from < GameYear && GameYear < to)) return false;
  if (kind != kNewsDate) return true;
  std::string date;
  ReadString(ini, section, "DATE", "", date);
  return date == DateText(GameDay, GameMonth, GameYear);
}

void ShowItem(TFastIni& ini, const std::string& section, uint8_t kind, const uint32_t (&p)[6]) {
  std::string text;
  ReadString(ini, section, "TEXT" + LanguageText(), "", text);
  RandSeed = SYS_GetTicks();
  text = UpperShort(FillNewsPlaceholders(text, kind, p));
  std::string where, picture;
  ReadString(ini, section, "WHERE", "", where);
  if (where == "NEWSPAPER") {
    ReadString(ini, section, "PICTURE", "", picture);
    ShowNewspaper(text, picture);
  } else {
    AddTickerLine(text);
  }
}

// The numbers i from 1 to count (and to kIniMaxLines at most) whose section [EVi] the file holds,
// ascending, into numbers. The items are read in that order as the plain rule reads all of 1 to count: a section
// the file does not hold gives no event name and leaves the record as it was (FindKey finds no
// line and keeps its last section), so reading only those that stand changes nothing, while an
// EVENTCOUNT far past the file's items no longer costs a search of the file for each number.
// Each comes with the line of its first header, where FindKey finds the section.
void EventSections(const TFastIni& ini, int32_t count, std::vector<TItemSection>& numbers) {
  numbers.clear();
  const int32_t last = std::min(count, kIniMaxLines);
  for (int32_t i = 1; i <= ini.Count; ++i) {
    const std::string_view line(ini.Lines[i].data, ini.Lines[i].size());
    // "[EV" + the number as std::to_string writes it + "]", as ComposeNews names the section.
    // Compared a character at a time: most lines are no header, and a comparison of the three
    // characters whole costs a call in a fuzzing build.
    if (line.size() < 5 || line[0] != '[' || line[1] != 'E' || line[2] != 'V' || line.back() != ']') continue;
    const std::string_view digits = line.substr(3, line.size() - 4);
    if (digits.size() > 4 || digits[0] == '0') continue;
    int32_t n = 0;
    for (char d : digits) n = d >= '0' && d <= '9' && n >= 0 ? n * 10 + (d - '0') : -1;
    if (n >= 1 && n <= last) numbers.push_back({n, i, 0});
  }
  // By number, the first header of a number first; then that one kept.
  std::sort(numbers.begin(), numbers.end(), [](const TItemSection& a, const TItemSection& b) {
    return a.Number != b.Number ? a.Number < b.Number : a.Line < b.Line;
  });
  numbers.erase(std::unique(numbers.begin(), numbers.end(),
                            [](const TItemSection& a, const TItemSection& b) { return a.Number == b.Number; }),
                numbers.end());
}

// "d.m.y" to a date code; false when it is no date.
bool DateCode(const std::string& date, uint32_t& code) {
  int d = 0, m = 0, y = 0;
  char end = 0;
  if (std::sscanf(date.c_str(), "%d.%d.%d%c", &d, &m, &y, &end) != 3) return false;
  if (d < 1 || d > 31 || m < 1 || m > 12 || y < 0 || y > 999999) return false;
  code = static_cast<uint32_t>(y) * 1000u + static_cast<uint32_t>(m) * 50u + static_cast<uint32_t>(d);
  return true;
}

}  // namespace

std::string FillNewsPlaceholders(std::string text, uint8_t kind, const uint32_t (&p)[6]) {
  const uint32_t p1 = p[0], p2 = p[1], p3 = p[2], p4 = p[3], p5 = p[4], p6 = p[5];
  const auto station = [](uint32_t index) {
    auto s = std::make_unique<TStation>();
    s->A_Read(index);
    return s->Name.str();
  };
  Placeholders fill(text);
  fill.Fill("%CITY1%", TownInRange(p4), [&] { return Cities[p4].Name.str(); });
  fill.Fill("%CITY2%", TownInRange(p5), [&] { return Cities[p5].Name.str(); });
  fill.Fill("%STATION1%", text.find("%STATION1%") != std::string::npos && IsStoredStation(p1), [&] { return station(p1); });
  fill.Fill("%STATION2%", text.find("%STATION2%") != std::string::npos && IsStoredStation(p2), [&] { return station(p2); });
  const bool local = IsPlayerNumber(LocalPlayer);  // always, unless there is no local player
  fill.Fill("%OWNPLAYERNAME%", local, [&] { return Players[LocalPlayer].Name.str(); });
  fill.Fill("%OWNFIRMNAME%", local, [&] { return Players[LocalPlayer].FirmName.str(); });
  const auto randomName = [](uint8_t firm) {
    std::string name, person;
    MakeRandomName(LanguageNumber(), GameTime, firm, name, 255, person, 255);
    return name;
  };
  fill.Fill("%RANDOMFIRM%", text.find("%RANDOMFIRM%") != std::string::npos, [&] { return randomName(1); });
  fill.Fill("%RANDOMFAMILY%", text.find("%RANDOMFAMILY%") != std::string::npos, [&] { return randomName(0); });
  const bool raiser = IsPlayerNumber(p6);
  fill.Fill("%EVENTRAISER%", raiser, [&] { return Players[p6].FirmName.str(); });
  fill.Fill("%PLAYERMONEY%", raiser, [&] { return NoDecimals(Players[p6].Finances[0].Balance.get()); });
  fill.Fill("%PLAYERBONDS%", raiser, [&] { return NoDecimals(Players[p6].Finances[0].Credit); });
  if (kind == kNewsNewTrain || kind == kNewsNewVan) {
    const bool type = p3 >= 1 && p3 <= 255;
    // Translated whether or not the text names it: a name missing from the language texts is
    // noted by the translation.
    const std::string name = type ? Translate(VehicleTypeName(VehicleTypes[p3])) : "";
    fill.Fill("%DATA3%", type, [&] { return name; });
  } else {
    fill.Fill("%DATA3%", raiser, [&] { return Players[p6].FirmName.str(); });
  }
  if (p3 != 0) ReplaceFloat(text, p3);
  if (text.size() > 255) text.resize(255);
  return text;
}

void ComposeNews(uint8_t kind, const uint32_t (&p)[6]) {
  TFastIni* const ini = LoadNewsFile();
  if (ini == nullptr) return;
  if (kind == kNewsGag) {
    const int32_t count = GeneralCount(*ini, g_kept.GimmickCount, "GIMMICKCOUNT");
    const std::string section = "GIM" + std::to_string(Random(count) + 1);
    if (ItemQualifies(*ini, section, kind)) ShowItem(*ini, section, kind, p);
    return;
  }
  std::string event = kind < kNewsEventKinds ? EventKindNames[kind] : "";
  if (kind == kNewsIndustryGrows || kind == kNewsIndustryLooses) event += std::to_string(Random(3) + 1);
  if (kind == kNewsNewTrain || kind == kNewsNewVan) event += std::to_string(Random(5) + 1);
  const int32_t count = GeneralCount(*ini, g_kept.EventCount, "EVENTCOUNT");
  for (const TItemSection& item : NewsSections(count)) {
    StartAtItem(*ini, item);
    if (ItemEvent(*ini, item) != event) continue;
    const std::string section = "EV" + std::to_string(item.Number);
    if (!ItemQualifies(*ini, section, kind)) continue;
    ShowItem(*ini, section, kind, p);
    return;
  }
}

bool IsNewNewsEvent(uint8_t kind, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5) {
  for (const auto& block : NewsEventList)
    for (int i = 0; i < block->Count; ++i) {
      const TNewsEventBlock::Entry& e = block->Entries[i];
      if (e.Kind == kind && e.P[0] == p1 && e.P[1] == p2 && e.P[2] == p3 && e.P[3] == p4 && e.P[4] == p5)
        return false;
    }
  return true;
}

void RememberNewsEvent(uint8_t kind, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5) {
  if (NewsEventList.empty() || NewsEventList.back()->Count >= kNewsBlockRoom)
    NewsEventList.push_back(std::make_unique<TNewsEventBlock>());
  TNewsEventBlock& block = *NewsEventList.back();
  block.Entries[block.Count++] = {kind, {p1, p2, p3, p4, p5}};
}

void TriggerNewsEvent(uint8_t kind, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5, uint32_t p6) {
  if (GameRunning == 0) return;
  const uint32_t p[6] = {p1, p2, p3, p4, p5, p6};
  switch (kind) {
    case kNewsGag:
    case kNewsDate:
    case kNewsIndustryGrows:
    case kNewsIndustryLooses:
    case kNewsNewTrain:
    case kNewsNewVan:
      ComposeNews(kind, p);
      break;
    case kNewsNewRoute:
    case kNewsFirstBus:
      if (!IsNewNewsEvent(kind, p1, p2, p3, p4, p5)) break;
      RememberNewsEvent(kind, p1, p2, p3, p4, p5);
      ComposeNews(kind, p);
      break;
    default:
      break;
  }
}

void ResetNewsTimer() {
  RandSeed = SYS_GetTicks() + GameTime;
  NextGimmickTick = static_cast<int32_t>(GameTime + kGagPause + static_cast<uint32_t>(Random(kGagPause)));
}

void NewsTick() {
  if (GameDay != LastNewsDay) {
    const uint32_t code = static_cast<uint32_t>(GameYear * 1000 + GameMonth * 50 + GameDay);
    for (int i = 0; i < DateEventCodes.Count && i < kDateEventRoom; ++i)
      if (DateEventCodes.Codes[i] == code) TriggerNewsEvent(kNewsDate, 0, 0, 0, 0, 0, 0);
    LastNewsDay = GameDay;
  }
  if (NewspaperQueue.Count > 0) {
    const TNewspaperPage first = NewspaperQueue.Pages[0];
    ShowNewspaper(first.Headline.str(), first.Picture.str());
    --NewspaperQueue.Count;
    std::memmove(static_cast<void*>(&NewspaperQueue.Pages[0]), &NewspaperQueue.Pages[1],
                 sizeof(TNewspaperPage) * NewspaperQueue.Count);
  }
  if (static_cast<int32_t>(GameTime) >= NextGimmickTick) {
    ResetNewsTimer();
    RandSeed = SYS_GetTicks() + GameTime;
    const uint32_t town1 = static_cast<uint32_t>(Random(CityCount) + 1);
    const uint32_t town2 = static_cast<uint32_t>(Random(CityCount) + 1);
    TriggerNewsEvent(kNewsGag, 0, 0, 0, town1, town2, 0);
  }
}

void SetNewsFile(const std::string& name) {
  NewsFileName = name;
  g_missingReported = false;
  DateEventCodes.Count = 0;
  TFastIni* const ini = LoadNewsFile();
  if (ini == nullptr) return;
  const int32_t count = GeneralCount(*ini, g_kept.EventCount, "EVENTCOUNT");
  for (const TItemSection& item : NewsSections(count)) {
    StartAtItem(*ini, item);
    if (ItemEvent(*ini, item) != EventKindNames[kNewsDate]) continue;
    const std::string section = "EV" + std::to_string(item.Number);
    std::string date;
    ReadString(*ini, section, "DATE", "", date);
    uint32_t code = 0;
    if (!DateCode(date, code) || DateEventCodes.Count >= kDateEventRoom) continue;
    bool known = false;
    for (int k = 0; k < DateEventCodes.Count; ++k) known = known || DateEventCodes.Codes[k] == code;
    if (!known) DateEventCodes.Codes[DateEventCodes.Count++] = code;
  }
}

void ResetNews() {
  NewsEventList.clear();
  NextGimmickTick = 0;
  LastNewsDay = 0;
  std::memset(&DateEventCodes, 0, sizeof(DateEventCodes));
  NewsFileName = kDefaultNewsFile;
  g_missingReported = false;
}

namespace {
// The unit start.
const bool g_newsStarted = [] {
  ResetNews();
  return true;
}();
}  // namespace
