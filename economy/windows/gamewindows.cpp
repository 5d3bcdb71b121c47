/*
 * Holds the game's window objects and rebuilds their tree for a fresh world. ResetGameWindows
 * detaches every child of GameRootWindow, makes it the root, then hangs each window hidden at
 * position 0,0 and clears the record it shows. TTrainList3D::Refresh fills the train list from the
 * train pool.
 */
#include "economy/windows/gamewindows.h"

#include "economy/messages/newspaper.h"
#include "economy/messages/tutorial.h"
#include "economy/money/bank.h"
#include "engine/base/worldstate.h"
#include "engine/store/trainpool.h"

TControl3D GameRootWindow;
TDepotWindow3D DepotWindow;
TIndustryWindow3D IndustryWindows[kGameWindowsOfAKind];
TTrainWindow3D TrainWindows[kGameWindowsOfAKind];
TTrainWindow3D TrainListWindow;
TTrainList3D TrainList;
TYearReportWindow YearReportWindow;

void TTrainList3D::Refresh(uint32_t kind) {
  // The list is cleared first, so a refresh keeps nothing from the last one. The walk starts at 0
  // and ends when FindNextTrain returns 0.
  Trains.clear();
  for (uint32_t t = FindNextTrain(0); t != 0; t = FindNextTrain(t)) {
    const TTrain& train = TrainByIndex(t);
    if (train.Owner == LocalPlayer && train.VBT_Type == kind) Trains.push_back(t);
  }
}

void TYearReportWindow::SetState(uint32_t) { ShowWindow3D(*this, false); }

void ResetGameWindows() {
  InitControl3D();
  while (GameRootWindow.FirstChild) RemoveWindow3D(*GameRootWindow.FirstChild);
  RootWindow = &GameRootWindow;
  GameRootWindow.Visible = 1;
  // A window hangs hidden where a new world's stands: a centred window of an earlier world keeps
  // no place of its own.
  const auto hang = [](TControl3D& w) {
    AddChildWindow3D(GameRootWindow, w);
    w.Visible = 0;
    w.X = 0;
    w.Y = 0;
  };
  hang(MessageBox3D);
  MessageBox3D.Title.assign("");
  MessageBox3D.Kind = 0;
  MessageBox3D.Value = 0;
  MessageBox3D.Code = 0;
  hang(BankMessageWindow);
  hang(NewspaperWindow);
  hang(TutorialWindow);
  hang(YearReportWindow);
  YearReportWindow.Page = 0;
  hang(DepotWindow);
  DepotWindow.Depot = 0;
  for (TIndustryWindow3D& w : IndustryWindows) {
    hang(w);
    w.Industry = 0;
    ResetIndustryWindowCounters(w);
  }
  for (TTrainWindow3D& w : TrainWindows) {
    hang(w);
    w.Train = 0;
  }
  hang(TrainListWindow);
  TrainListWindow.Train = 0;
  // The list window shows TrainList, so a reset leaves it pointing at an emptied list.
  TrainListWindow.List = &TrainList;
  TrainListWindow.ListValue = 1;
  TrainList.Trains.clear();
}
