#include "economy/messages/newspaper.h"

#include <cstring>

#include "engine/base/diagnostics.h"
#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/repository.h"
#include "engine/render/texturefiles.h"

TNewspaperWindow NewspaperWindow;
TNewspaperQueue NewspaperQueue;
TTickerLines TickerLines;

TNewspaperWindow::TNewspaperWindow() { Clear(); }

void TNewspaperWindow::Clear() {
  Visible = 0;
  Headline.clear();
  Picture.clear();
  PictureSlot = kNewspaperPictureSlot;
  PictureFlag = 0;
}

namespace {

// The page's picture into the window's slot. A missing picture is shown as the stand-in texture,
// as every missing texture is.
void LoadPicture(TNewspaperWindow& w, const std::string& picture) {
  // The news file names the picture (Windows-1252); its file is looked for as the disk spells it.
  std::string folder = kNewspaperFolder, name = picture, file = xRecordFileName(folder, picture);
  if (!xFileExists(folder + file)) {
    SYS_Warning("WARNING: Newspaper: " + xNotFoundText({folder + file}, "picture " + folder + name + " not found"));
    folder = kGfxFolder;
    name = file = kNoTextureName;
  }
  Gra_FreeTexture(w.PictureSlot);
  if (!Gra_LoadTexture(w.PictureSlot, folder, file, 0, true, 0) && folder != kGfxFolder) {
    // A picture the upload does not take (a side under 4 pixels) is shown as the stand-in too.
    SYS_Warning("WARNING: Newspaper: picture " + folder + name + " has a side under 4 pixels");
    folder = kGfxFolder;
    name = file = kNoTextureName;
    Gra_LoadTexture(w.PictureSlot, folder, file, 0, true, 0);
  }
  // The slot is the newspaper's: named so that no load by name takes it or finds it.
  TextureTable[w.PictureSlot].Name = "NEWSPAPER PAGE";
  w.Picture = folder + name;
}

}  // namespace

bool ShowNewspaper(const std::string& headline, const std::string& picture) {
  TNewspaperWindow& w = NewspaperWindow;
  if (ModalWindow == nullptr && w.Visible == 0) {
    w.Headline = headline;
    if (!picture.empty()) {
      LoadPicture(w, picture);
      w.PictureFlag = 1;
    } else {
      w.Picture.clear();
      w.PictureFlag = 0;
    }
    ShowWindow3D(w, false);
    return true;
  }
  if (NewspaperQueue.Count < kNewspaperQueueRoom) {
    TNewspaperPage& page = NewspaperQueue.Pages[NewspaperQueue.Count++];
    page.Headline = headline;
    page.Picture = picture;
  }
  return false;
}

void CloseNewspaperWindow() { NewspaperWindow.Close(); }

void AddTickerLine(const std::string& text) {
  if (TickerLines.Count >= kTickerRoom) return;
  if (TickerLines.Count == 0) TickerLines.FirstArrived = GameTime;
  TickerLines.Lines[TickerLines.Count++] = text;
}

void ResetNewspaper() {
  EndModal3D(NewspaperWindow);
  NewspaperWindow.Clear();
  std::memset(static_cast<void*>(&NewspaperQueue), 0, sizeof(NewspaperQueue));
  std::memset(static_cast<void*>(&TickerLines), 0, sizeof(TickerLines));
}
