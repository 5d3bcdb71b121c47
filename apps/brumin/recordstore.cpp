/*
 * Packs building, way, way geometry, way end and node records into byte entries and keeps them on
 * a growing heap behind a table of slots, with limits that raise a warning flag and then an
 * overflow flag. Each heap entry starts with an 8-byte header: the slot's byte offset, the entry's
 * length in 4-byte units and its kind. The table maps a slot number to the entry's heap offset,
 * and 0 marks a free slot. WriteEntry appends, and Entry checks a slot and its kind. The StoreRead
 * overloads unpack through ReadInto, so a failed read leaves the record untouched. StoreRewriteWay
 * overwrites a way in place when its rounded size is unchanged.
 */
#include "apps/brumin/recordstore.h"

#include <algorithm>
#include <cstring>

#include "engine/base/maths.h"

namespace brumin {

TRecordStore BuildingStore;

namespace {

// 4 bytes for the slot's byte offset in the table, 2 for the entry's size in 4-byte units and 2
// for its kind.
constexpr uint32_t kHeaderSize = 8;

// Appends bytes to a packed record, and reads them back in the same order.
class TPacker {
 public:
  void PutBytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + size);
  }
  std::vector<uint8_t> Bytes;
};

class TUnpacker {
 public:
  explicit TUnpacker(std::span<const uint8_t> bytes) : Bytes(bytes) {}
  // Copies Size bytes into Data; false (and nothing copied) when the entry is too short.
  bool Take(void* data, size_t size) {
    // Written as a subtraction, which cannot wrap because At never passes Bytes.size(), rather
    // than as At + size, which could.
    if (size > Bytes.size() - At) return false;
    std::memcpy(data, Bytes.data() + At, size);
    At += size;
    return true;
  }
 private:
  std::span<const uint8_t> Bytes;
  size_t At = 0;
};

// The fixed part of a record: the bytes from its second field up to its first list.
template <class T>
void PutFixed(TPacker& p, const T& rec, size_t end) {
  // The record's first 4-byte field is skipped, and end is where the lists begin, so a record
  // whose first list sits at offset 40 packs 36 bytes. The bytes are copied raw, padding included.
  p.PutBytes(reinterpret_cast<const uint8_t*>(&rec) + sizeof(uint32_t), end - sizeof(uint32_t));
}
template <class T>
bool TakeFixed(TUnpacker& u, T& rec, size_t end) {
  return u.Take(reinterpret_cast<uint8_t*>(&rec) + sizeof(uint32_t), end - sizeof(uint32_t));
}

// Unpacks an entry into a cleared copy of the record; Rec changes only when the whole entry reads.
template <class T, class Unpack>
bool ReadInto(std::span<const uint8_t> entry, uint32_t index, T& rec, Unpack unpack) {
  if (entry.empty()) return false;
  T work;
  // Zeroing first leaves list elements past the read counts at 0. The slot number goes into Index
  // because the entry does not hold it.
  std::memset(&work, 0, sizeof(work));
  work.Index = index;
  TUnpacker u(entry);
  if (!unpack(u, work)) return false;
  // Rec is written only here, after every field has been read.
  rec = work;
  return true;
}

// Rounds up to a multiple of 4: 8 + 37 = 45 becomes 48, while 8 + 36 stays 44.
uint32_t RoundUp4(size_t n) { return static_cast<uint32_t>((n + 3) & ~size_t{3}); }

}  // namespace

// ---- Packed forms

std::vector<uint8_t> PackRecord(const TStoreBuilding& rec) {
  TPacker p;
  PutFixed(p, rec, offsetof(TStoreBuilding, ListA));
  // The counts written in the fixed part keep their values; only the list bytes are clamped.
  // StoreRead clamps the same counts by the same bounds, so it takes back exactly these bytes.
  // List A carries a 4-byte and a 2-byte value per entry, so a count of 150 packs 100 of each, 600
  // bytes.
  const uint8_t a = std::min<uint8_t>(rec.Counts[0], 100), c = std::min<uint8_t>(rec.Counts[1], 100),
                d = std::min<uint8_t>(rec.Counts[2], 20);
  p.PutBytes(rec.ListA, a * sizeof(uint32_t));
  p.PutBytes(rec.ListAValues, a * sizeof(uint16_t));
  p.PutBytes(rec.ListC, c * sizeof(uint32_t));
  p.PutBytes(rec.ListD, d * sizeof(uint32_t));
  return p.Bytes;
}

std::vector<uint8_t> PackRecord(const TStoreWay& rec) {
  TPacker p;
  PutFixed(p, rec, offsetof(TStoreWay, Connections));
  p.PutBytes(rec.Connections, std::min<uint8_t>(rec.ConnectionCount, 10) * sizeof(uint32_t));
  p.PutBytes(rec.Nodes, std::min<uint8_t>(rec.NodeCount, 100) * sizeof(uint32_t));
  return p.Bytes;
}

std::vector<uint8_t> PackRecord(const TStoreWayGeometry& rec) {
  TPacker p;
  PutFixed(p, rec, offsetof(TStoreWayGeometry, Points));
  p.PutBytes(rec.Points, std::min<uint16_t>(rec.VertexCount, 255) * sizeof(TVector));
  // Polygons are packed one by one at 39 bytes each, and the records below at 30 bytes each, in
  // the order StoreRead reads them back.
  for (int i = 0; i < std::min<uint8_t>(rec.Counts[0], 250); ++i) p.PutBytes(rec.Polygons[i].Data, 39);
  p.PutBytes(rec.Shorts, std::min<uint8_t>(rec.Counts[1], 10) * sizeof(uint16_t));
  for (int i = 0; i < std::min<uint8_t>(rec.Counts[2], 250); ++i) p.PutBytes(rec.Records[i].Data, 30);
  return p.Bytes;
}

std::vector<uint8_t> PackRecord(const TStoreWayEnd& rec) {
  TPacker p;
  // The way end's fixed part stops at Pad, which is not stored.
  PutFixed(p, rec, offsetof(TStoreWayEnd, Pad));
  return p.Bytes;
}

std::vector<uint8_t> PackRecord(const TNodeRecord& rec) {
  TPacker p;
  PutFixed(p, rec, sizeof(TNodeRecord));
  return p.Bytes;
}

// ---- The store

TRecordStore::TRecordStore(uint32_t heapLimit, uint32_t tableLimit)
    : Table(kTableStep, 0), Heap(sizeof(uint32_t), 0), TableLimit(tableLimit), HeapLimit(heapLimit) {
  // The heap starts one word in, so that no entry lies at offset 0, the mark of a free slot.
}

// The limit counts table bytes. With TableLimit worth three steps and a table of two steps,
// growing succeeds but leaves no room for another step, so FirstWarning_ is set; the next call
// finds top + step over the limit and fails with Overflow_. A growth that leaves too little room
// while the warning already stands also sets Overflow_, though it still returns true.
bool TRecordStore::StoreGrowTable() {
  const uint64_t top = static_cast<uint64_t>(Table.size()) * sizeof(uint32_t);
  const uint64_t step = kTableStep * sizeof(uint32_t);
  if (top + step > TableLimit) {
    Overflow_ = true;
    return false;
  }
  Table.resize(Table.size() + kTableStep, 0);
  if (top + 2 * step > TableLimit) {
    if (FirstWarning_) Overflow_ = true;
    FirstWarning_ = true;
  }
  return true;
}

// FirstWarning_ is shared with the table, so once either has set it, only the kHeapLastRoom test
// runs.
void TRecordStore::CheckHeap() {
  const uint64_t top = Heap.size();
  if (!FirstWarning_) {
    if (top + kHeapFirstWarning > HeapLimit) FirstWarning_ = true;
  } else if (top + kHeapLastRoom > HeapLimit) {
    Overflow_ = true;
  }
}

uint32_t TRecordStore::WriteEntry(uint16_t kind, std::span<const uint8_t> packed) {
  // Overflow_ is never cleared in this file, so once it is set every write returns 0.
  if (Overflow_) return 0;
  const uint64_t size = RoundUp4(kHeaderSize + packed.size());
  // The units field is 16 bits, so an entry can hold at most 65535 units, which is 262140 bytes
  // with its header.
  if (Heap.size() + size > HeapLimit || size / 4 > UINT16_MAX) {
    Overflow_ = true;
    return 0;
  }
  // A free slot after the last one used, then from the start; else a new step of slots.
  uint32_t slot = 0;
  const uint32_t top = static_cast<uint32_t>(Table.size());
  for (uint32_t s = LastSlot + 1; s < top && slot == 0; ++s)
    if (Table[s] == 0) slot = s;
  for (uint32_t s = 1; s < top && slot == 0; ++s)
    if (Table[s] == 0) slot = s;
  // With no free slot, the new slot is the first of the step the table grows by.
  if (slot == 0) {
    if (!StoreGrowTable()) return 0;
    slot = top;
  }
  // at is never 0, since the heap starts one word in, so a used table entry cannot look free.
  const uint32_t at = static_cast<uint32_t>(Heap.size());
  Heap.resize(at + size, 0);
  const uint32_t back = slot * 4;
  const uint16_t units = static_cast<uint16_t>(size / 4);
  std::memcpy(&Heap[at], &back, 4);
  std::memcpy(&Heap[at + 4], &units, 2);
  std::memcpy(&Heap[at + 6], &kind, 2);
  // An empty packed record writes the header alone.
  if (!packed.empty()) std::memcpy(&Heap[at + kHeaderSize], packed.data(), packed.size());
  Table[slot] = at;
  LastSlot = slot;
  CheckHeap();
  return slot;
}

void TRecordStore::StoreWrite(TStoreBuilding& rec) {
  const uint32_t slot = WriteEntry(kStoreBuildingKind, PackRecord(rec));
  // On a failed write, rec.Index keeps its old value.
  if (slot != 0) rec.Index = slot;
}

std::span<const uint8_t> TRecordStore::Entry(uint32_t index, uint16_t kind) const {
  // Any failed check gives an empty span: a slot that is unused or out of range, a header or entry
  // reaching past the heap, or a different kind. An entry holding only its header also comes back
  // empty, so it reads and finds as absent.
  if (index == 0 || index >= Table.size() || Table[index] == 0) return {};
  const uint32_t at = Table[index];
  if (at + kHeaderSize > Heap.size()) return {};
  uint16_t units, entryKind;
  std::memcpy(&units, &Heap[at + 4], 2);
  std::memcpy(&entryKind, &Heap[at + 6], 2);
  const uint64_t size = uint64_t{units} * 4;
  if (entryKind != kind || size < kHeaderSize || at + size > Heap.size()) return {};
  return {&Heap[at + kHeaderSize], static_cast<size_t>(size - kHeaderSize)};
}

uint32_t TRecordStore::StoreFindNext(uint16_t kind, uint32_t start) const {
  // Counted in 64 bits so that start = UINT32_MAX does not wrap; start 0 begins at slot 1. Pass
  // the last result back as start to walk all entries of a kind; 0 ends the walk.
  for (uint64_t s = uint64_t{start} + 1; s < Table.size(); ++s)
    if (!Entry(static_cast<uint32_t>(s), kind).empty()) return static_cast<uint32_t>(s);
  return 0;
}

bool TRecordStore::StoreRead(uint32_t index, TStoreBuilding& rec) const {
  return ReadInto(Entry(index, kStoreBuildingKind), index, rec, [](TUnpacker& u, TStoreBuilding& r) {
    if (!TakeFixed(u, r, offsetof(TStoreBuilding, ListA))) return false;
    // Clamping after the fixed part is read keeps a stored count from running past the arrays: a
    // count of 255 reads 100 entries.
    r.Counts[0] = std::min<uint8_t>(r.Counts[0], 100);
    r.Counts[1] = std::min<uint8_t>(r.Counts[1], 100);
    r.Counts[2] = std::min<uint8_t>(r.Counts[2], 20);
    return u.Take(r.ListA, r.Counts[0] * sizeof(uint32_t)) && u.Take(r.ListAValues, r.Counts[0] * sizeof(uint16_t)) &&
           u.Take(r.ListC, r.Counts[1] * sizeof(uint32_t)) && u.Take(r.ListD, r.Counts[2] * sizeof(uint32_t));
  });
}

bool TRecordStore::StoreRead(uint32_t index, TStoreWay& rec) const {
  return ReadInto(Entry(index, kStoreWayKind), index, rec, [](TUnpacker& u, TStoreWay& r) {
    if (!TakeFixed(u, r, offsetof(TStoreWay, Connections))) return false;
    r.ConnectionCount = std::min<uint8_t>(r.ConnectionCount, 10);
    r.NodeCount = std::min<uint8_t>(r.NodeCount, 100);
    return u.Take(r.Connections, r.ConnectionCount * sizeof(uint32_t)) && u.Take(r.Nodes, r.NodeCount * sizeof(uint32_t));
  });
}

bool TRecordStore::StoreRead(uint32_t index, TStoreWayGeometry& rec) const {
  return ReadInto(Entry(index, kStoreGeometryKind), index, rec, [](TUnpacker& u, TStoreWayGeometry& r) {
    if (!TakeFixed(u, r, offsetof(TStoreWayGeometry, Points))) return false;
    r.VertexCount = std::min<uint16_t>(r.VertexCount, 255);
    r.Counts[0] = std::min<uint8_t>(r.Counts[0], 250);
    r.Counts[1] = std::min<uint8_t>(r.Counts[1], 10);
    r.Counts[2] = std::min<uint8_t>(r.Counts[2], 250);
    // The reads follow PackRecord's order; an entry too short at any list fails the whole read.
    if (!u.Take(r.Points, r.VertexCount * sizeof(TVector))) return false;
    for (int i = 0; i < r.Counts[0]; ++i)
      if (!u.Take(r.Polygons[i].Data, 39)) return false;
    if (!u.Take(r.Shorts, r.Counts[1] * sizeof(uint16_t))) return false;
    for (int i = 0; i < r.Counts[2]; ++i)
      if (!u.Take(r.Records[i].Data, 30)) return false;
    return true;
  });
}

bool TRecordStore::StoreRead(uint32_t index, TStoreWayEnd& rec) const {
  return ReadInto(Entry(index, kStoreWayEndKind), index, rec,
                  [](TUnpacker& u, TStoreWayEnd& r) { return TakeFixed(u, r, offsetof(TStoreWayEnd, Pad)); });
}

bool TRecordStore::StoreRead(uint32_t index, TNodeRecord& rec) const {
  return ReadInto(Entry(index, kStoreNodeKind), index, rec,
                  [](TUnpacker& u, TNodeRecord& r) { return TakeFixed(u, r, sizeof(TNodeRecord)); });
}

bool TRecordStore::StoreRewriteWay(const TStoreWay& rec) {
  const std::span<const uint8_t> entry = Entry(rec.Index, kStoreWayKind);
  const std::vector<uint8_t> packed = PackRecord(rec);
  // An entry is overwritten only when the new packing has the same rounded length: packed sizes of
  // 45 and 47 both round to 56 with the header and are accepted. Bytes of the old entry past the
  // new packed length are left as they were. Overflow_ is not consulted here.
  if (entry.empty() || RoundUp4(kHeaderSize + packed.size()) != RoundUp4(kHeaderSize + entry.size())) return false;
  std::memcpy(&Heap[Table[rec.Index] + kHeaderSize], packed.data(), packed.size());
  return true;
}

// ---- The curve of a stored way

bool BuildStoredWayCurve(const TRecordStore& store, const TStoreWay& way, int32_t segments, TCurveLineGeometry& g) {
  TStoreWayGeometry geometry;
  TStoreWayEnd start, end;
  // Reads the geometry first, then both of its ends. Any failed read returns false before g is
  // touched. The edges go in the order start left, start right, end right, end left.
  if (!store.StoreRead(way.Geometry, geometry) || !store.StoreRead(geometry.Ends[0], start) ||
      !store.StoreRead(geometry.Ends[1], end))
    return false;
  // The shared curve maths, not this program's own: its store stays empty, so no stored way is ever
  // curved here and the two could not differ in anything the program shows.
  return CurveLineFromEdges(g, segments, start.Left, start.Right, end.Right, end.Left);
}

}  // namespace brumin
