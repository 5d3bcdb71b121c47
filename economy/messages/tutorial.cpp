/*
 * Runs the tutorial as a table of 44 steps walked by index in TutorialWindow.Step.
 * ShowTutorialStep loads a step's text from its language file, copies its wait kind and awaited
 * control from the table, switches the next button and sets the mark from TutorialMarkControls.
 * TutorialEvent moves to the next step, or only re-enables the next button, when a user-interface
 * report matches the step showing. The window and the mark are shared state that ResetTutorial
 * puts back to the start; the controls the program set stay.
 */
#include "economy/messages/tutorial.h"

#include <algorithm>
#include <utility>

#include "engine/base/text.h"
#include "engine/base/worldstate.h"
#include "engine/files/languages.h"
#include "engine/files/repository.h"
#include "engine/gui/mousemode.h"

TTutorialWindow TutorialWindow;
TTutorialHighlight TutorialHighlight;

// These are read through TutorialSteps' pointers each time a step is shown, so a value set after
// the table is built still reaches its step.
uint16_t TutorialIdA = 0, TutorialIdB = 0, TutorialIdC = 0, TutorialIdD = 0, TutorialIdE = 0, TutorialIdF = 0,
         TutorialIdG = 0, TutorialIdH = 0, TutorialIdI = 0, TutorialIdJ = 0, TutorialIdK = 0;
const TControl3D* TutorialMarkControls[kTutorialSteps][kTutorialMarkRoom] = {};

namespace {
// The wait kind of every row that names no awaited control.
constexpr uint32_t W = kTutorialWaitPlain;
}  // namespace

// Indexed by step number, 0..43. TutorialEvent matches steps by these indices (21 is t3-2rail6,
// for example), so inserting or moving a row shifts which step each event code advances.
const TTutorialStep TutorialSteps[kTutorialSteps] = {
    {"t1-1welc", W, nullptr, false, 0},
    {"t1-2cam1", W, nullptr, true, 0},
    {"t1-2cam2", 1, &TutorialIdA, false, 0},
    {"t1-3vp1", 4, &TutorialIdB, false, 0},
    {"t1-3vp2", W, nullptr, true, 0},
    {"t1-4kom", W, nullptr, false, 1},
    {"t1-5zoom1", W, nullptr, false, 0},
    {"t1-5zoom2", 4, &TutorialIdC, true, 0},
    {"t1-6cams", W, nullptr, false, 3},
    {"t1-7map1", W, nullptr, false, 1},
    {"t1-7map2", W, nullptr, false, 0},
    {"t1-7map3", W, nullptr, false, 2},
    {"t1-7map4", 3, &TutorialIdD, false, 0},
    {"t1-7map5", W, nullptr, true, 0},
    {"t1-8alternatives", W, nullptr, false, 0},
    {"t3-1welc", W, nullptr, false, 0},
    {"t3-2rail1", W, nullptr, true, 1},
    {"t3-2rail2", W, nullptr, false, 0},
    {"t3-2rail3", W, nullptr, true, 1},
    {"t3-2rail4", W, nullptr, false, 0},
    {"t3-2rail5", 4, &TutorialIdE, true, 0},
    {"t3-2rail6", W, nullptr, true, 0},
    {"t3-2rail7", W, nullptr, false, 0},
    {"t3-2rail8", 3, &TutorialIdF, true, 0},
    {"t3-5plan1", W, nullptr, false, 0},
    {"t3-5plan2", W, nullptr, false, 0},
    {"t3-6exec1", W, nullptr, true, 1},
    {"t3-6exec2", W, nullptr, false, 0},
    {"t3-3station1", W, nullptr, false, 0},
    {"t3-3station2", W, nullptr, false, 0},
    {"t3-3station3", W, nullptr, true, 1},
    {"t3-3station4", 4, &TutorialIdG, true, 0},
    {"t3-3station5", 4, &TutorialIdH, false, 0},
    {"t3-3station6", W, nullptr, false, 0},
    {"t3-3station7", W, nullptr, true, 0},
    {"t3-4a", W, nullptr, false, 0},
    {"t3-4depot1", 3, &TutorialIdI, false, 0},
    {"t3-4depot2", W, nullptr, true, 1},
    {"t3-4depot3", W, nullptr, false, 0},
    {"t3-4depot3a", 4, &TutorialIdJ, true, 0},
    {"t3-4depot4", W, nullptr, true, 1},
    {"t3-7depot5", 3, &TutorialIdK, true, 0},
    {"t3-7depot6", W, nullptr, false, 0},
    {"t-end", W, nullptr, true, 1},
};

std::string TutorialTextFile(const std::string& stepName, const std::string& languageName) {
  // The language's name is Windows-1252, as the records keep it: the file is looked for as the disk
  // spells it.
  return kTutorialFolder + xRecordFileName(kTutorialFolder, stepName + "-" + languageName + ".txt");
}

void LoadTutorialText(std::string& text, const std::string& stepName) {
  // Without a current language the name has no language part; such a file is missing as any other.
  const std::string language = CurrentLanguage ? CurrentLanguage->Name : std::string();
  TRepositoryFile f;
  xAssign(f, TutorialTextFile(stepName, language));
  xReset(f, 1);
  // A text longer than the text area is cut to it.
  const int32_t size = std::clamp<int32_t>(xFileSize(f), 0, kTutorialTextRoom);
  text.assign(static_cast<size_t>(size), '\0');
  // An empty file is not read at all, and a negative count from the read is treated as nothing
  // read.
  const int32_t got = size > 0 ? xBlockRead(f, text.data(), size) : 0;
  // A file that shrank since its size was taken keeps what was read.
  text.resize(static_cast<size_t>(std::max<int32_t>(got, 0)));
  xClose(f);
  // The text breaks its lines at CR and drops LF: a lone LF (the line rule of text.h) becomes the
  // CR LF of the game's own files, so a file written with LF alone shows the same text.
  if (text.find('\n') == std::string::npos) return;
  std::string lines;
  lines.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is. The added CRs can push the
    // text past the room again, so it is cut a second time below.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  if (lines.size() > static_cast<size_t>(kTutorialTextRoom)) lines.resize(kTutorialTextRoom);
  text = std::move(lines);
}

void SetTutorialHighlight(TTutorialHighlight& highlight, const TControl3D* t1, const TControl3D* t2,
                          const TControl3D* t3, const TControl3D* t4, const TControl3D* t5) {
  const TControl3D* const targets[kTutorialMarkRoom] = {t1, t2, t3, t4, t5};
  highlight.Count = 0;
  for (int i = 0; i < kTutorialMarkRoom; ++i) highlight.Targets[i] = targets[i];
  while (highlight.Count < kTutorialMarkRoom && targets[highlight.Count]) ++highlight.Count;
  highlight.Flag = 1;
  highlight.Active = 1;
  highlight.UntilTick = GameTime + kTutorialMarkTicks;
}

void ShowTutorialStep(TTutorialWindow& window, uint8_t step) {
  // The wait, the old mark and the next button are reset before the range check. A step past the
  // table (44, after the last step) therefore leaves a plain window with the next button on.
  window.Step = step;
  window.WaitIdentifier = 0;
  window.WaitKind = kTutorialWaitNone;
  TutorialHighlight.Active = 0;
  window.NextButton.Enable(true);
  if (step >= kTutorialSteps) return;
  const TTutorialStep& s = TutorialSteps[step];
  LoadTutorialText(window.Text, s.Name);
  window.WaitKind = s.WaitKind;
  window.WaitIdentifier = s.WaitIdentifier ? *s.WaitIdentifier : 0;
  if (s.NextOff) window.NextButton.Enable(false);
  // A row of TutorialMarkControls that was never set yields null targets, so the mark becomes
  // active with a Count of 0.
  if (s.MarkCount > 0) {
    const TControl3D* t[kTutorialMarkRoom] = {};
    for (int i = 0; i < s.MarkCount && i < kTutorialMarkRoom; ++i) t[i] = TutorialMarkControls[step][i];
    SetTutorialHighlight(TutorialHighlight, t[0], t[1], t[2], t[3], t[4]);
  }
}

namespace {
void NextTutorialStep() { ShowTutorialStep(TutorialWindow, static_cast<uint8_t>(TutorialWindow.Step + 1)); }
}  // namespace

void TutorialEvent(uint8_t code, const void* data) {
  TTutorialWindow& w = TutorialWindow;
  // The high bit of the code is ignored, so 0x81 acts as 1.
  switch (code & 0x7F) {
    case 0:
      if (w.Step == 21) NextTutorialStep();
      break;
    case 1: {
      // The new mouse mode; a report without one matches no step.
      if (!data) break;
      const uint8_t mode = *static_cast<const uint8_t*>(data);
      // Each mouse mode moves on only from its own step. Mode 25 on step 37 also needs the
      // selected building type to be entry 5 of SpecialBuildingTypes.
      if ((mode == 0 && w.Step == 23) || (mode == 14 && w.Step == 18) || (mode == 15 && w.Step == 20) ||
          (mode == 21 && w.Step == 30) ||
          (mode == 25 && w.Step == 37 && SelectedBuildingType == SpecialBuildingTypes[5]))
        NextTutorialStep();
      break;
    }
    case 2:
      if (w.Step == 41) {
        // The window is raised before step 42 is shown.
        BringToFront(w);
        NextTutorialStep();
      }
      break;
    case 4:
      // Each step is tested in turn, the second after the first may have moved on.
      if (w.Step == 26) NextTutorialStep();
      if (w.Step == 40) NextTutorialStep();
      break;
    case 5:
      if (w.Step == 16) NextTutorialStep();
      break;
    case 8:
      // Codes 8, 9, 10 and 12 only switch the next button back on, for steps 7, 4, 1 and 13, which
      // start with it off. The player must still press it to move on.
      if (w.Step == 7) w.NextButton.Enable(true);
      break;
    case 9:
      if (w.Step == 4) w.NextButton.Enable(true);
      break;
    case 10:
      if (w.Step == 1) w.NextButton.Enable(true);
      break;
    case 11:
      if (w.Step == 31) NextTutorialStep();
      if (w.Step == 34) NextTutorialStep();
      break;
    case 12:
      if (w.Step == 13) w.NextButton.Enable(true);
      break;
    case 13:
      if (w.Step == 39) NextTutorialStep();
      break;
    default:  // 3, 6, 7 and 14 onwards
      break;
  }
}

void TTutorialWindow::Clear() {
  Step = 0;
  Text.clear();
  NextButton = TTutorialNextButton{};
  WaitKind = 0;
  WaitIdentifier = 0;
}

void ResetTutorial() {
  // Visible is set here because Clear leaves whether the window shows untouched.
  EndModal3D(TutorialWindow);
  TutorialWindow.Visible = 0;
  TutorialWindow.Clear();
  TutorialHighlight = TTutorialHighlight{};
}
