// The bank's message window: what the bank tells the local player, a 3D-GUI window of the game
// shown centred in the view.
#pragma once

#include <cstdint>
#include <string>

#include "engine/gui/windows.h"

// Message kinds.
constexpr uint8_t kBankCreditGranted = 0;
constexpr uint8_t kBankCreditRepaid = 1;
constexpr uint8_t kBankCreditRefused = 2;       // shown once until the next grant
constexpr uint8_t kBankDeadlineStarted = 3;     // one year to get out of debt
constexpr uint8_t kBankNoCreditInDeadline = 4;

// The window's size in pixels of the 3D view.
constexpr int32_t kBankMessageWidth = 400, kBankMessageHeight = 180;

class TBankMessageWindow : public TControl3D {
 public:
  TBankMessageWindow();
  // The unit-start state: hidden, no message, nothing shown yet.
  void Clear();

  std::string Caption;  // the translated "WARNING"
  uint8_t Kind = 0;
  float Amount = 0.0f;
  float RatePercent = 0.0f;
  float Credit = 0.0f;           // after the change
  float CompanyValue = 0.0f;
  float MonthlyInterest = 0.0f;  // on that credit
  uint32_t Shown = 0;            // how many messages were shown since the start
};
extern TBankMessageWindow BankMessageWindow;

// Stores the message in BankMessageWindow, sets its caption and shows the window centred in the
// view.
void ShowBankMessage(uint8_t kind, float amount, float ratePercent, float credit, float companyValue,
                     float monthlyInterest);
// The unit start again: an empty, hidden window.
void ResetBankMessage();
