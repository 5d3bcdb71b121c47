// The game's windows in the 3D view, as the simulation opens and closes them: the root of the
// window tree with every window of the game below it, and the windows that show world records (the
// depot window, the five industry windows, the five train windows and the train list) and the year
// report. The message box, the bank message, the newspaper and the tutorial keep their windows in
// units of their own; they hang in the same tree. Drawing them belongs to the program that shows
// the 3D view; the state here is what the simulation and its tests read.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gui/windows.h"

constexpr int kGameWindowsOfAKind = 5;

// The list of the train list window: the local player's convoys of one kind (the value of its
// refresh: 0 road vehicles, 1 trains), in pool order.
class TTrainList3D : public TListBox3D {
 public:
  void Refresh(uint32_t kind) override;
  uint32_t EntryCount() const override { return static_cast<uint32_t>(Trains.size()); }
  std::vector<uint32_t> Trains;
};

// The year report: its set-state operation shows it; the page byte chooses what it shows.
class TYearReportWindow : public TControl3D {
 public:
  void SetState(uint32_t value) override;
  uint8_t Page = 0;
};

extern TControl3D GameRootWindow;
extern TDepotWindow3D DepotWindow;
extern TIndustryWindow3D IndustryWindows[kGameWindowsOfAKind];
extern TTrainWindow3D TrainWindows[kGameWindowsOfAKind];
extern TTrainWindow3D TrainListWindow;  // its list is TrainList
extern TTrainList3D TrainList;
extern TYearReportWindow YearReportWindow;

// Every window of the game hidden and showing nothing, in a tree below GameRootWindow that is the
// root, with no focus, modal or capture window, and the message box empty. The bank message,
// newspaper and tutorial keep their content (their units reset it); they are hidden and hung in
// the tree.
void ResetGameWindows();
