// The newspaper page and the news ticker: the page is a 3D-GUI window of the game with a headline
// and a picture; pages wait in a queue while a modal window is open or the newspaper shows, ticker
// lines wait for the screen that scrolls them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/types.h"
#include "engine/gui/windows.h"
#include "engine/render/graphics.h"

constexpr int kNewspaperQueueRoom = 100;
constexpr int kTickerRoom = 20;
// Newspaper pictures lie in this folder; a missing one is shown as the stand-in texture.
constexpr const char* kNewspaperFolder = "newspaper\\";
// The user-interface texture slot of the newspaper's picture: the last one.
constexpr uint16_t kNewspaperPictureSlot = kUITextureSlots;

class TNewspaperWindow : public TControl3D {
 public:
  TNewspaperWindow();
  // The unit-start state: hidden, no headline, no picture.
  void Clear();

  std::string Headline;
  // The file loaded into the picture slot (folder and name), empty without a picture.
  std::string Picture;
  uint16_t PictureSlot = kNewspaperPictureSlot;
  uint8_t PictureFlag = 0;
};
extern TNewspaperWindow NewspaperWindow;

struct TNewspaperPage {
  ShortString<80> Headline;
  ShortString<22> Picture;
};
struct TNewspaperQueue {
  uint8_t Count;
  TNewspaperPage Pages[kNewspaperQueueRoom];  // 0-based, the oldest first
};
extern TNewspaperQueue NewspaperQueue;

struct TTickerLines {
  uint8_t Count;
  ShortString<255> Lines[kTickerRoom];  // 0-based
  uint32_t FirstArrived;                // GameTime of the first waiting line
};
extern TTickerLines TickerLines;

// Shows the page now when no modal window is open (ModalWindow) and the newspaper is not showing:
// the headline, the picture loaded into the window's slot (Gra_FreeTexture, Gra_LoadTexture), the
// window shown (true). Otherwise queues it at the end, cut to its room, or loses it when 100 pages
// wait (false).
bool ShowNewspaper(const std::string& headline, const std::string& picture);
// The reader closed the newspaper; the next queued page can be shown.
void CloseNewspaperWindow();
// Appends a ticker line unless 20 wait (the line is then lost).
void AddTickerLine(const std::string& text);
// The unit start again: nothing queued, nothing waiting, the window closed.
void ResetNewspaper();
