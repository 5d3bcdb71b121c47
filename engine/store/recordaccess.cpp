/*
 * Holds the out-of-line parts of the record accessors: the stop texts, the index failures and the
 * two writers that append entries to a heap. RecordWrite checks the counts, sizes the entry, takes
 * a free cell, appends the entry and writes the cell back as the record's index. RecordReWrite
 * keeps the index, marks the old entry dead and appends a new one for the same cell. ArrayerBusy
 * is set while the heap changes, and ArrayerStatus tells a stop which stage failed.
 */
#include "engine/store/recordaccess.h"

#include "engine/base/diagnostics.h"
#include "engine/store/compaction.h"

using namespace arrayer_internal;

namespace {

using namespace record_core;

std::string Text(const RecordDesc& d, const char* problem, const char* op) {
  return std::string(problem) + "! Arrayer Error by " + d.Name + "." + op;
}

uint32_t EntryBytesFor(const RecordDesc& d, const uint8_t* rec) {
  // A header and payload totalling 21 bytes round up to 24.
  return (kArrayerEntryHeader + PayloadBytes(d, rec) + 3u) & ~3u;
}

void StoreRecord(const RecordDesc& d, uint8_t* rec, uint32_t cell, uint32_t bytes) {
  TArrayerArray& a = ArrayOf(d.Array);
  uint8_t* e = AppendEntry(a, cell, d.Kind, bytes);
  CopyToPayload<false>(d, rec, e + kArrayerEntryHeader);
}

}  // namespace

namespace record_core {

void IndexFailure(const RecordDesc& d, const TArrayerArray& a, uint32_t index, const char* invalidOp,
                  const char* op) {
  // This runs only after IndexChecks failed, so once the invalid range and the table top are ruled
  // out, only index 0 is left.
  if (index >= kArrayerInvalidIndex) SYS_BREAKPROGRAM(Text(d, "Ung\xFCltiger Index", invalidOp));
  if (index >= a.TableTop) SYS_BREAKPROGRAM(Text(d, "Index is too High", op));
  SYS_BREAKPROGRAM(Text(d, "\xDC" "bergebener Index war 0", op));
}

void Stop(const RecordDesc& d, const char* problem, const char* op) { SYS_BREAKPROGRAM(Text(d, problem, op)); }

}  // namespace record_core

uint32_t RecordStoredBytes(const RecordDesc& d, const void* rec) {
  return EntryBytesFor(d, static_cast<const uint8_t*>(rec));
}

void RecordRead(const RecordDesc& d, void* record, uint32_t index) {
  record_core::Read(d, static_cast<uint8_t*>(record), index);
}

void RecordWrite(const RecordDesc& d, void* record) {
  uint8_t* rec = static_cast<uint8_t*>(record);
  TArrayerArray& a = ArrayOf(d.Array);
  if (const CountFault f = CheckCounts(d, rec, nullptr, kWriteOp); f.Problem != nullptr)
    SYS_BREAKPROGRAM(Text(d, f.Problem, f.Op));
  BusyCheck();
  ArrayerCount(d.Row, kCountWrite);
  ArrayerCount(d.Row, kCountLive, 1, false);
  ArrayerBusy = 1;
  const uint32_t bytes = EntryBytesFor(d, rec);
  // Room is checked before a cell is taken, so a full heap stops with no cell handed out.
  if (!HeapHasRoom(a, bytes)) Fail(HeapFullText(d.Array));
  const uint32_t cell = FindFreeSlot(a, d.Array);
  StoreRecord(d, rec, cell, bytes);
  // The record receives its new index in its first word, before the compaction step and AfterWrite
  // see it.
  Store32(rec, cell);
  ArrayerBusy = 0;
  ArrayerCompactStep(d.Array);
  if (d.AfterWrite) d.AfterWrite(rec);
}

void RecordReWrite(const RecordDesc& d, void* record) {
  uint8_t* rec = static_cast<uint8_t*>(record);
  TArrayerArray& a = ArrayOf(d.Array);
  if (const CountFault f = CheckCounts(d, rec, nullptr, kReWriteOp); f.Problem != nullptr)
    SYS_BREAKPROGRAM(Text(d, f.Problem, f.Op));
  BusyCheck();
  ArrayerCount(d.Row, kCountReWrite);
  const uint32_t index = Load32(rec);
  IndexChecks(d, a, index, "A_Rewrite", "A_ReWrite");
  ArrayerBusy = 1;
  ArrayerStatus = 1;
  // Status 1 means no entry at the index, and 2 means an entry of another kind; a stop reads them
  // only after busy is cleared.
  if (uint8_t* old = EntryOfCell(a, index)) {
    ArrayerStatus = 2;
    if (EntryKind(old) == d.Kind) {
      const uint32_t bytes = EntryBytesFor(d, rec);
      if (!HeapHasRoom(a, bytes)) Fail(HeapFullText(d.Array));
      // Room was checked just before, so a full heap stops while the old copy is still live.
      Store32(old, 0);  // the old copy is dead from now on
      StoreRecord(d, rec, index, bytes);
      ArrayerStatus = 0;
    }
  }
  ArrayerBusy = 0;
  if (ArrayerStatus == 1) SYS_BREAKPROGRAM(Text(d, "Entry was empty", "A_ReWrite"));
  if (ArrayerStatus == 2) SYS_BREAKPROGRAM(Text(d, "The Type was diffrent", "A_ReWrite"));
  ArrayerCompactStep(d.Array);
}

void RecordOverwrite(const RecordDesc& d, void* record) { record_core::Overwrite(d, static_cast<uint8_t*>(record)); }
