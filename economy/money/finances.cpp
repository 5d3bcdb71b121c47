/*
 * Books money into the current-year block of a player's finances and runs the monthly bank. The
 * bank charges interest on credit and overdraft and pays interest on a positive balance. It grants
 * credit automatically when the balance is negative and the assets allow it, and takes repayment
 * when the balance is high. A one-year deadline starts when the assets are at or below zero; it
 * ends in bankruptcy for the local player. Bank messages go only to the local player.
 */
#include "economy/money/finances.h"

#include <cmath>

#include "economy/money/bank.h"
#include "engine/base/diagnostics.h"
#include "engine/gui/windows.h"
#include "engine/world/records.h"

namespace {

// The monthly interest on a credit, as the bank messages show it.
float MonthlyCreditInterest(float credit) {
  // Example: a credit of 12000 at 5 percent gives 12000 * 5 / 12 / 100 = 50 per month.
  return static_cast<float>(credit * kBankRatePercent / 12.0L / 100.0L);
}

void Message(uint8_t kind, long double amount, float rate, const TYearFinance& y, long double value) {
  ShowBankMessage(kind, static_cast<float>(amount), rate, y.Credit, static_cast<float>(value),
                  MonthlyCreditInterest(y.Credit));
}

}  // namespace

void BookMoney(uint8_t player, float& stat, float amount, float factor) {
  if (player == 0) SYS_BREAKPROGRAM("WARNING: Playernum must not be 0 here. Program terminates if not in debugmode.");
  // A number beyond the ten players would book past the table: warned about and not booked.
  if (!IsPlayerNumber(player)) {
    SYS_Warning("WARNING: BookMoney: Playernum " + std::to_string(player) + " is out of range");
    return;
  }
  if (GameSettings.Level < 2) return;
  TYearFinance& y = Players[player].Finances[0];
  y.Balance = y.Balance.get() + static_cast<long double>(amount);
  stat = stat + amount * factor;
}

long double PlayerAssets(uint8_t player, int block) {
  if (!IsPlayerNumber(player) || block < 1 || block > 5) return 0.0L;
  const TYearFinance& y = Players[player].Finances[block - 1];
  // Block 1 is the current year (Finances[0]), and credit counts against the assets.
  return y.Balance.get() + y.BuildingValue + y.WayValue + y.VehicleValue - y.Credit;
}

long double PlayerCash(uint8_t player) {
  if (!IsPlayerNumber(player)) return 0.0L;
  return Players[player].Finances[0].Balance.get() - Players[player].PrevCost.get();
}

void MonthlyBank(uint8_t p) {
  if (EconomyHold != 0) return;
  if (p == 0) SYS_BREAKPROGRAM("WARNING: Playernum must not be 0 here. Program terminates if not in debugmode.");
  if (!IsPlayerNumber(p)) return;  // no player record beyond the ten
  TPlayer& player = Players[p];
  TYearFinance& y = player.Finances[0];
  const bool local = p == LocalPlayer;
  // The assets are taken before this month's interest is booked. Grants are capped at this value,
  // and the messages show it.
  const long double v = PlayerAssets(p, 1);

  BookMoney(p, y.CreditInterest, static_cast<float>(-std::fabs(y.Credit * kBankRatePercent / 12.0L / 100.0L)), 1.0f);

  if (y.Balance.get() < 0.0L) {
    BookMoney(p, y.OverdraftInterest,
              static_cast<float>(-std::fabs(y.Balance.get() * 2.0L * kBankRatePercent / 12.0L / 100.0L)), 1.0f);
    if (v > 0.0L) {
      // The top-up brings the balance up to kCreditTopUp, capped so that total credit stays within
      // the assets. Example: with a balance of -1000, a credit of 4000 and assets of 5000, the cap
      // makes need 1000. The balance plus need is then 0, not above 0, so the credit is refused.
      long double need = kCreditTopUp - y.Balance.get();
      if (need + y.Credit > v) need = v - y.Credit;
      if (need > 0.0L && y.Balance.get() + need > 0.0L) {
        y.Balance = y.Balance.get() + need;
        y.Credit = static_cast<float>(y.Credit + need);
        if (local) Message(kBankCreditGranted, need, static_cast<float>(kBankRatePercent), y, v);
        player.CreditRefusedShown = 0;
      } else if (local) {
        if (player.DeadlineYear != 0) {
          Message(kBankNoCreditInDeadline, 0.0L, 0.0f, y, v);
        } else if (player.CreditRefusedShown == 0) {
          Message(kBankCreditRefused, 0.0L, 0.0f, y, v);
          player.CreditRefusedShown = 1;
        }
      }
      // Any month with positive assets and a negative balance cancels a running deadline, whether
      // or not credit was granted.
      player.DeadlineYear = 0;
    } else if (player.DeadlineYear == 0) {
      player.DeadlineYear = GameYear + 1;
      player.DeadlineMonth = GameMonth;
      if (local) Message(kBankDeadlineStarted, 0.0L, 0.0f, y, v);
    } else if (local && (GameYear > player.DeadlineYear ||
                         (GameYear == player.DeadlineYear && GameMonth >= player.DeadlineMonth))) {
      ShowGameOver(kGameOverBankrupt);
    }
    return;
  }

  player.DeadlineYear = 0;
  BookMoney(p, y.InterestIncome,
            static_cast<float>(y.Balance.get() * 0.2L * kBankRatePercent / 12.0L / 100.0L), 1.0f);
  if (y.Credit > 0.0f && y.Balance.get() > kRepayAbove && (local || GameSettings.RepayLocalOnly == 0)) {
    long double repay = y.Balance.get() - kRepayLeaves;
    if (repay > y.Credit) repay = y.Credit;
    y.Balance = y.Balance.get() - repay;
    y.Credit = static_cast<float>(y.Credit - repay);
    if (local) Message(kBankCreditRepaid, repay, 0.0f, y, v);
  }
}

uint8_t VByte(const TWay& way) { return VByte(way.Use); }
