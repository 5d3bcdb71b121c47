/*
 * Checks TList, a growable array of untyped pointers, through its public fields Count, Capacity
 * and Items. Add appends an item and calls the overridable Grow when the list is full, and Grow
 * picks its step from the current capacity. Delete, Put, SetCount, SetCapacity and Clear change
 * the list in place. A call out of range ends in a fatal stop, which the tests catch as a
 * testing_support::FatalError. The stop text must be the matching message constant followed by the
 * rejected value.
 */
#include "engine/base/pointerlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_base_pointerlist_test {

namespace {

// Turns a number into a distinct pointer value so that items can be told apart by equality; no
// item is ever dereferenced.
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

// The text of the fatal stop that the call makes, or "" when it returns.
std::string FatalText(const std::function<void()>& call) {
  try {
    call();
  } catch (const testing_support::FatalError& e) {
    return e.what();
  }
  return "";
}

// Wraps a list message in the full stop text, so Fatal(index + "3") is the index message with 3
// appended, inside the fixed prefix and suffix.
std::string Fatal(const std::string& msg) { return "FATAL ERROR: " + msg + " PROGRAM TERMINATES!"; }

TEST(OwnList, CapacityGrowsByFourThenSixteenThenAQuarter) {
  TList list;
  // Starts from the capacity of a new list, 0, and records each new capacity as items are added,
  // so the vector lists every growth step in order.
  std::vector<int32_t> capacities = {list.Capacity};
  for (intptr_t i = 0; i < 148; ++i) {
    EXPECT_EQ(list.Add(P(i + 1)), i);
    if (list.Capacity != capacities.back()) capacities.push_back(list.Capacity);
  }
  // Steps of 4 up to 12 and of 16 up to 76, then a quarter of the capacity rounded down: 76 + 19 =
  // 95, 95 + 23 = 118, 118 + 29 = 147, then 147 + 36 = 183 for the 148th Add.
  EXPECT_EQ(capacities, (std::vector<int32_t>{0, 4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183}));
  EXPECT_EQ(list.Count, 148);
  // Items keep their order and values through every reallocation; ASSERT stops at the first
  // mismatch.
  for (int32_t i = 0; i < list.Count; ++i) ASSERT_EQ(list.Get(i), P(i + 1));
}

TEST(OwnList, GrowStepDependsOnTheCurrentCapacity) {
  // Each pair gives a capacity before and after one Grow. Up to 8 the step is 4, so 3 gives 7.
  // Above 8 it is 16, so 9 gives 25. Above 64 it is a quarter, so 65 gives 81 and 100 gives 125.
  const std::pair<int32_t, int32_t> steps[] = {{0, 4}, {3, 7}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}};
  for (const auto& [from, to] : steps) {
    TList list;
    list.SetCapacity(from);
    list.Grow();
    EXPECT_EQ(list.Capacity, to) << from;
  }
}

TEST(OwnList, AddUsesAnOverriddenGrow) {
  struct ByOne : TList {
    // Add goes through the virtual Grow, so growing by one gives capacity 6 after six adds, where
    // the default steps would give 8.
    void Grow() override { SetCapacity(Capacity + 1); }
  } list;
  for (intptr_t i = 0; i < 6; ++i) list.Add(P(i));
  EXPECT_EQ(list.Capacity, 6);
}

TEST(OwnList, DeleteMovesLaterItemsDownAndKeepsTheCapacity) {
  TList list;
  list.Add(P(10));
  list.Add(P(20));
  list.Add(P(30));
  // The later items shift down one slot, and the storage is never shrunk, so the capacity stays at
  // the 4 set by the first Add.
  list.Delete(0);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Capacity, 4);
  EXPECT_EQ(list.Get(0), P(20));
  EXPECT_EQ(list.Get(1), P(30));
  list.Add(P(40));
  list.Delete(1);
  EXPECT_EQ(list.Get(0), P(20));
  EXPECT_EQ(list.Get(1), P(40));
  list.Delete(1);
  list.Delete(0);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Capacity, 4);
}

TEST(OwnList, PutReplacesAndSetCountFillsNewSlotsWithNil) {
  TList list;
  for (intptr_t i = 1; i <= 8; ++i) list.Add(P(i));
  list.Put(3, P(99));
  EXPECT_EQ(list.Get(3), P(99));
  // Lowering Count keeps the storage, so the capacity stays at 8.
  list.SetCount(5);
  EXPECT_EQ(list.Capacity, 8);
  list.SetCount(8);  // the old items 6 to 8 do not come back
  for (int32_t i = 5; i < 8; ++i) EXPECT_EQ(list.Get(i), nullptr);
  EXPECT_EQ(list.Get(4), P(5));
  list.SetCount(20);  // above the capacity: the capacity follows
  EXPECT_EQ(list.Capacity, 20);
  EXPECT_EQ(list.Get(19), nullptr);
}

TEST(OwnList, ClearReleasesTheStorage) {
  TList list;
  list.Clear();
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Capacity, 0);
  EXPECT_EQ(list.Items, nullptr);
  for (intptr_t i = 0; i < 30; ++i) list.Add(P(i));
  list.Clear();
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Capacity, 0);
  EXPECT_EQ(list.Items, nullptr);
  // After Clear the list grows again from nothing, and the first Add returns index 0.
  EXPECT_EQ(list.Add(P(1)), 0);
}

TEST(OwnList, MisuseStopsTheProgramWithTheListsMessage) {
  const std::string index = "Der Index der Liste \xFC" "berschreitet das Maximum (%d)";
  const std::string capacity = "Die Kapazit\xE4" "t der Liste ist ersch\xF6" "pft (%d)";
  const std::string count = "Zu viele Eintr\xE4" "ge in der Liste (%d)";
  EXPECT_EQ(kListIndexError, index);
  EXPECT_EQ(kListCapacityError, capacity);
  EXPECT_EQ(kListCountError, count);

  struct Case {
    const char* what;
    std::function<void(TList&)> call;
    std::string message;
  };
  // Each case runs on three items with capacity 4. Valid indexes are 0 to 2, so 3 fails, and so
  // does any negative index. A capacity below Count fails, as does 2^27. A count that is negative
  // or 2^27 fails too.
  const std::vector<Case> cases = {
      {"Get(Count)", [](TList& l) { l.Get(l.Count); }, index + "3"},
      {"Get(-1)", [](TList& l) { l.Get(-1); }, index + "-1"},
      {"Put(Count)", [](TList& l) { l.Put(3, nullptr); }, index + "3"},
      {"Put(-2)", [](TList& l) { l.Put(-2, nullptr); }, index + "-2"},
      {"Delete(Count)", [](TList& l) { l.Delete(3); }, index + "3"},
      {"Delete(-1)", [](TList& l) { l.Delete(-1); }, index + "-1"},
      {"SetCapacity below Count", [](TList& l) { l.SetCapacity(2); }, capacity + "2"},
      {"SetCapacity 2^27", [](TList& l) { l.SetCapacity(134217728); }, capacity + "134217728"},
      {"SetCapacity negative", [](TList& l) { l.SetCapacity(-5); }, capacity + "-5"},
      {"SetCount negative", [](TList& l) { l.SetCount(-1); }, count + "-1"},
      {"SetCount 2^27", [](TList& l) { l.SetCount(134217728); }, count + "134217728"},
  };
  for (const Case& c : cases) {
    TList list;
    list.Add(P(1));
    list.Add(P(2));
    list.Add(P(3));
    EXPECT_EQ(FatalText([&] { c.call(list); }), Fatal(c.message)) << c.what;
    // Nothing changed before the stop.
    EXPECT_EQ(list.Count, 3) << c.what;
    EXPECT_EQ(list.Capacity, 4) << c.what;
    EXPECT_EQ(list.Get(2), P(3)) << c.what;
  }
  TList empty;
  // On an empty list, index 0 is already out of range.
  EXPECT_EQ(FatalText([&] { empty.Get(0); }), Fatal(index + "0"));
  EXPECT_EQ(FatalText([&] { empty.Delete(0); }), Fatal(index + "0"));
}

}  // namespace

}  // namespace test_engine_base_pointerlist_test
