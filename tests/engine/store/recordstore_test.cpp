// The record store's arrays: index hand-out, page growth, the searches and their rules, the type
// query, the busy guard, the limits of tables and heaps, and the store's life cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/statistics.h"
#include "engine/store/compaction.h"
#include "engine/store/recordstore.h"
#include "engine/world/records.h"
#include "tests/engine/store/store_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_store_recordstore_test {

using namespace arrayer_testing;

namespace {

// Writes a default tree and returns the index that A_Write stored in it.
uint32_t WriteTree() {
  TTree t{};
  t.A_Write();
  return t.Index;
}

// The station's y coordinate is always 0. The searches compare only x and z.
uint32_t WriteStation(float x, float z) {
  auto s = std::make_unique<TStation>();
  s->Position = {x, 0.0f, z};
  s->A_Write();
  return s->Index;
}

// A depot written with no trains is stored in 20 bytes, as a later test checks.
uint32_t WriteDepot(uint8_t trains) {
  TDepot d{};
  d.TrainInsideCounter = trains;
  d.A_Write();
  return d.Index;
}

uint32_t WriteBuilding(float x, float z) {
  TBuilding b{};
  b.Position = {x, 0.0f, z};
  b.A_Write();
  return b.Index;
}

uint32_t WriteWay(float x, float z) {
  TWay w{};
  w.Position = {x, 0.0f, z};
  w.A_Write();
  return w.Index;
}

using ArrayerIndices = ArrayerTest;
using ArrayerSearch = ArrayerTest;
using ArrayerLimits = ArrayerTest;
using ArrayerLifeCycle = ArrayerTest;

// After 1 and 2 are written and 1 is freed, the search continues above the last hand-out, 2. It
// gives 3, not the freed 1, and LastSlot follows it.
TEST_F(ArrayerIndices, FreedIndexIsNotReusedBeforeTheSearchWraps) {
  EXPECT_EQ(WriteTree(), 1u);
  EXPECT_EQ(WriteTree(), 2u);
  ArrayerEntryDestroyOA(1);
  EXPECT_EQ(WriteTree(), 3u);
  EXPECT_EQ(ArrayerOA.LastSlot, 3u);
}

// A TableTop of 1025 is one page of 1024 cells plus cell 0, which is never handed out. Index 1025
// is the first cell past the page, so it adds exactly one page and the top becomes 2049.
TEST_F(ArrayerIndices, EntryBeyondTheFirstPageAddsOnePage) {
  EXPECT_EQ(ArrayerOA.TableTop, 1025u);
  for (uint32_t i = 1; i <= 1024; ++i) ASSERT_EQ(WriteTree(), i);
  EXPECT_EQ(ArrayerOA.TableTop, 1025u);
  EXPECT_EQ(WriteTree(), 1025u);
  EXPECT_EQ(ArrayerOA.TableTop, 2049u);
  // The other arrays keep their single page.
  EXPECT_EQ(ArrayerBW.TableTop, 1025u);
  EXPECT_EQ(ArrayerRest.TableTop, 1025u);
}

// With 1..1024 used and 5 freed, nothing lies above 1024, so the search wraps and gives 5. The
// next search, from 6, finds nothing below the top and adds a page.
TEST_F(ArrayerIndices, FullPageReusesTheLowestFreedIndexThenSearchesAboveIt) {
  for (uint32_t i = 1; i <= 1024; ++i) ASSERT_EQ(WriteTree(), i);
  ArrayerEntryDestroyOA(5);
  EXPECT_EQ(WriteTree(), 5u);
  EXPECT_EQ(WriteTree(), 1025u);

  // Reset starts the second scenario on an empty store whose last hand-out is 0 again.
  ArrayerReset();
  for (uint32_t i = 1; i <= 1024; ++i) ASSERT_EQ(WriteTree(), i);
  ArrayerEntryDestroyOA(9);
  ArrayerEntryDestroyOA(5);
  ArrayerEntryDestroyOA(700);
  EXPECT_EQ(WriteTree(), 5u);    // the wrap starts at 1
  EXPECT_EQ(WriteTree(), 9u);    // then the search goes on above the reused index
  EXPECT_EQ(WriteTree(), 700u);
  EXPECT_EQ(WriteTree(), 1025u);  // nothing free below the top: a new page
}

// Indices are depot 1, s1 2, tree 3 and s2 4. A search returns the next matching index above its
// start, or 0 when none remains.
TEST_F(ArrayerSearch, WalksMatchingKindsFromStart) {
  const uint32_t depot = WriteDepot(0);
  const uint32_t s1 = WriteStation(0, 0);
  const uint32_t tree = WriteTree();
  const uint32_t s2 = WriteStation(5, 5);
  ASSERT_EQ(depot, 1u);
  ASSERT_EQ(s2, 4u);

  EXPECT_EQ(FindInArrayerOA(kARTypeStation, 0), s1);
  EXPECT_EQ(FindInArrayerOA(kARTypeStation, s1), s2);
  EXPECT_EQ(FindInArrayerOA(kARTypeStation, s2), 0u);  // Start at the highest index in use
  // With a mask of two kinds, the search from s1 (2) finds the tree at 3 before the station at 4.
  EXPECT_EQ(FindInArrayerOA(kArrayerOAFlag | kKindStation | kKindTree, s1), tree);
  EXPECT_EQ(FindInArrayerOA(kArrayerOAFlag | kKindDepot | kKindStation, 0), depot);
  EXPECT_EQ(FindInArrayerOA(kArrayerOAFlag, 0), 0u);  // no kind bit: nothing matches
  // The last cell below the top is an allowed start and simply finds nothing; starting at the top
  // itself is fatal, as a later test shows.
  EXPECT_EQ(FindInArrayerOA(kARTypeStation, ArrayerOA.TableTop - 1), 0u);

  // A walk may delete the entry it stands on.
  std::set<uint32_t> seen;
  // The next search starts from i after i has been destroyed. The search needs only the number, so
  // destroying the current entry does not cut the walk short.
  for (uint32_t i = FindInArrayerOA(0x2FFFF, 0); i != 0; i = FindInArrayerOA(0x2FFFF, i)) {
    seen.insert(i);
    ArrayerEntryDestroyOA(i);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{depot, s1, tree, s2}));
  EXPECT_EQ(FindInArrayerOA(0x2FFFF, 0), 0u);
}

// The searches against a walk over the live entries, after a seeded history of writes, rewrites
// (the entry moves to the heap's top), deletions, compaction steps and a reset (cells that held
// entries of other kinds before), from every start and for masks of one and of several kinds.
TEST_F(ArrayerSearch, FindWhatAWalkOverTheLiveEntriesFindsAfterAnyHistory) {
  // The reference answer is the first entry the walk visits above start whose kind shares a bit
  // with the mask's low 16 bits. It also sets type to the OA flag joined with that kind, which is
  // the value the Multipel form must report.
  const auto expected = [](uint32_t mask, uint32_t start, uint32_t& type) {
    uint32_t hit = 0;
    ForEachArrayerEntry(ArrayerId::OA, [&](uint32_t cell, uint16_t kind, const uint8_t*, uint32_t) {
      if (hit == 0 && cell > start && (kind & mask & 0xFFFF) != 0) {
        hit = cell;
        type = kArrayerOAFlag | kind;
      }
    });
    return hit;
  };
  const uint32_t masks[] = {kARTypeTree, kARTypeStation, kARTypeDepot, kArrayerOAFlag | kKindStation | kKindTree,
                            kArrayerOAFlag | 0xFFFF};
  const auto compareAll = [&](const std::string& when) {
    for (uint32_t mask : masks) {
      for (uint32_t start = 0; start < ArrayerOA.TableTop; ++start) {
        // 7 is a sentinel: on a miss the Multipel search must leave got unchanged, so it must
        // still be 7.
        uint32_t want = 7, got = 7;
        const uint32_t hit = expected(mask, start, want);
        ASSERT_EQ(FindInArrayerOAMultipel(mask, start, got), hit) << when << " mask " << mask << " start " << start;
        ASSERT_EQ(got, hit != 0 ? want : 7u) << when;
        ASSERT_EQ(FindInArrayerOA(mask, start), hit) << when;
      }
    }
  };
  std::mt19937 random(5);
  for (int round = 0; round < 2; ++round) {
    std::vector<uint32_t> live;
    for (int step = 0; step < 1500; ++step) {
      // Draws 0, 2 and 4 write a tree, 3 a depot and 1 a station. 5..7 delete an entry, 8 rewrites
      // it if it is a depot, and 9 runs 20 compaction steps. On an empty list every draw writes: 6
      // and 8 a tree, 9 a depot, 5 and 7 a station.
      const uint32_t pick = random() % 10;
      if (pick < 5 || live.empty()) {
        live.push_back(pick % 2 == 0 ? WriteTree() : pick % 3 == 0 ? WriteDepot(0) : WriteStation(1, 2));
      } else if (pick < 8) {
        const size_t at = random() % live.size();
        ArrayerEntryDestroyOA(live[at]);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (pick < 9) {
        const uint32_t i = live[random() % live.size()];
        // Only depots are rewritten, by reading one and writing it back, which moves it on the
        // heap.
        if (GetArrayerType(i) == kARTypeDepot) {
          TDepot d{};
          d.A_Read(i);
          d.A_ReWrite();
        }
      } else {
        for (int k = 0; k < 20; ++k) ArrayerCompactStepOA();
      }
      // Compares at steps 0, 500 and 1000, and again at the end of each round.
      if (step % 500 == 0) compareAll("round " + std::to_string(round) + " step " + std::to_string(step));
    }
    compareAll("round " + std::to_string(round) + " end");
    std::string problem;
    EXPECT_TRUE(ArrayerCheckArray(ArrayerId::OA, problem)) << problem;
    // The second round runs on a reset store, whose cells held entries of other kinds before.
    ArrayerReset();
  }
}

// The prefetch hint reads the slot table only for an index inside it and changes nothing, whatever
// the index and whether the store is allocated at all.
TEST_F(ArrayerSearch, PrefetchHintOfAnyIndexChangesNothing) {
  const uint32_t tree = WriteTree();
  const uint32_t gone = WriteTree();
  ArrayerEntryDestroyOA(gone);
  const TArrayerArray before = ArrayerOA;
  // The indices cover 0, a live cell, a freed cell, the last cell, the top, the room, the invalid
  // marker and all ones. Each is hinted with sizes from 0 to 4096 bytes.
  for (const uint32_t index : {0u, tree, gone, ArrayerOA.TableTop - 1, ArrayerOA.TableTop, ArrayerOA.TableRoom,
                               kArrayerInvalidIndex, 0xFFFFFFFFu})
    for (const uint32_t bytes : {0u, 1u, 36u, 4096u}) PrefetchArrayerEntry(ArrayerId::OA, index, bytes);
  EXPECT_EQ(std::memcmp(&before, &ArrayerOA, sizeof before), 0);
  EXPECT_EQ(ArrayerBusy, 0);
  EXPECT_EQ(FindInArrayerOA(kARTypeTree, 0), tree);
  // With the store freed, a hint on every array, Static included, must not touch memory. Init then
  // allocates the store again for the rest of the test.
  ArrayerFree();
  for (const ArrayerId id : {ArrayerId::BW, ArrayerId::OA, ArrayerId::Rest, ArrayerId::Static})
    PrefetchArrayerEntry(id, 1, 64);
  ASSERT_TRUE(ArrayerInit());
}

// 77 is a sentinel that only a hit may change.
TEST_F(ArrayerSearch, MultipelFormsReportTheFoundTypeAndLeaveItOnAMiss) {
  WriteBuilding(0, 0);
  const uint32_t way = WriteWay(0, 0);
  uint32_t found = 77;
  EXPECT_EQ(FindInArrayerBWMultipel(kARTypeWay, 0, found), way);
  EXPECT_EQ(found, kARTypeWay);
  // The building written first sits at index 1, so a mask of both kinds finds it before the way,
  // and found reports the building type.
  EXPECT_EQ(FindInArrayerBWMultipel(kArrayerBWFlag | kKindBuilding | kKindWay, 0, found), 1u);
  EXPECT_EQ(found, kARTypeBuilding);
  found = 77;
  EXPECT_EQ(FindInArrayerBWMultipel(kARTypeWay, way, found), 0u);
  EXPECT_EQ(found, 77u);

  const uint32_t depot = WriteDepot(2);
  // BW entries live in their own array, so the depot is the first and only OA entry and a mask of
  // every kind finds it.
  EXPECT_EQ(FindInArrayerOAMultipel(kArrayerOAFlag | 0xFFFF, 0, found), depot);
  EXPECT_EQ(found, kARTypeDepot);
}

TEST_F(ArrayerSearch, RangeFormsTestBothAxesInclusively) {
  const uint32_t centre = WriteBuilding(100.0f, 200.0f);
  const uint32_t xEdge = WriteWay(110.0f, 200.0f);      // exactly Range away on x
  const uint32_t zEdge = WriteBuilding(100.0f, 190.0f);  // exactly Range away on z
  const uint32_t outside = WriteWay(110.5f, 200.0f);
  const uint32_t corner = WriteBuilding(90.0f, 210.0f);
  (void)outside;
  uint32_t found = 0;
  const uint32_t mask = kArrayerBWFlag | kKindBuilding | kKindWay;

  std::set<uint32_t> hits;
  for (uint32_t i = FindInArrayerRangeBWMultipel(mask, 0, found, 100.0f, 200.0f, 10.0f); i != 0;
       i = FindInArrayerRangeBWMultipel(mask, i, found, 100.0f, 200.0f, 10.0f))
    hits.insert(i);
  EXPECT_EQ(hits, (std::set<uint32_t>{centre, xEdge, zEdge, corner}));

  // A range of 0 matches only the exact position. The search from centre finds nothing further.
  EXPECT_EQ(FindInArrayerRangeBWMultipel(mask, 0, found, 100.0f, 200.0f, 0.0f), centre);
  EXPECT_EQ(FindInArrayerRangeBWMultipel(mask, centre, found, 100.0f, 200.0f, 0.0f), 0u);
  // A single-kind mask skips the buildings; xEdge is the only way within range.
  EXPECT_EQ(FindInArrayerRangeBWMultipel(kARTypeWay, 0, found, 100.0f, 200.0f, 10.0f), xEdge);
  EXPECT_EQ(found, kARTypeWay);
}

TEST_F(ArrayerSearch, RangeFormsSkipEntriesTooSmallToHoldAPosition) {
  // A depot without trains is stored in 20 bytes: it has no fourth and sixth word to compare.
  const uint32_t depot = WriteDepot(0);
  // The depot is the first entry on the empty OA heap, so the heap's fill equals its stored size.
  ASSERT_EQ(ArrayerOA.HeapTop - ArrayerOA.HeapBase, 20);
  const uint32_t tree = WriteTree();  // 40 bytes: its (zero) words are read as the position
  uint32_t found = 0;
  const uint32_t mask = kArrayerOAFlag | kKindDepot | kKindTree;
  // A huge range lets any entry with a position match, so the range search skips the depot and
  // gives the tree at 2.
  EXPECT_EQ(FindInArrayerRangeOAMultipel(mask, 0, found, 0.0f, 0.0f, 1e30f), tree);
  EXPECT_EQ(FindInArrayerOA(mask, 0), depot);  // the plain search still finds it
  const uint32_t station = WriteStation(3.0f, 4.0f);
  EXPECT_EQ(FindInArrayerRangeOAMultipel(kARTypeStation, 0, found, 3.0f, 4.0f, 0.0f), station);
  EXPECT_EQ(found, kARTypeStation);
}

TEST_F(ArrayerSearch, MaskOfAnotherArrayAndStartAtTheTopAreFatal) {
  uint32_t found = 0;
  // One search routine together with a mask that carries its array's flag, a mask that carries
  // another flag, its start-error text and its array.
  struct Case {
    const char* routine;
    std::function<uint32_t(uint32_t mask, uint32_t start)> search;
    uint32_t goodMask;
    uint32_t wrongMask;
    const char* startText;
    const TArrayerArray* array;
  };
  const Case cases[] = {
      {"FindInArrayerBW", [](uint32_t m, uint32_t s) { return FindInArrayerBW(m, s); }, 0x10003, 0x20003,
       "Error: Arrayer: FindInArrayer: The StartPoint was to high", &ArrayerBW},
      {"FindInArrayerOA", [](uint32_t m, uint32_t s) { return FindInArrayerOA(m, s); }, 0x20008, 0x10008,
       "Error: Arrayer: FindInArrayer: The StartPoint was to high", &ArrayerOA},
      {"FindInArrayerRest", [](uint32_t m, uint32_t s) { return FindInArrayerRest(m, s); }, 0x40400, 0x60400,
       "Error: Arrayer: FindInArrayer: The StartPoint was to high", &ArrayerRest},
      {"FindInArrayerBWMultipel", [&](uint32_t m, uint32_t s) { return FindInArrayerBWMultipel(m, s, found); },
       0x10001, 0x50001, "Error: Arrayer: FindInArrayerMultiple: The StartPoint was to high", &ArrayerBW},
      {"FindInArrayerOAMultipel", [&](uint32_t m, uint32_t s) { return FindInArrayerOAMultipel(m, s, found); },
       0x20001, 0x30001, "Error: Arrayer: FindInArrayerMultiple: The StartPoint was to high", &ArrayerOA},
      {"FindInArrayerRangeBWMultipel",
       [&](uint32_t m, uint32_t s) { return FindInArrayerRangeBWMultipel(m, s, found, 0, 0, 1); }, 0x10002, 0x80002,
       "Error: Arrayer: FindInArrayerRangeMultiple: The StartPoint was to high", &ArrayerBW},
      {"FindInArrayerRangeOAMultipel",
       [&](uint32_t m, uint32_t s) { return FindInArrayerRangeOAMultipel(m, s, found, 0, 0, 1); }, 0x20008, 0x40008,
       "Error: Arrayer: FindInArrayerRangeMultiple: The StartPoint was to high", &ArrayerOA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    // The wrong-array message names the routine.
    const std::string wrong = Fatal(std::string("Error: Arrayer: ") + c.routine + ": Tryed to search in the wrong Array!");
    EXPECT_EQ(FatalOf([&] { c.search(c.wrongMask, 0); }), wrong);
    // Masking down to 16 bits leaves no array flag at all, and that is fatal in the same way.
    EXPECT_EQ(FatalOf([&] { c.search(c.wrongMask & 0xFFFF, 0); }), wrong);  // no array flag at all
    // Both the top and all ones are too high as a start, while top-1 is still allowed and finds
    // nothing.
    EXPECT_EQ(FatalOf([&] { c.search(c.goodMask, c.array->TableTop); }), Fatal(c.startText));
    EXPECT_EQ(FatalOf([&] { c.search(c.goodMask, 0xFFFFFFFFu); }), Fatal(c.startText));
    EXPECT_EQ(c.search(c.goodMask, c.array->TableTop - 1), 0u);
    // The busy guard is released even after a fatal stop, so the next case can search.
    EXPECT_EQ(ArrayerBusy, 0);
  }
  // Each search counts its calls in the totals and in the current bank.
  EXPECT_EQ(ArrayerCounterOf(0, kArrayerSearchRow, 1), 3u);
  EXPECT_EQ(ArrayerCounterOf(3, kArrayerSearchRow, 1), 3u);
  EXPECT_EQ(ArrayerCounterOf(2, kArrayerSearchRow, 1), 0u);
}

TEST_F(ArrayerSearch, GetArrayerTypeAnswersForOAEntriesOnly) {
  const uint32_t depot = WriteDepot(1);
  const uint32_t station = WriteStation(0, 0);
  EXPECT_EQ(GetArrayerType(depot), kARTypeDepot);
  EXPECT_EQ(GetArrayerType(station), kARTypeStation);
  // Each fault has its own message. The empty cell 3 is reported differently from index 0, from
  // the top, and from 1<<30.
  EXPECT_EQ(FatalOf([] { GetArrayerType(3); }), Fatal("Error: Arrayer: GetArrayerType: Entry was empty!"));
  EXPECT_EQ(FatalOf([] { GetArrayerType(0); }), Fatal("\xDC" "bergebener Index war 0! Arrayer Error by GetArrayerType"));
  EXPECT_EQ(FatalOf([] { GetArrayerType(ArrayerOA.TableTop); }), Fatal("Index to high! Arrayer Error by GetArrayerType"));
  EXPECT_EQ(FatalOf([] { GetArrayerType(1u << 30); }), Fatal("Error: GetArrayerType: The Index is invalid!"));
  EXPECT_EQ(ArrayerBusy, 0);
}

TEST_F(ArrayerSearch, OperationStartedWhileAnotherIsUnderWayIsFatal) {
  WriteTree();
  const std::string text = Fatal("FATAL ERROR: Arrayer: A function is not terminatet correctly!");
  // Setting the busy flag by hand imitates an operation still under way. Every entry point checks
  // the flag before touching the store.
  ArrayerBusy = 1;
  TTree t{};
  EXPECT_EQ(FatalOf([&] { t.A_Read(1); }), text);
  EXPECT_EQ(FatalOf([&] { t.A_Write(); }), text);
  EXPECT_EQ(FatalOf([] { FindInArrayerOA(kARTypeTree, 0); }), text);
  EXPECT_EQ(FatalOf([] { ArrayerEntryDestroyOA(1); }), text);
  EXPECT_EQ(FatalOf([] { ArrayerCollect(); }), text);
  EXPECT_EQ(FatalOf([] { GetArrayerType(1); }), text);
  ArrayerBusy = 0;
  // Once the flag is cleared the read works, so none of the refused calls changed the store.
  t.A_Read(1);  // the store is untouched
  EXPECT_EQ(t.Index, 1u);
}

TEST_F(ArrayerLimits, TableGrowsIntoItsReserveThenStopsBeforeItsRoom) {
  // 255 pages raise the overflow flag (one page before the limit); the 256th page is the reserve;
  // a 257th would lie beyond the table's room.
  uint32_t n = 0;
  // Fills 254 pages. The overflow flag must still be clear.
  while (n < 254 * 1024) {
    ASSERT_EQ(WriteTree(), ++n);
  }
  EXPECT_EQ(ArrayerOverflow, 0);
  // Index 254*1024+1 opens page 255, which raises the flag one page before the limit.
  ASSERT_EQ(WriteTree(), ++n);  // adds page 255
  EXPECT_EQ(ArrayerOverflow, 1);
  while (n < 256 * 1024) ASSERT_EQ(WriteTree(), ++n);
  // 256 pages of 1024 cells plus cell 0 gives 262145.
  EXPECT_EQ(ArrayerOA.TableTop, 256u * 1024 + 1);
  const uint8_t* top = ArrayerOA.HeapTop;
  // A 257th page is refused. TableTop and HeapTop stay the same, so the failed write left nothing
  // on the heap.
  EXPECT_EQ(FatalOf([] { WriteTree(); }), Fatal("Error: Arrayer: ArrayerOA: The slot table is full!"));
  EXPECT_EQ(ArrayerOA.TableTop, 256u * 1024 + 1);
  EXPECT_EQ(ArrayerOA.HeapTop, top);
  EXPECT_EQ(ArrayerBusy, 0);
  // Freed cells are still handed out.
  ArrayerEntryDestroyOA(77);
  EXPECT_EQ(WriteTree(), 77u);
  std::string problem;
  EXPECT_TRUE(ArrayerCheckArray(ArrayerId::OA, problem)) << problem;
}

TEST_F(ArrayerLimits, HeapGrowsIntoItsReserveThenStopsBeforeItsRoom) {
  auto s = std::make_unique<TStation>();
  // 10,000 goods entries add 40000 bytes, four per entry, to the 64-byte fixed part.
  s->StationInGoodsCounter = 5000;
  s->StationOutGoodsCounter = 5000;
  const uint32_t bytes = RecordStoredBytes(kTStationDesc, s.get());
  ASSERT_EQ(bytes, 64u + 40000u);
  uint32_t written = 0;
  bool overflowSeen = false;
  // Writes while a whole record still fits below HeapEnd. The overflow flag must be set exactly
  // when HeapTop has passed HeapLimit.
  while (ArrayerOA.HeapEnd - ArrayerOA.HeapTop >= static_cast<ptrdiff_t>(bytes)) {
    s->A_Write();
    ++written;
    overflowSeen = overflowSeen || ArrayerOverflow;
    EXPECT_EQ(ArrayerOverflow != 0, ArrayerOA.HeapTop > ArrayerOA.HeapLimit);
  }
  EXPECT_TRUE(overflowSeen);
  // 11 MiB is 11534336 bytes, and 11534336 / 40064 gives 287 whole records.
  EXPECT_EQ(written, (11 * kMiB) / bytes);
  const uint8_t* top = ArrayerOA.HeapTop;
  const uint32_t tableTop = ArrayerOA.TableTop;
  EXPECT_EQ(FatalOf([&] { s->A_Write(); }), Fatal("Error: Arrayer: ArrayerOA: The heap is full!"));
  // A rewrite that does not fit leaves the old copy alive.
  s->A_Read(1);
  // A rewrite needs fresh room at the heap top. When that fails, HeapTop and TableTop stay the
  // same and the old copy still reads back with 5000.
  EXPECT_EQ(FatalOf([&] { s->A_ReWrite(); }), Fatal("Error: Arrayer: ArrayerOA: The heap is full!"));
  EXPECT_EQ(ArrayerOA.HeapTop, top);
  EXPECT_EQ(ArrayerOA.TableTop, tableTop);
  s->A_Read(1);
  EXPECT_EQ(s->StationOutGoodsCounter, 5000);
  // An overwrite needs no room.
  s->GoodsOut[4999] = 42;
  s->A_Overwrite();
  std::string problem;
  EXPECT_TRUE(ArrayerCheckArray(ArrayerId::OA, problem)) << problem;
}

TEST_F(ArrayerLifeCycle, ResetEmptiesEveryArrayAndClearsTheFlags) {
  WriteTree();
  WriteWay(0, 0);
  ArrayerOverflow = 1;
  // Sets a statistics counter so the test can show that Reset clears it.
  ArrayerCounterOf(2, 3, 3) = 9;
  ArrayerReset();
  for (ArrayerId id : {ArrayerId::BW, ArrayerId::OA, ArrayerId::Rest, ArrayerId::Static}) {
    const TArrayerArray& a = arrayer_internal::ArrayOf(id);
    EXPECT_EQ(a.TableTop, 1025u);
    EXPECT_EQ(a.LastSlot, 0u);
    EXPECT_EQ(a.HeapTop, a.HeapBase);
    // Every cell, cell 0 included, must be zero after the reset.
    for (uint32_t c = 0; c < a.TableTop; ++c) ASSERT_EQ(a.TableBase[c], 0u);
  }
  EXPECT_EQ(ArrayerOverflow, 0);
  EXPECT_EQ(ArrayerCounterOf(2, 3, 3), 0u);
  EXPECT_EQ(FindInArrayerOA(0x2FFFF, 0), 0u);
  EXPECT_EQ(WriteTree(), 1u);
}

// Counts the occupied info-screen slots 1..kInfoBlockSlots whose name is in the set.
int CountBlocksNamed(const std::set<std::string>& names) {
  int n = 0;
  for (int i = 1; i <= kInfoBlockSlots; ++i) {
    if (InfoScreenData.BlockPointers[i] && names.count(InfoScreenData.BlockNames[i].str())) ++n;
  }
  return n;
}

// The twelve blocks that Init allocates and registers.
const std::set<std::string> kBlockNames = {"ArrayerBW1",   "ArrayerBW2",     "ArrayerOA1",      "ArrayerOA2",
                                           "ArrayerRest1", "ArrayerRest2",   "ArrayerStatic1",  "ArrayerStatic2",
                                           "MemNodeArray", "PFID-Array",     "MemConnectArray", "MemTraindataArray"};

TEST_F(ArrayerLifeCycle, InitRegistersEveryBlockAndFreeRemovesThem) {
  EXPECT_EQ(CountBlocksNamed(kBlockNames), 12);
  std::map<std::string, int32_t> sizes;
  for (int i = 1; i <= kInfoBlockSlots; ++i) {
    if (InfoScreenData.BlockPointers[i]) sizes[InfoScreenData.BlockNames[i].str()] = InfoScreenData.BlockSizes[i];
  }
  EXPECT_EQ(sizes["ArrayerRest2"], 21 * 1048576);
  EXPECT_EQ(sizes["ArrayerOA1"], 1052672);
  EXPECT_EQ(sizes["ArrayerStatic1"], 12288);
  EXPECT_EQ(sizes["ArrayerStatic2"], 2 * 1048576);
  EXPECT_EQ(sizes["PFID-Array"], 101000);
  EXPECT_EQ(sizes["MemNodeArray"], 101000 * 64 + 31);
  EXPECT_EQ(sizes["MemTraindataArray"], 10100 * 352 + 31);
  ArrayerFree();
  // After Free the store reports not ready, and a second Free finds nothing to remove.
  EXPECT_FALSE(ArrayerReady());
  EXPECT_EQ(CountBlocksNamed(kBlockNames), 0);
  ArrayerFree();  // nothing left to do
  EXPECT_EQ(CountBlocksNamed(kBlockNames), 0);
  EXPECT_EQ(FatalOf([] { ArrayerReset(); }), Fatal("Error: Arrayer: ArrayerReset: The store is not allocated!"));
  // Without a store every operation stops instead of touching memory.
  TTree t{};
  // Without a store a read stops as too high and a write stops as heap full. Collect returns
  // quietly.
  EXPECT_EQ(FatalOf([&] { t.A_Read(1); }), Fatal("Index is too High! Arrayer Error by TTree.A_Read"));
  EXPECT_EQ(FatalOf([&] { t.A_Write(); }), Fatal("Error: Arrayer: ArrayerOA: The heap is full!"));
  ArrayerCollect();
  ASSERT_TRUE(ArrayerInit());
  EXPECT_EQ(CountBlocksNamed(kBlockNames), 12);
}

TEST_F(ArrayerLifeCycle, FailedAllocationGivesFalseAndKeepsWhatWasAllocatedUntilFree) {
  // Makes the nth allocation fail, for each of the twelve blocks in turn. Free then removes
  // whatever Init had already registered.
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    arrayer_test::FailAllocation(n);
    EXPECT_FALSE(ArrayerInit());
    EXPECT_FALSE(ArrayerReady());
    // Every allocation before the failing one is registered; nothing after it was tried.
    EXPECT_EQ(CountBlocksNamed(kBlockNames), n - 1);
    ArrayerFree();
    EXPECT_EQ(CountBlocksNamed(kBlockNames), 0);
  }
  // FailAllocation(0) is followed by an Init that succeeds, so the later tests start with every
  // block allocated.
  arrayer_test::FailAllocation(0);
  EXPECT_TRUE(ArrayerInit());
}

TEST_F(ArrayerLifeCycle, InitInstallsTheFatalStopsCleanUp) {
  ArrayerFree();
  // Init must clear the overflow flag. It also installs ArrayerFree as the clean-up that a fatal
  // stop calls.
  ArrayerOverflow = 1;
  ASSERT_TRUE(ArrayerInit());
  EXPECT_EQ(ArrayerOverflow, 0);
  EXPECT_EQ(sys_hooks::ArrayerFree, &ArrayerFree);
  // The fatal stop runs the installed hook, so afterwards the store is freed and no block stays
  // registered.
  EXPECT_EQ(FatalOf([] { SYS_BREAKPROGRAM("ArrayerInit failed"); }), Fatal("ArrayerInit failed"));
  EXPECT_FALSE(ArrayerReady());
  EXPECT_EQ(CountBlocksNamed(kBlockNames), 0);
}

}  // namespace

}  // namespace test_engine_store_recordstore_test
