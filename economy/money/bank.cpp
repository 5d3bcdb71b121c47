/*
 * Keeps the bank's latest message in the global BankMessageWindow. ShowBankMessage stores its
 * figures, translates the caption again, counts the message in Shown and shows the window centred.
 * ResetBankMessage ends any modal state and clears the window.
 */
#include "economy/money/bank.h"

#include "engine/files/languages.h"

TBankMessageWindow BankMessageWindow;

TBankMessageWindow::TBankMessageWindow() { Clear(); }

void TBankMessageWindow::Clear() {
  Visible = 0;
  X = Y = 0;
  Width = kBankMessageWidth;
  Height = kBankMessageHeight;
  Caption.clear();
  Kind = 0;
  Amount = RatePercent = Credit = CompanyValue = MonthlyInterest = 0.0f;
  Shown = 0;
}

void ShowBankMessage(uint8_t kind, float amount, float ratePercent, float credit, float companyValue,
                     float monthlyInterest) {
  TBankMessageWindow& w = BankMessageWindow;
  w.Kind = kind;
  w.Amount = amount;
  w.RatePercent = ratePercent;
  w.Credit = credit;
  w.CompanyValue = companyValue;
  w.MonthlyInterest = monthlyInterest;
  w.Caption = Translate("WARNING");
  // Counted on every call, including repeats of the same message.
  ++w.Shown;
  ShowCenteredWindow(w, false);
}

void ResetBankMessage() {
  EndModal3D(BankMessageWindow);
  BankMessageWindow.Clear();
}
