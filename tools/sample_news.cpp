/*
 * Builds the sample news file and writes it, with the three pictures its newspaper items name,
 * into a newspaper folder below a root. MakeNewsFile joins a fixed list of INI-style lines into
 * one CRLF text. WriteSampleNews creates the folder, draws each picture as a checkerboard in its
 * own ink colour, and writes news.ini, gag.bmp, newyear.bmp and train.bmp through sample_gfx in
 * that order, stopping at the first write that fails.
 */
#include "tools/sample_news.h"

#include <filesystem>

#include "tools/sample_gfx.h"

namespace sample_news {

// The counts under [GENERAL] are kept equal to the sections that follow (GIM1 and GIM2, EV1 to
// EV22), so adding or removing an item means changing its count with it.
std::string MakeNewsFile() {
  // Lines are kept up to 31 characters: the texts are short, one is longer on purpose. Every
  // event the sample scenarios raise has an item: a new rail station, the first bus between two
  // towns, an industry that grows or shrinks (each of the three names the news draws from), a new
  // train or van (each of five), the date news of 1.1.1960 and the gags.
  const char* const lines[] = {
      "; News of the sample game",
      "[GENERAL]",
      "GIMMICKCOUNT=2",
      "EVENTCOUNT=22",
      "[GIM1]",
      "TEXTENGLISH=Fog over %CITY1%",
      "TEXTDEUTSCH=Nebel in %CITY1%",
      "WHERE=TICKER",
      "[GIM2]",
      "TEXTENGLISH=%RANDOMFAMILY% wins",
      "WHERE=NEWSPAPER",
      "PICTURE=gag.bmp",
      "[EV1]",
      "EVENT=NEWRST",
      "TEXTENGLISH=Station at %CITY1%",
      "WHERE=TICKER",
      "[EV2]",
      "EVENT=DATE",
      "DATE=1.1.1960",
      "TEXTENGLISH=Happy 1960!",
      "WHERE=NEWSPAPER",
      "PICTURE=newyear.bmp",
      "[EV3]",
      "EVENT=FIRSTBUSTR",
      "DATEFROM=1950",
      "DATETO=1970",
      "TEXTENGLISH=Bus for %CITY1%",
      "WHERE=TICKER",
      "[EV4]",
      "EVENT=NEWVEHICLE-TRAIN1",
      "TEXTENGLISH=%DATA3% is out",
      "WHERE=NEWSPAPER",
      "PICTURE=train.bmp",
      "[EV5]",
      "EVENT=INDUSTGROWS1",
      "TEXTENGLISH=%STATION1% grows",
      "WHERE=TICKER",
      "[EV6]",
      "EVENT=INDUSTLOOSES2",
      "TEXTENGLISH=%OWNFIRMNAME% and %RANDOMFIRM% lose money over the winter",
      "WHERE=TICKER",
      "[EV7]",
      "EVENT=INDUSTGROWS2",
      "TEXTENGLISH=%STATION1% booms",
      "WHERE=TICKER",
      "[EV8]",
      "EVENT=INDUSTGROWS3",
      "TEXTENGLISH=%STATION1% expands",
      "WHERE=TICKER",
      "[EV9]",
      "EVENT=INDUSTLOOSES1",
      "TEXTENGLISH=%STATION1% shrinks",
      "WHERE=TICKER",
      "[EV10]",
      "EVENT=INDUSTLOOSES3",
      "TEXTENGLISH=%STATION1% slows",
      "WHERE=TICKER",
      "[EV11]",
      "EVENT=NEWVEHICLE-TRAIN2",
      "TEXTENGLISH=New train %DATA3%",
      "WHERE=TICKER",
      "[EV12]",
      "EVENT=NEWVEHICLE-TRAIN3",
      "TEXTENGLISH=%DATA3% on rails",
      "WHERE=TICKER",
      "[EV13]",
      "EVENT=NEWVEHICLE-TRAIN4",
      "TEXTENGLISH=Meet the %DATA3%",
      "WHERE=TICKER",
      "[EV14]",
      "EVENT=NEWVEHICLE-TRAIN5",
      "TEXTENGLISH=%DATA3% for sale",
      "WHERE=TICKER",
      "[EV15]",
      "EVENT=NEWVEHICLE-VAN1",
      "TEXTENGLISH=New van %DATA3%",
      "WHERE=TICKER",
      "[EV16]",
      "EVENT=NEWVEHICLE-VAN2",
      "TEXTENGLISH=%DATA3% on roads",
      "WHERE=TICKER",
      "[EV17]",
      "EVENT=NEWVEHICLE-VAN3",
      "TEXTENGLISH=Meet the %DATA3%",
      "WHERE=TICKER",
      "[EV18]",
      "EVENT=NEWVEHICLE-VAN4",
      "TEXTENGLISH=%DATA3% for sale",
      "WHERE=TICKER",
      "[EV19]",
      "EVENT=NEWVEHICLE-VAN5",
      "TEXTENGLISH=%DATA3% is out",
      "WHERE=TICKER",
      "[EV20]",
      "EVENT=FIRSTBUSTR",
      "TEXTENGLISH=Bus %CITY1%-%CITY2%",
      "WHERE=TICKER",
      "[EV21]",
      "EVENT=NEWRST",
      "TEXTENGLISH=%EVENTRAISER% rail",
      "WHERE=TICKER",
      "[EV22]",
      "EVENT=DATE",
      "DATE=1.7.1955",
      "TEXTENGLISH=Summer of 1955",
      "WHERE=TICKER",
  };
  std::string text;
  // Each line, the last one included, gets "\r\n", so the text ends with a line break; "[GENERAL]"
  // becomes "[GENERAL]\r\n".
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

bool WriteSampleNews(const std::string& root, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(root) / "newspaper";
  std::error_code ec;
  // The error_code overload does not throw, and its result is not looked at, so a folder that
  // cannot be made only shows up in the writes below.
  std::filesystem::create_directories(folder, ec);
  // Each page is 64 by 64 pixels in 8 by 8 squares that alternate between the ink and a paper
  // tone: pixel (9,3) gives 1+0=1, odd, so paper; pixel (9,9) gives 1+1=2, even, so ink, as is the
  // top-left square.
  const auto page = [](sample_gfx::Rgb ink) {
    return sample_gfx::MakeBmp(64, 64, [ink](int x, int y) {
      return (x / 8 + y / 8) % 2 == 0 ? ink : sample_gfx::Rgb{235, 230, 215};
    });
  };
  // The && chain stops at the first failing write, so error keeps what WriteSampleFile left for
  // that file and the later files are not written.
  return sample_gfx::WriteSampleFile((folder / "news.ini").string(), MakeNewsFile(), error) &&
         sample_gfx::WriteSampleFile((folder / "gag.bmp").string(), page({40, 40, 40}), error) &&
         sample_gfx::WriteSampleFile((folder / "newyear.bmp").string(), page({180, 30, 30}), error) &&
         sample_gfx::WriteSampleFile((folder / "train.bmp").string(), page({30, 60, 150}), error);
}

}  // namespace sample_news
