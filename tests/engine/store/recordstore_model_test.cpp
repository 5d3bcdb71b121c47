// A randomized run of the record store against a plain model: about 100,000 writes, rewrites,
// overwrites, reads, deletes and compaction steps over record types of all three compacted arrays,
// every result compared with a std::map of the expected records and a model of the index hand-out.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/store/compaction.h"
#include "engine/world/records.h"
#include "tests/engine/store/store_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_engine_store_recordstore_model_test {

using namespace arrayer_testing;

namespace {

// A small deterministic generator (splitmix64), the same on every platform.
struct Random {
  // The generator's whole state: the constructor seeds it, and each Next advances it by a fixed
  // step, so the same seed always gives the same sequence of draws.
  uint64_t state;
  // The constant is added to state, wrapping modulo 2^64. The new value is then mixed by two
  // xor-shift-and-multiply rounds and a final xor-shift, and the mixed value is returned.
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Takes the remainder of a 64-bit draw, giving 0..n-1. n must not be zero, because a remainder
  // by zero is undefined.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  // Keeps only the low eight bits of the draw.
  uint8_t Byte() { return static_cast<uint8_t>(Next()); }
};

// The index hand-out of one array as the store describes it.
struct IndexModel {
  // Cell 0 is never handed out, because both loops in Take start at 1. The starting size of 1025
  // is one page of 1024 cells plus cell 0, which matches the store's first TableTop. The vector's
  // size is the model's top.
  std::vector<bool> used = std::vector<bool>(1025, false);  // cells below the top
  // The cell handed out most recently. The next search starts just above it.
  uint32_t last = 0;

  // Searches from last+1 up to the top, then wraps and searches from 1 up to last. Only if both
  // find nothing does it take the top and add a page of 1024 cells. Example: cells 1..1024 are
  // used, last is 1024 and 5 is freed. The first loop is empty and the wrap finds 5. The next Take
  // searches 6..1024 and 1..5, finds nothing, returns 1025 and grows used to 2049.
  uint32_t Take() {
    const uint32_t top = static_cast<uint32_t>(used.size());
    uint32_t cell = 0;
    for (uint32_t c = last + 1; c < top && !cell; ++c) {
      if (!used[c]) cell = c;
    }
    for (uint32_t c = 1; c <= last && !cell; ++c) {
      if (!used[c]) cell = c;
    }
    if (!cell) {
      cell = top;
      used.resize(top + 1024, false);
    }
    used[cell] = true;
    last = cell;
    return cell;
  }
};

// What a read of one live record must give back.
struct Expected {
  // Points into the static descriptors. CheckAll compares it by address to pick out stations.
  const RecordDesc* desc;
  std::vector<uint8_t> bytes;  // the whole record as a read must return it (unused list room zero)
  // Lets Delete remove the key from live_ in constant time by swapping in the last key.
  size_t livePos;              // position in the list of live keys
};

using Key = std::pair<int, uint32_t>;  // array, index

// Drives random store operations and keeps model_, live_ and the per-array index models in step
// with every call that changes the store.
class StoreModel {
 public:
  explicit StoreModel(uint64_t seed) : rnd_{seed} {}

  // RandomRecord leaves bytes 0..3 zero. Afterwards the index is read from those bytes, so
  // RecordWrite reports the index it chose in the buffer.
  void Write() {
    const RecordDesc& d = *kTypes[rnd_.Below(kTypeCount)];
    std::vector<uint8_t> rec = RandomRecord(d);
    RecordWrite(d, rec.data());
    uint32_t index;
    std::memcpy(&index, rec.data(), 4);
    const int a = static_cast<int>(d.Array);
    // ASSERT in a void method only returns from Write; Run checks HasFatalFailure after every
    // operation to stop the run.
    ASSERT_EQ(index, indices_[a].Take()) << "write " << ops_;
    const Key key{a, index};
    live_.push_back(key);
    // The new key is last in live_, so its position is size-1.
    model_[key] = Expected{&d, rec, live_.size() - 1};
  }

  // Gives the record entirely new content, which may change its list lengths. Copying the model's
  // first four bytes keeps the record's index.
  void ReWrite() {
    if (live_.empty()) return;
    // The key comes from live_, which holds exactly the keys of model_, so operator[] finds an
    // existing entry and never inserts one.
    Expected& e = model_[live_[rnd_.Below(static_cast<uint32_t>(live_.size()))]];
    std::vector<uint8_t> rec = RandomRecord(*e.desc);
    std::memcpy(rec.data(), e.bytes.data(), 4);
    RecordReWrite(*e.desc, rec.data());
    e.bytes = rec;
  }

  // New fixed bytes and list contents with the same lengths.
  void Overwrite() {
    if (live_.empty()) return;
    Expected& e = model_[live_[rnd_.Below(static_cast<uint32_t>(live_.size()))]];
    const RecordDesc& d = *e.desc;
    std::vector<uint8_t> rec = e.bytes;
    // Bytes 0..3 (the index) and every count byte are left alone, so every list keeps its length,
    // as an overwrite requires.
    for (uint32_t b = 4; b < d.FixedSize; ++b) {
      if (!IsCount(d, b)) rec[b] = rnd_.Byte();
    }
    for (int li = 0; li < d.ListCount; ++li) {
      const RecordList& l = d.Lists[li];
      const uint32_t n = Count(rec.data(), l);
      // Only the first n elements are refreshed. The room past them stays zero, as the store must
      // read it back.
      if (l.Shape == ListShape::Plain) {
        for (uint32_t b = 0; b < n * l.ElementSize; ++b) rec[l.Offset + b] = rnd_.Byte();
      } else if (l.Shape == ListShape::Slots) {
        // Each slot's byte 0 is its own length and bytes 1..3 stay as they are. Only the 4*len
        // payload bytes after them change; for example, slot[0]=3 refreshes bytes 4..15.
        for (uint32_t s = 0; s < n; ++s) {
          uint8_t* slot = rec.data() + l.Offset + s * l.ElementSize;
          for (uint32_t b = 4; b < 4 + 4u * slot[0]; ++b) slot[b] = rnd_.Byte();
        }
      } else {
        // The name's length is the byte at Offset, and its letters are bytes 1..n. Here they are
        // lowercase; RandomRecord writes uppercase.
        for (uint32_t b = 1; b <= n; ++b) rec[l.Offset + b] = static_cast<uint8_t>('a' + rnd_.Below(26));
      }
    }
    RecordOverwrite(d, rec.data());
    e.bytes = rec;
  }

  // BW and OA records have their own destroy routines. Every other record type goes through the
  // Rest routine.
  void Delete() {
    if (live_.empty()) return;
    const Key key = live_[rnd_.Below(static_cast<uint32_t>(live_.size()))];
    switch (static_cast<ArrayerId>(key.first)) {
      case ArrayerId::BW: ArrayerEntryDestroyBW(key.second); break;
      case ArrayerId::OA: ArrayerEntryDestroyOA(key.second); break;
      default: ArrayerEntryDestroyRest(key.second); break;
    }
    // The cell becomes free in the index model, so a later Take can hand it back once its search
    // wraps.
    indices_[key.first].used[key.second] = false;
    // Swap-with-last removal. The moved key's livePos is updated before pop_back. If the deleted
    // key was itself last, the self-assignment is harmless and erase removes it afterwards.
    const size_t pos = model_[key].livePos;
    live_[pos] = live_.back();
    model_[live_[pos]].livePos = pos;
    live_.pop_back();
    model_.erase(key);
  }

  void Read() {
    if (live_.empty()) return;
    const Key key = live_[rnd_.Below(static_cast<uint32_t>(live_.size()))];
    Check(key);
  }

  // One draw in four each: a full collect, or one compaction step in BW, OA or Rest.
  void Compact() {
    switch (rnd_.Below(4)) {
      case 0: ArrayerCollect(); break;
      case 1: ArrayerCompactSingleStep(ArrayerId::BW); break;
      case 2: ArrayerCompactSingleStep(ArrayerId::OA); break;
      default: ArrayerCompactSingleStep(ArrayerId::Rest); break;
    }
  }

  void Check(const Key& key) {
    const Expected& e = model_.at(key);
    // The buffer is zeroed at the full Size, so list room the store leaves untouched compares
    // equal to the model's zeros.
    std::vector<uint8_t> got(e.desc->Size, 0);
    RecordRead(*e.desc, got.data(), key.second);
    ASSERT_TRUE(got == e.bytes) << e.desc->Name << " " << key.second << " after operation " << ops_;
  }

  // Every array consistent, every record as expected, and the searches walk exactly the model.
  void CheckAll() {
    for (ArrayerId id : {ArrayerId::BW, ArrayerId::OA, ArrayerId::Rest}) {
      std::string problem;
      // On failure ArrayerCheckArray fills problem with its finding, which goes into the failure
      // message.
      ASSERT_TRUE(ArrayerCheckArray(id, problem)) << problem << " after operation " << ops_;
    }
    for (const auto& [key, e] : model_) {
      Check(key);
      // A failed ASSERT in Check only leaves Check, so the loop must test for a fatal failure
      // itself.
      if (testing::Test::HasFatalFailure()) return;
    }
    // Collects every index a search yields: it starts at 0, restarts each search from the last
    // hit, and stops at 0. The map values are placeholders, so EXPECT_EQ compares only the sets of
    // indices.
    const auto walk = [](uint32_t (*find)(uint32_t, uint32_t), uint32_t mask) {
      std::map<uint32_t, uint32_t> found;
      for (uint32_t i = find(mask, 0); i != 0; i = find(mask, i)) found[i] = 0;
      return found;
    };
    std::map<uint32_t, uint32_t> expected[3];
    // key.first is the array number, used as the index here; slots 0, 1 and 2 are compared below
    // with the BW, OA and Rest walks in that order.
    for (const auto& [key, e] : model_) expected[key.first][key.second] = 0;
    EXPECT_EQ(walk(FindInArrayerBW, kArrayerBWFlag | 0xFFFF), expected[0]);
    EXPECT_EQ(walk(FindInArrayerOA, kArrayerOAFlag | 0xFFFF), expected[1]);
    EXPECT_EQ(walk(FindInArrayerRest, kArrayerRestFlag | 0xFFFF), expected[2]);
    // The kinds: stations alone.
    std::map<uint32_t, uint32_t> stations;
    for (const auto& [key, e] : model_) {
      if (e.desc == &kTStationDesc) stations[key.second] = 0;
    }
    // A mask of the station type alone must skip every other OA kind.
    EXPECT_EQ(walk(FindInArrayerOA, kARTypeStation), stations);
  }

  void Run(int operations) {
    for (ops_ = 0; ops_ < operations; ++ops_) {
      // Deletes grow more likely with the number of live records, which stays near 1,500.
      const uint32_t r = rnd_.Below(1000);
      const uint32_t deleteShare = static_cast<uint32_t>(std::min<size_t>(live_.size() / 5, 300));
      if (r < 300) {
        Write();
      } else if (r < 300 + deleteShare) {
        Delete();
      } else if (r < 750) {
        ReWrite();
      } else if (r < 850) {
        Overwrite();
      } else if (r < 950) {
        Read();
      } else {
        Compact();
      }
      // Stops at the first fatal failure, so the reported operation number is the one that failed.
      if (testing::Test::HasFatalFailure()) return;
      // A full check runs after operations 4999, 9999 and so on, and once more at the end.
      if (ops_ % 5000 == 4999) {
        CheckAll();
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    CheckAll();
  }

  size_t Live() const { return live_.size(); }

 private:
  // Eleven descriptors; Write picks among them uniformly.
  static constexpr const RecordDesc* kTypes[] = {&kTBuildingDesc, &kTWayDesc,     &kTDepotDesc, &kTShipDesc,
                                                 &kTStationDesc,  &kTTreeDesc,    &kTIndustryDesc, &kTBlockDesc,
                                                 &kTPathDesc,     &kTScheduleDesc, &kTVehicleDesc};
  static constexpr uint32_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

  // A two-byte count is stored low byte first. For example, bytes 0x2C, 0x01 give 300.
  static uint32_t Count(const uint8_t* rec, const RecordList& l) {
    return l.CountWidth == 2 ? static_cast<uint32_t>(rec[l.CountOffset] | rec[l.CountOffset + 1] << 8)
                             : rec[l.CountOffset];
  }
  // True when byte b lies in the count field of a Plain or Slots list. A Name list keeps its
  // length at Offset, which Overwrite rewrites itself.
  static bool IsCount(const RecordDesc& d, uint32_t b) {
    for (int li = 0; li < d.ListCount; ++li) {
      const RecordList& l = d.Lists[li];
      if (l.Shape != ListShape::Name && b >= l.CountOffset && b < l.CountOffset + l.CountWidth) return true;
    }
    return false;
  }

  // Mostly short lists, now and then a full one.
  uint32_t RandomLength(uint32_t max) {
    // About 3% of draws give max, 17% give zero, and the rest are uniform over 0..min(max, 40).
    const uint32_t r = rnd_.Below(100);
    if (r < 3) return max;
    if (r < 20) return 0;
    return rnd_.Below(std::min<uint32_t>(max, 40) + 1);
  }

  std::vector<uint8_t> RandomRecord(const RecordDesc& d) {
    // Zero-filled, so room past every list's length is zero and bytes 0..3 stay zero for the store
    // to fill with the index.
    std::vector<uint8_t> rec(d.Size, 0);
    for (uint32_t b = 4; b < d.FixedSize; ++b) rec[b] = rnd_.Byte();
    for (int li = 0; li < d.ListCount; ++li) {
      const RecordList& l = d.Lists[li];
      // When a list shares its count field with the list before it, the length is read from the
      // count already written, so both lists use the same n.
      const bool sharesCount = li > 0 && d.Lists[li - 1].CountOffset == l.CountOffset;
      const uint32_t n = sharesCount ? Count(rec.data(), l) : RandomLength(l.Max);
      switch (l.Shape) {
        case ListShape::Plain:
          if (l.CountWidth == 2) {
            rec[l.CountOffset] = static_cast<uint8_t>(n);
            rec[l.CountOffset + 1] = static_cast<uint8_t>(n >> 8);
          } else {
            rec[l.CountOffset] = static_cast<uint8_t>(n);
          }
          for (uint32_t b = 0; b < n * l.ElementSize; ++b) rec[l.Offset + b] = rnd_.Byte();
          break;
        case ListShape::Slots:
          // A Slots list has a one-byte count.
          rec[l.CountOffset] = static_cast<uint8_t>(n);
          for (uint32_t s = 0; s < n; ++s) {
            uint8_t* slot = rec.data() + l.Offset + s * l.ElementSize;
            slot[0] = static_cast<uint8_t>(RandomLength(l.SlotMax));
            // Starts at byte 1, so the slot's bytes 1..3 are random along with its payload. For
            // example, slot[0]=2 fills bytes 1..11.
            for (uint32_t b = 1; b < 4 + 4u * slot[0]; ++b) slot[b] = rnd_.Byte();
          }
          break;
        case ListShape::Name:
          rec[l.Offset] = static_cast<uint8_t>(n);
          for (uint32_t b = 1; b <= n; ++b) rec[l.Offset + b] = static_cast<uint8_t>('A' + rnd_.Below(26));
          break;
      }
    }
    return rec;
  }

  Random rnd_;
  IndexModel indices_[3];
  std::map<Key, Expected> model_;
  std::vector<Key> live_;
  int ops_ = 0;
};

using ArrayerModel = ArrayerTest;

TEST_F(ArrayerModel, HundredThousandRandomOperationsMatchAPlainMap) {
  // A fixed seed makes every run perform the same operations.
  StoreModel model(20240611);
  model.Run(100000);
  // Deletes are capped relative to writes, so many records must still be live after the run.
  EXPECT_GT(model.Live(), 500u);
}

}  // namespace

}  // namespace test_engine_store_recordstore_model_test
