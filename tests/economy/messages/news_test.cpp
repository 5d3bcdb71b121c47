#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "economy/messages/news.h"
#include "economy/messages/newspaper.h"
#include "engine/base/random.h"
#include "engine/files/languages.h"
#include "engine/gui/windows.h"
#include "engine/render/graphics.h"
#include "engine/world/records.h"
#include "platform/platform.h"
#include "tests/economy/economy_fixture.h"
#include "tests/support/record_names.h"
#include "tools/sample_gfx.h"
#include "tools/sample_news.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_economy_messages_news_test {

namespace {

using economy_test::EconomyTest;
using testing_support::Warnings;

// Written as "NewsPaper/NEWS.INI": the game names it "newspaper\news.ini".
const char* const kNewsFile =
    "[GENERAL]\r\nGIMMICKCOUNT=1\r\nEVENTCOUNT=4\r\n"
    "[GIM1]\r\nTEXTENGLISH=Gag in %CITY1%\r\nWHERE=TICKER\r\n"
    "[EV1]\r\nEVENT=NEWRST\r\nTEXTENGLISH=%STATION1%>%CITY2%\r\nWHERE=TICKER\r\n"
    "[EV2]\r\nEVENT=DATE\r\nDATE=1.1.1955\r\nTEXTENGLISH=New year\r\nWHERE=NEWSPAPER\r\nPICTURE=Year.bmp\r\n"
    "[EV3]\r\nEVENT=FIRSTBUSTR\r\nDATEFROM=1950\r\nDATETO=1960\r\nTEXTENGLISH=First bus\r\nWHERE=TICKER\r\n"
    "[EV4]\r\nEVENT=FIRSTBUSTR\r\nTEXTENGLISH=Late bus\r\nWHERE=NEWSPAPER\r\nPICTURE=GONE.BMP\r\n";

class News : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    previous_ = std::filesystem::current_path();
    folder_ = testing_support::MakeTempFolder("news");
    std::filesystem::current_path(folder_);
    std::filesystem::create_directory("NewsPaper");
    testing_support::WriteFileBytes("NewsPaper/NEWS.INI", kNewsFile);
    testing_support::WriteFileBytes("NewsPaper/YEAR.BMP", Picture(64));
    std::filesystem::create_directory("gfx");
    testing_support::WriteFileBytes("gfx/NOTEXTURE.BMP", Picture(8));
    CityCount = 2;
    Cities[1].Name = "Alderby";
    Cities[2].Name = "Brookend";
    GameRunning = 1;
    GameYear = 1955;
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    EconomyTest::TearDown();
  }
  // A picture Side pixels square.
  static std::string Picture(int side) {
    return sample_gfx::MakeBmp(side, side, [](int x, int) { return sample_gfx::Rgb{uint8_t(x), 0, 0}; });
  }
  // The newspaper page on show as "HEADLINE|picture file", "" when none shows.
  static std::string Page() {
    return NewspaperWindow.Visible != 0 ? NewspaperWindow.Headline + "|" + NewspaperWindow.Picture : "";
  }
  static std::vector<std::string> Ticker() {
    std::vector<std::string> lines;
    for (int i = 0; i < TickerLines.Count; ++i) lines.push_back(TickerLines.Lines[i].str());
    return lines;
  }
  static std::string Filled(const std::string& text, uint8_t kind, uint32_t p1, uint32_t p3, uint32_t p4,
                            uint32_t p6) {
    const uint32_t p[6] = {p1, 0, p3, p4, 0, p6};
    return FillNewsPlaceholders(text, kind, p);
  }
  std::filesystem::path previous_;
  std::string folder_;
};

TEST_F(News, AnEventReportedTwiceGivesOneItem) {
  TriggerNewsEvent(kNewsNewRoute, 0, 0, 0, 1, 2, 0);
  TriggerNewsEvent(kNewsNewRoute, 0, 0, 0, 1, 2, 0);
  TriggerNewsEvent(kNewsNewRoute, 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(Ticker(), (std::vector<std::string>{"%STATION1%>BROOKEND", "%STATION1%>ALDERBY"}));
  TriggerNewsEvent(4, 0, 0, 0, 0, 0, 0);  // a kind without news
  EXPECT_EQ(TickerLines.Count, 2);
}

TEST_F(News, TheTwentyFirstTickerLineIsLost) {
  GameTime = 700;
  AddTickerLine("first");
  GameTime = 900;
  for (int i = 2; i <= kTickerRoom; ++i) AddTickerLine("line " + std::to_string(i));
  ASSERT_EQ(TickerLines.Count, kTickerRoom);
  AddTickerLine("twenty-first");
  EXPECT_EQ(TickerLines.Count, kTickerRoom);
  EXPECT_EQ(TickerLines.Lines[kTickerRoom - 1].str(), "line 20");
  EXPECT_EQ(TickerLines.FirstArrived, 700u);  // the time of the first line, not of the later ones
  // Composed news goes the same way: with 20 lines waiting, a news item for the ticker is lost.
  TriggerNewsEvent(kNewsNewRoute, 0, 0, 0, 1, 2, 0);
  EXPECT_EQ(TickerLines.Count, kTickerRoom);
  EXPECT_EQ(TickerLines.Lines[0].str(), "first");
}

TEST_F(News, The251stRememberedEventOpensASecondBlock) {
  for (uint32_t i = 1; i <= 250; ++i) RememberNewsEvent(kNewsFirstBus, i, 0, 0, 0, 0);
  EXPECT_EQ(NewsEventList.size(), 1u);
  RememberNewsEvent(kNewsFirstBus, 251, 0, 0, 0, 0);
  ASSERT_EQ(NewsEventList.size(), 2u);
  EXPECT_EQ(NewsEventList[1]->Count, 1);
  EXPECT_FALSE(IsNewNewsEvent(kNewsFirstBus, 251, 0, 0, 0, 0));
  EXPECT_FALSE(IsNewNewsEvent(kNewsFirstBus, 1, 0, 0, 0, 0));
  EXPECT_TRUE(IsNewNewsEvent(kNewsNewRoute, 1, 0, 0, 0, 0));
}

// A news file written on this system ends its lines with LF alone: it gives the news of its CR LF
// original.
TEST_F(News, ANewsFileWithLfLineEndsGivesTheNewsOfItsCrLfOriginal) {
  const auto news = [](const std::string& file) {
    testing_support::WriteFileBytes("NewsPaper/NEWS.INI", file);
    std::vector<std::string> shown;
    for (const int32_t year : {1955, 1965}) {
      ResetNewspaper();
      GameYear = year;
      const uint32_t p[6] = {};
      ComposeNews(kNewsFirstBus, p);
      for (const std::string& line : Ticker()) shown.push_back(line);
      shown.push_back(Page());
    }
    return shown;
  };
  const std::vector<std::string> original = news(kNewsFile);
  EXPECT_EQ(original, (std::vector<std::string>{"FIRST BUS", "", "LATE BUS|gfx\\NOTEXTURE.BMP"}));
  EXPECT_EQ(news(testing_support::LfOnly(kNewsFile)), original);
}

TEST_F(News, YearRangeOfAnItem) {
  // The first item is valid after 1950 and before 1960; the next item answers outside.
  const std::pair<int32_t, const char*> years[] = {
      {1950, "LATE BUS|"}, {1951, "FIRST BUS"}, {1959, "FIRST BUS"}, {1960, "LATE BUS|"}};
  for (const auto& [year, expected] : years) {
    ResetNewspaper();
    GameYear = year;
    const uint32_t p[6] = {};
    ComposeNews(kNewsFirstBus, p);
    const std::string got = TickerLines.Count > 0 ? TickerLines.Lines[0].str() : Page().substr(0, 9);
    EXPECT_EQ(got, expected) << year;
  }
}

// The items are EV1 to EVENTCOUNT (at most 2,250) in that order, named as the number is written:
// a count far past the file's items finds the same first item, an item past the count or named
// with a leading zero is never read, and a date item past the count gives no date.
TEST_F(News, ItemsAreTheNumbersUpToTheEventCount) {
  const auto firstBus = [](const std::string& file) {
    testing_support::WriteFileBytes("NewsPaper/NEWS.INI", file);
    ResetNews();
    ResetNewspaper();
    SetNewsFile("newspaper\\news.ini");
    const uint32_t p[6] = {};
    ComposeNews(kNewsFirstBus, p);
    std::vector<std::string> dates;
    for (int i = 0; i < DateEventCodes.Count; ++i) dates.push_back(std::to_string(DateEventCodes.Codes[i]));
    return (TickerLines.Count > 0 ? TickerLines.Lines[0].str() : Page()) + "/" + testing::PrintToString(dates);
  };
  const std::string items =
      "[EV01]\r\nEVENT=FIRSTBUSTR\r\nTEXTENGLISH=Zero\r\nWHERE=TICKER\r\n"
      "[EV3]\r\nEVENT=DATE\r\nDATE=2.1.1955\r\n"
      "[EV2]\r\nEVENT=FIRSTBUSTR\r\nTEXTENGLISH=Two\r\nWHERE=TICKER\r\n"
      "[EV2250]\r\nEVENT=DATE\r\nDATE=3.1.1955\r\n"
      "[EV2251]\r\nEVENT=DATE\r\nDATE=4.1.1955\r\n"
      "[EV1]\r\nEVENT=NEWRST\r\n";
  const std::pair<const char*, const char*> cases[] = {
      {"1", "/{}"},
      {"2", "TWO/{}"},
      {"3", "TWO/{ \"1955052\" }"},
      {"2249", "TWO/{ \"1955052\" }"},
      {"2250", "TWO/{ \"1955052\", \"1955053\" }"},
      {"99999", "TWO/{ \"1955052\", \"1955053\" }"},
      {"-5", "/{}"},
  };
  for (const auto& [count, expected] : cases)
    EXPECT_EQ(firstBus("[GENERAL]\r\nEVENTCOUNT=" + std::string(count) + "\r\n" + items), expected) << count;
}

// One operation that composes every kind of report (a day of the game inside a LookupScope) reads
// the news file once: it gives the reports a read of the file for each gives, and a rewrite of the
// file by the program within the operation is read again.
TEST_F(News, EveryKindComposedInOneScopeAsEachReadAlone) {
  testing_support::WriteFileBytes(
      "NewsPaper/NEWS.INI",
      std::string(kNewsFile) +
          "[EV3]\r\nEVENT=INDUSTGROWS1\r\nTEXTENGLISH=Twice\r\n"
          "[EV5]\r\nEVENT=INDUSTGROWS2\r\nTEXTENGLISH=Grows %CITY1%\r\nWHERE=NEWSPAPER\r\n"
          "[EV6]\r\nEVENT=NEWVEHICLE-TRAIN1\r\nTEXTENGLISH=Train %DATA3FL%2\r\nWHERE=TICKER\r\n"
          "[GENERAL]\r\nEVENTCOUNT=9\r\n");
  const auto day = [] {
    ResetNews();
    ResetNewspaper();
    economy_test::g_ticks = 7000;
    RandSeed = 11;
    GameDay = 1;
    GameMonth = 1;
    SetNewsFile("newspaper\\news.ini");
    for (uint8_t kind = 0; kind < kNewsEventKinds; ++kind) {
      for (uint32_t town = 1; town <= 2; ++town) {
        TriggerNewsEvent(kind, 1, 0, 0x40490fd0u, town, 2, 1);
        CloseNewspaperWindow();
      }
    }
    NewsTick();
    std::vector<std::string> seen = Ticker();
    for (int i = 0; i < NewspaperQueue.Count; ++i) seen.push_back("page " + NewspaperQueue.Pages[i].Headline.str());
    seen.push_back("shown " + Page());
    for (int i = 0; i < DateEventCodes.Count; ++i) seen.push_back("date " + std::to_string(DateEventCodes.Codes[i]));
    return seen;
  };
  const std::vector<std::string> alone = day();
  ASSERT_GE(alone.size(), 4u);
  // A section given twice is read where it stands first.
  EXPECT_EQ(std::count(alone.begin(), alone.end(), "TWICE"), 0);
  EXPECT_EQ(std::count(alone.begin(), alone.end(), "FIRST BUS"), 2);  // one for each town
  {
    const platform::LookupScope scope;
    EXPECT_EQ(day(), alone);
    EXPECT_EQ(day(), alone);  // the kept file once more
    testing_support::WriteFileBytes("NewsPaper/NEWS.INI",
                                    "[GENERAL]\r\nEVENTCOUNT=1\r\n[EV1]\r\nEVENT=FIRSTBUSTR\r\nTEXTENGLISH=New\r\n");
    platform::NoteFileWritten("NewsPaper/NEWS.INI");
    ResetNewspaper();
    const uint32_t p[6] = {};
    ComposeNews(kNewsFirstBus, p);
    EXPECT_EQ(Ticker(), (std::vector<std::string>{"NEW"}));
  }
}

TEST_F(News, Placeholders) {
  Players[2].FirmName = "Rail Co";
  Players[2].Finances[0].Balance = 1234.5L;
  Players[2].Finances[0].Credit = 99.75f;
  Players[1].Name = "Me";
  Players[1].FirmName = "%eventraiser% & Son";  // a placeholder that a later one fills
  float pi = 3.14159f;
  uint32_t bits;
  std::memcpy(&bits, &pi, 4);
  VehicleTypes[5].Bytes[0] = 5;
  std::memcpy(&VehicleTypes[5].Bytes[1], "Flyer", 5);
  struct Case {
    std::string text;
    uint8_t kind;
    uint32_t p1, p3, p4, p6;
    std::string expected;
  };
  const Case cases[] = {
      {"%STATION1%!", kNewsFirstBus, 0, 0, 0, 0, "%STATION1%!"},
      {"%STATION1%", kNewsFirstBus, 77, 0, 0, 0, "%STATION1%"},  // no such station
      {"%CITY1% %CITY1%", kNewsGag, 0, 0, 2, 0, "Brookend Brookend"},
      {"%CITY1%", kNewsGag, 0, 0, 3, 0, "%CITY1%"},  // beyond the towns
      {"%EVENTRAISER%", kNewsGag, 0, 0, 0, 11, "%EVENTRAISER%"},  // beyond the players
      {"%EVENTRAISER%: %PLAYERMONEY% %PLAYERBONDS%", kNewsGag, 0, 0, 0, 2, "Rail Co: 1234 100"},
      {"%OWNPLAYERNAME%", kNewsGag, 0, 0, 0, 0, "Me"},
      {"%DATA3FL%2 m", kNewsGag, 0, bits, 0, 0, "3.14 m"},
      {"%DATA3FL% m", kNewsGag, 0, bits, 0, 0, "3 m"},
      {"%DATA3FL%", kNewsGag, 0, bits, 0, 0, "3"},
      {"%DATA3%", kNewsNewTrain, 0, 5, 0, 0, Translate("Flyer")},
      {"%DATA3%", kNewsGag, 0, 5, 0, 2, "Rail Co"},
      {"%DATA3%", kNewsNewTrain, 0, 300, 0, 0, "%DATA3%"},
      // Placeholders are found without regard to case, also where a fill made them.
      {"%city1% and %OwnPlayerName%", kNewsGag, 0, 0, 2, 0, "Brookend and Me"},
      {"%OWNFIRMNAME%", kNewsGag, 0, 0, 0, 2, "Rail Co & Son"},
      {"%OWNFIRMNAME%", kNewsGag, 0, 0, 0, 0, "%eventraiser% & Son"},
      // A text past 255 characters is cut by the first fill, before its placeholder is looked
      // for; a fill cuts what it makes to 255 characters.
      {std::string(300, 'x') + "%CITY1%", kNewsGag, 0, 0, 2, 0, std::string(255, 'x')},
      {std::string(250, 'x') + "%CITY1%", kNewsGag, 0, 0, 2, 0, std::string(250, 'x') + "%CITY"},
      {std::string(240, 'x') + "%CITY1%%CITY1%", kNewsGag, 0, 0, 2, 0, std::string(240, 'x') + "BrookendBrooken"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filled(c.text, c.kind, c.p1, c.p3, c.p4, c.p6), c.expected) << c.text;
}

TEST_F(News, StationNamesAndRandomNames) {
  auto s = std::make_unique<TStation>();
  s->Init(0, 1, {0, 0, 0});
  s->Name = "Alderby North";
  s->A_Write();
  EXPECT_EQ(Filled("%STATION1%", kNewsFirstBus, s->Index, 0, 0, 0), "Alderby North");
  EXPECT_EQ(Filled("%RANDOMFIRM%", kNewsGag, 0, 0, 0, 0).find('%'), std::string::npos);
  EXPECT_FALSE(Filled("%RANDOMFAMILY%", kNewsGag, 0, 0, 0, 0).empty());
  // Without name tables the random names are empty.
  std::memset(static_cast<void*>(NameTables), 0, sizeof(NameTables));
  EXPECT_EQ(Filled("<%RANDOMFIRM%|%RANDOMFAMILY%>", kNewsGag, 0, 0, 0, 0), "<|>");
}

TEST_F(News, QueueWhileTheNewspaperIsOpen) {
  GameRunning = 0;  // no gags
  EXPECT_TRUE(ShowNewspaper("Open", ""));
  for (const char* h : {"A", "B", "C"}) EXPECT_FALSE(ShowNewspaper(h, "P.BMP"));
  NewsTick();
  ASSERT_EQ(NewspaperQueue.Count, 3);
  EXPECT_EQ(NewspaperQueue.Pages[0].Headline.str(), "B");
  EXPECT_EQ(NewspaperQueue.Pages[2].Headline.str(), "A");
  EXPECT_EQ(NewspaperQueue.Pages[2].Picture.str(), "P.BMP");
  while (NewspaperQueue.Count < kNewspaperQueueRoom) ShowNewspaper("more", "");
  EXPECT_FALSE(ShowNewspaper("lost", ""));
  NewsTick();
  EXPECT_EQ(NewspaperQueue.Count, kNewspaperQueueRoom - 1);
  EXPECT_EQ(NewspaperQueue.Pages[0].Headline.str(), "C");
  // Once closed, the next page is shown.
  CloseNewspaperWindow();
  NewsTick();
  EXPECT_EQ(NewspaperWindow.Headline, "C");
  EXPECT_EQ(NewspaperQueue.Count, kNewspaperQueueRoom - 2);
  // A modal window keeps pages waiting as well, and when it closes the next page shows.
  CloseNewspaperWindow();
  ResetNewspaper();
  ShowGameOver(116);
  ASSERT_EQ(ModalWindow, &MessageBox3D);
  EXPECT_FALSE(ShowNewspaper("modal", "P.BMP"));
  NewsTick();
  EXPECT_EQ(NewspaperWindow.Visible, 0);
  ASSERT_EQ(NewspaperQueue.Count, 1);
  MessageBox3D.Close();
  EXPECT_EQ(ModalWindow, nullptr);
  NewsTick();
  EXPECT_EQ(NewspaperWindow.Visible, 1);
  EXPECT_EQ(NewspaperWindow.Headline, "modal");
  EXPECT_EQ(NewspaperQueue.Count, 0);
}

TEST_F(News, DateNewsWithItsPictureAndAMissingPicture) {
  SetNewsFile(kDefaultNewsFile);
  ASSERT_EQ(DateEventCodes.Count, 1);
  EXPECT_EQ(DateEventCodes.Codes[0], 1955u * 1000 + 50 + 1);
  GameDay = 31;
  GameMonth = 12;
  GameYear = 1954;
  NextGimmickTick = 1 << 30;
  NewsTick();
  EXPECT_EQ(Page(), "");
  GameDay = 1;
  GameMonth = 1;
  GameYear = 1955;
  NewsTick();
  EXPECT_EQ(Page(), "NEW YEAR|newspaper\\YEAR.BMP");
  // The picture was loaded into the window's texture slot.
  EXPECT_EQ(NewspaperWindow.PictureFlag, 1);
  EXPECT_EQ(TextureTable[NewspaperWindow.PictureSlot].Width, 64);
  CloseNewspaperWindow();
  NewsTick();  // the same day once
  EXPECT_EQ(Page(), "");
  GameYear = 1965;
  const uint32_t p[6] = {};
  ComposeNews(kNewsFirstBus, p);
  EXPECT_EQ(Page(), "LATE BUS|gfx\\NOTEXTURE.BMP");
  EXPECT_EQ(TextureTable[NewspaperWindow.PictureSlot].Width, 8);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"WARNING: Newspaper: picture newspaper\\GONE.BMP not found"}));
  // A picture the upload does not take (a side under 4 pixels) is shown as the stand-in too.
  CloseNewspaperWindow();
  testing_support::WriteFileBytes("NewsPaper/TINY.BMP", Picture(2));
  Warnings().clear();
  ASSERT_TRUE(ShowNewspaper("TINY", "TINY.BMP"));
  EXPECT_EQ(Page(), "TINY|gfx\\NOTEXTURE.BMP");
  EXPECT_EQ(TextureTable[NewspaperWindow.PictureSlot].Width, 8);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"WARNING: Newspaper: picture newspaper\\TINY.BMP has a side under 4 pixels"}));
}

// The news file names a picture as the records keep texts (Windows-1252): it is found under the
// name the disk spells with the same letters, not under the name's bytes, and by those bytes where
// the disk holds the file as a Windows-1252 system wrote it.
TEST_F(News, APictureNamedBeyondAsciiIsFoundAsTheDiskSpellsIt) {
  for (const record_names::Spelling& s : record_names::LoadedSpellings()) {
    SCOPED_TRACE(s.what);
    record_names::WriteNamedAndDecoy("NewsPaper/", s, ".BMP", Picture(32), Picture(16));
    Warnings().clear();
    ASSERT_TRUE(ShowNewspaper("NAMED", s.record + ".BMP"));
    EXPECT_EQ(Page(), "NAMED|newspaper\\" + s.record + ".BMP");
    EXPECT_EQ(TextureTable[NewspaperWindow.PictureSlot].Width, 32);
    EXPECT_TRUE(Warnings().empty());
    CloseNewspaperWindow();
  }
}

TEST_F(News, GagsComeFromTheInjectedClock) {
  economy_test::g_ticks = 5000;
  NewsTick();
  EXPECT_EQ(Ticker(), (std::vector<std::string>{"GAG IN BROOKEND"}));
  const int32_t next = NextGimmickTick;
  EXPECT_GE(next, kGagPause);
  EXPECT_LT(next, 2 * kGagPause);
  ResetNews();
  ResetNewspaper();
  economy_test::g_ticks = 5000;
  NewsTick();
  EXPECT_EQ(NextGimmickTick, next);
}

TEST_F(News, MissingOrEmptyNewsFileWarnsOnceAndMakesNoNews) {
  for (const char* content : {static_cast<const char*>(nullptr), ""}) {
    Warnings().clear();
    if (content == nullptr) {
      NewsFileName = "newspaper\\none.ini";
    } else {
      testing_support::WriteFileBytes("NewsPaper/EMPTY.INI", content);
      SetNewsFile("newspaper\\empty.ini");
    }
    NewsTick();  // the first running tick raises a gag
    TriggerNewsEvent(kNewsIndustryGrows, 0, 0, 0, 1, 1, 0);
    TriggerNewsEvent(kNewsFirstBus, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(TickerLines.Count, 0);
    EXPECT_EQ(Page(), "");
    ASSERT_EQ(Warnings().size(), 1u) << (content == nullptr ? "missing" : "empty");
    EXPECT_NE(Warnings()[0].find(content == nullptr ? "missing" : "empty"), std::string::npos);
    ResetNews();
  }
}


TEST_F(News, TheSampleNewsFileAnswersEveryEventTheScenariosRaise) {
  testing_support::WriteFileBytes("NewsPaper/NEWS.INI", sample_news::MakeNewsFile());
  SetNewsFile(kDefaultNewsFile);
  ASSERT_EQ(DateEventCodes.Count, 2);
  EXPECT_EQ(DateEventCodes.Codes[0], 1960u * 1000 + 50 + 1);
  EXPECT_EQ(DateEventCodes.Codes[1], 1955u * 1000 + 7 * 50 + 1);
  Players[1].FirmName = "Own";
  VehicleTypes[3].Bytes[0] = 5;
  std::memcpy(&VehicleTypes[3].Bytes[1], "Comet", 5);
  // What one report made: its ticker line or its page; the ticker and the newspaper are emptied.
  const auto made = [] {
    std::string item = TickerLines.Count == 1 ? TickerLines.Lines[0].str() : Page();
    if (TickerLines.Count + NewspaperWindow.Visible != 1) item = "(" + std::to_string(TickerLines.Count) + " lines)";
    TickerLines.Count = 0;
    CloseNewspaperWindow();
    return item;
  };
  TriggerNewsEvent(kNewsFirstBus, 0, 0, 1, 2, 1, 0);
  EXPECT_EQ(made(), "BUS FOR BROOKEND");
  TriggerNewsEvent(kNewsNewRoute, 0, 0, 0, 1, 0, 1);
  EXPECT_EQ(made(), "STATION AT ALDERBY");
  GameYear = 1960;
  GameDay = 1;
  GameMonth = 1;
  TriggerNewsEvent(kNewsDate, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(made(), "HAPPY 1960!|gfx\\NOTEXTURE.BMP");  // its picture is not written here
  TriggerNewsEvent(kNewsGag, 0, 0, 0, 1, 2, 0);
  const std::string gag = made();
  EXPECT_TRUE(gag == "FOG OVER ALDERBY" || gag.find(" WINS|gfx\\NOTEXTURE.BMP") != std::string::npos) << gag;
  // The kinds whose name gets a drawn number answer every number: each report makes one item, and
  // the draws meet every item of the kind. The long line was cut to 31 characters by the reader.
  struct Kind {
    uint8_t kind;
    size_t items;
  };
  for (const Kind k : {Kind{kNewsIndustryGrows, 3}, Kind{kNewsIndustryLooses, 3}, Kind{kNewsNewTrain, 5},
                       Kind{kNewsNewVan, 5}}) {
    SCOPED_TRACE(EventKindNames[k.kind]);
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i) {
      TriggerNewsEvent(k.kind, 0, 0, 3, 0, 0, 0);
      const std::string item = made();
      EXPECT_EQ(item.find("LINES)"), std::string::npos) << item;
      seen.insert(item);
    }
    EXPECT_EQ(seen.size(), k.items);
    const auto any = [&seen](const std::string& part) {
      for (const std::string& item : seen)
        if (item.find(part) != std::string::npos) return true;
      return false;
    };
    if (k.kind == kNewsIndustryLooses) {
      EXPECT_TRUE(any("OWN AND %"));
    }
    if (k.kind == kNewsNewTrain) {
      EXPECT_TRUE(any(" IS OUT|gfx\\NOTEXTURE.BMP"));  // the page of the first
    }
  }
}

}  // namespace

}  // namespace test_economy_messages_news_test
