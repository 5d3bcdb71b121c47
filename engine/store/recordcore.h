// The reading and overwriting of the record accessor family (recordaccess.h), written once for
// both ways they are called: with a descriptor known only at run time (RecordRead and
// RecordOverwrite, for the store's own units and tests) and with a record type's own descriptor
// (A_Read and A_Overwrite), where the compiler folds the descriptor's constants, so that a record
// with one plain list is read with its checks in order and no walk over a table of lists. The
// failures are out of line; their texts and order are the same either way.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/store/recordaccess.h"
#include "engine/store/recordstore.h"

namespace record_core {

using arrayer_internal::Load16;
using arrayer_internal::Load32;
using arrayer_internal::Store32;

// Internal status of a read whose stored lengths are above their maxima.
constexpr uint8_t kStatusOverfull = 3;
constexpr uint8_t kStatusLengthChanged = 11;

inline uint32_t CountOf(const uint8_t* p, uint8_t width) { return width == 2 ? Load16(p) : p[0]; }
inline uint32_t RecCount(const uint8_t* rec, const RecordList& l) { return CountOf(rec + l.CountOffset, l.CountWidth); }

inline uint32_t NameBytes(uint32_t length) { return 4u * (length / 4u + 1u); }

inline const char* CountOpOf(const RecordDesc& d, const RecordList& l, RecordOpIndex op) {
  return op == kReWriteOp && l.ReWriteOp ? l.ReWriteOp : d.CountOp[op];
}

// The first count above its maximum: its problem and the operation named in its text.
struct CountFault {
  const char* Problem = nullptr;  // nullptr: every count within its maximum
  const char* Op = nullptr;
};

// The count checks. The counts of the fixed part (read from `rec`) in the descriptor's check order,
// then the slot and name lengths in storage order: from `stored` (the payload of a stored entry)
// when given, else from `rec`.
[[gnu::always_inline]] inline CountFault CheckCounts(const RecordDesc& d, const uint8_t* rec, const uint8_t* stored,
                                                     RecordOpIndex op) {
  for (int i = 0; i < d.CheckCount; ++i) {
    const RecordList& l = d.Lists[d.CheckOrder[i]];
    if (RecCount(rec, l) > l.Max)
      return {op == kWriteOp && l.WriteOverfull ? l.WriteOverfull : l.Overfull, CountOpOf(d, l, op)};
  }
  uint32_t pos = d.FixedSize - 4;  // position in the stored payload
  for (int i = 0; i < d.ListCount; ++i) {
    const RecordList& l = d.Lists[i];
    switch (l.Shape) {
      case ListShape::Plain:
        pos += RecCount(rec, l) * l.ElementSize;
        break;
      case ListShape::Slots: {
        const uint32_t n = RecCount(rec, l);
        for (uint32_t s = 0; s < n; ++s) {
          const uint32_t count = stored ? stored[pos] : rec[l.Offset + s * l.ElementSize];
          if (count > l.SlotMax) return {l.SlotOverfull, CountOpOf(d, l, op)};
          pos += 4 + 4 * count;
        }
        break;
      }
      case ListShape::Name: {
        const uint32_t length = stored ? stored[pos] : rec[l.Offset];
        if (length > l.Max) return {l.Overfull, CountOpOf(d, l, op)};
        pos += NameBytes(length);
        break;
      }
    }
  }
  return {};
}

[[gnu::always_inline]] inline uint32_t PayloadBytes(const RecordDesc& d, const uint8_t* rec) {
  uint32_t bytes = d.FixedSize - 4;
  for (int i = 0; i < d.ListCount; ++i) {
    const RecordList& l = d.Lists[i];
    switch (l.Shape) {
      case ListShape::Plain: bytes += RecCount(rec, l) * l.ElementSize; break;
      case ListShape::Slots: {
        const uint32_t n = RecCount(rec, l);
        for (uint32_t s = 0; s < n; ++s) bytes += 4 + 4 * rec[l.Offset + s * l.ElementSize];
        break;
      }
      case ListShape::Name: bytes += NameBytes(rec[l.Offset]); break;
    }
  }
  return bytes;
}

// Copies the lists of a stored payload into rec, whose fixed part was copied in already. The
// lengths were checked against their maxima.
[[gnu::always_inline]] inline void CopyListsIn(const RecordDesc& d, const uint8_t* payload, uint8_t* rec) {
  const uint8_t* p = payload + d.FixedSize - 4;
  for (int i = 0; i < d.ListCount; ++i) {
    const RecordList& l = d.Lists[i];
    switch (l.Shape) {
      case ListShape::Plain: {
        // An empty list (the usual vehicle's goods) skips the library call.
        const uint32_t bytes = RecCount(rec, l) * l.ElementSize;
        if (bytes != 0) std::memcpy(rec + l.Offset, p, bytes);
        p += bytes;
        break;
      }
      case ListShape::Slots: {
        const uint32_t n = RecCount(rec, l);
        for (uint32_t s = 0; s < n; ++s) {
          const uint32_t bytes = 4 + 4 * p[0];
          std::memcpy(rec + l.Offset + s * l.ElementSize, p, bytes);
          p += bytes;
        }
        break;
      }
      case ListShape::Name: {
        const uint32_t bytes = NameBytes(p[0]);
        std::memcpy(rec + l.Offset, p, bytes);
        p += bytes;
        break;
      }
    }
  }
}

// Copies the fixed part and the used part of each list of rec into a payload. Over a stored
// payload of the same counts (CompareLengths), the length of each slot and of a name is compared
// with the stored one first; at the first difference the copy stops and the result is the failing
// list. Without the comparison the result is nullptr.
template <bool CompareLengths>
[[gnu::always_inline]] inline const RecordList* CopyToPayload(const RecordDesc& d, const uint8_t* rec,
                                                              uint8_t* payload) {
  uint8_t* p = payload;
  std::memcpy(p, rec + 4, d.FixedSize - 4);
  p += d.FixedSize - 4;
  for (int i = 0; i < d.ListCount; ++i) {
    const RecordList& l = d.Lists[i];
    switch (l.Shape) {
      case ListShape::Plain: {
        const uint32_t bytes = RecCount(rec, l) * l.ElementSize;
        if (bytes != 0) std::memcpy(p, rec + l.Offset, bytes);
        p += bytes;
        break;
      }
      case ListShape::Slots: {
        const uint32_t n = RecCount(rec, l);
        for (uint32_t s = 0; s < n; ++s) {
          const uint8_t* slot = rec + l.Offset + s * l.ElementSize;
          if (CompareLengths && slot[0] != p[0]) return &l;
          const uint32_t bytes = 4 + 4 * slot[0];
          std::memcpy(p, slot, bytes);
          p += bytes;
        }
        break;
      }
      case ListShape::Name: {
        if (CompareLengths && rec[l.Offset] != p[0]) return &l;
        const uint32_t bytes = NameBytes(rec[l.Offset]);
        std::memcpy(p, rec + l.Offset, bytes);
        p += bytes;
        break;
      }
    }
  }
  return nullptr;
}

// The stops, out of line (recordaccess.cpp). Each clears nothing itself: the caller has set
// ArrayerBusy and ArrayerStatus as they stand when the program stops.
[[noreturn, gnu::cold]] void IndexFailure(const RecordDesc& d, const TArrayerArray& a, uint32_t index,
                                          const char* invalidOp, const char* op);
// "<problem>! Arrayer Error by <type>.<op>"
[[noreturn, gnu::cold]] void Stop(const RecordDesc& d, const char* problem, const char* op);

// An index from 1 to below the table top (and below the invalid ones) passes every check; the rest
// stops in the order of the checks.
[[gnu::always_inline]] inline void IndexChecks(const RecordDesc& d, const TArrayerArray& a, uint32_t index,
                                               const char* invalidOp, const char* op) {
  if (index != 0 && index < a.TableTop && index < kArrayerInvalidIndex) [[likely]]
    return;
  IndexFailure(d, a, index, invalidOp, op);
}

// The entry of an index that passed the index checks, with ArrayerBusy set and ArrayerStatus 2
// (an entry was there); a free index or an entry of another kind stops the program with status 1
// or 2 and the store no longer busy.
[[gnu::always_inline]] inline uint8_t* EntryOfKind(const RecordDesc& d, const TArrayerArray& a, uint32_t index,
                                                   const char* op) {
  ArrayerBusy = 1;
  ArrayerStatus = 1;
  uint8_t* e = arrayer_internal::EntryOfCell(a, index);
  if (e == nullptr) [[unlikely]] {
    ArrayerBusy = 0;
    Stop(d, "Entry was empty", op);
  }
  ArrayerStatus = 2;
  if (arrayer_internal::EntryKind(e) != d.Kind) [[unlikely]] {
    ArrayerBusy = 0;
    Stop(d, "The Type was diffrent", op);
  }
  return e;
}

[[gnu::always_inline]] inline void Read(const RecordDesc& d, uint8_t* rec, uint32_t index) {
  TArrayerArray& a = arrayer_internal::ArrayOf(d.Array);
  arrayer_internal::BusyCheck();
  ArrayerCount(d.Row, kCountRead);
  IndexChecks(d, a, index, "A_Read", "A_Read");
  Store32(rec, index);
  const uint8_t* e = EntryOfKind(d, a, index, "A_Read");
  const uint8_t* payload = e + kArrayerEntryHeader;
  std::memcpy(rec + 4, payload, d.FixedSize - 4);
  // The stored lengths are checked before any list is copied, so a record never receives more
  // than its room.
  const CountFault fault = CheckCounts(d, rec, payload, kReadOp);
  if (fault.Problem != nullptr) [[unlikely]] {
    ArrayerStatus = kStatusOverfull;
    ArrayerBusy = 0;
    Stop(d, fault.Problem, fault.Op);
  }
  CopyListsIn(d, payload, rec);
  if (d.TailPointer != 0) {
    const uint8_t* tail = payload + PayloadBytes(d, rec);
    std::memcpy(rec + d.TailPointer, &tail, sizeof tail);
  }
  ArrayerStatus = 0;
  ArrayerBusy = 0;
}

[[gnu::always_inline]] inline void Overwrite(const RecordDesc& d, uint8_t* rec) {
  TArrayerArray& a = arrayer_internal::ArrayOf(d.Array);
  arrayer_internal::BusyCheck();
  ArrayerCount(d.Row, kCountOverwrite);
  const uint32_t index = Load32(rec);
  IndexChecks(d, a, index, "A_Overwrite", "A_Overwrite");
  uint8_t* e = EntryOfKind(d, a, index, "Overwrite");
  ArrayerOverwriteTarget = e + 4;
  ArrayerStatus = 0;
  ArrayerBusy = 0;
  for (int i = 0; i < d.CheckCount; ++i) {
    const RecordList& l = d.Lists[d.CheckOrder[i]];
    if (RecCount(rec, l) != CountOf(ArrayerOverwriteTarget + l.CountOffset, l.CountWidth)) [[unlikely]]
      Stop(d, l.Changed, d.CountOp[kOverwriteOp]);
  }
  ArrayerBusy = 1;
  const RecordList* changed = CopyToPayload<true>(d, rec, e + kArrayerEntryHeader);
  ArrayerStatus = changed ? kStatusLengthChanged : 0;
  ArrayerBusy = 0;
  if (changed != nullptr) [[unlikely]]
    Stop(d, changed->Shape == ListShape::Slots ? changed->SlotChanged : changed->Changed, d.CountOp[kOverwriteOp]);
}

}  // namespace record_core

template <class T>
void RecordReadOf(T& record, uint32_t index) {
  record_core::Read(RecordTraits<T>::Desc, reinterpret_cast<uint8_t*>(&record), index);
}
template <class T>
void RecordOverwriteOf(T& record) {
  record_core::Overwrite(RecordTraits<T>::Desc, reinterpret_cast<uint8_t*>(&record));
}
// The entry of a record that is read soon: its header and fixed part are fetched into the cache.
template <class T>
[[gnu::always_inline]] inline void RecordPrefetchOf(uint32_t index) {
  constexpr const RecordDesc& d = RecordTraits<T>::Desc;
  PrefetchArrayerEntry(d.Array, index, kArrayerEntryHeader + d.FixedSize - 4);
}
