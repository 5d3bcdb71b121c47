#include "engine/files/rle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/statistics.h"

uint8_t RleOverflow = 0;
TRleStatus RleStatus = TRleStatus::Complete;

namespace {
bool g_literalSearch = false;  // test seam: the back-reference search looks at every position
}  // namespace

namespace rle_test {
void SetLiteralSearch(bool on) { g_literalSearch = on; }
}  // namespace rle_test

namespace {

// ---------------------------------------------------------------------------------------------
// Decoder

// Reads fields of 1 to 8 bits, least significant bit first, never past the input. A read that
// would pass the end yields 0 and sets `past`.
class BitReader {
 public:
  BitReader(const uint8_t* src, int32_t len) : src_(src), bitLen_(static_cast<uint64_t>(len) * 8) {}

  uint32_t Get(unsigned width) {
    if (pos_ + width > bitLen_) {
      past = true;
      pos_ = bitLen_;
      return 0;
    }
    const uint64_t byte = pos_ >> 3;
    const unsigned shift = static_cast<unsigned>(pos_ & 7);
    uint32_t v = src_[byte];
    if (shift + width > 8) v |= static_cast<uint32_t>(src_[byte + 1]) << 8;
    pos_ += width;
    return (v >> shift) & ((1u << width) - 1);
  }

  bool past = false;

 private:
  const uint8_t* src_;
  uint64_t bitLen_;
  uint64_t pos_ = 0;
};

struct RingSlot {
  uint32_t start;
  uint32_t length;
};

// The largest ring the widths allow: IdxBits 8 with a single alphabet entry.
constexpr int kMaxRing = 254;

int32_t FinishDecode(TRleStatus status, uint32_t written, TRleStatus* out) {
  RleStatus = status;
  RleOverflow = status == TRleStatus::Overflow ? 1 : 0;
  if (out) *out = status;
  return static_cast<int32_t>(written);
}

}  // namespace

int32_t rledecompress(const uint8_t* Src, int32_t SrcLen, uint8_t* Dst, int32_t MaxLen, TRleStatus* Status) {
  BitReader in(Src, std::max(SrcLen, 0));
  const uint32_t bound = static_cast<uint32_t>(std::max(MaxLen, 0));
  uint32_t out = 0;

  // The alphabet.
  const uint32_t n = in.Get(8);
  if (in.past || n == 0) return FinishDecode(TRleStatus::Corrupt, out, Status);
  uint8_t alphabet[255];
  uint32_t have = 0;
  uint8_t v = 0;
  while (have < n) {
    const uint32_t code = in.Get(2);
    if (in.past) return FinishDecode(TRleStatus::Corrupt, out, Status);
    switch (code) {
      case 0:
        v = static_cast<uint8_t>(v + 1);
        alphabet[have++] = v;
        break;
      case 1:
        v = static_cast<uint8_t>(v + 2);
        alphabet[have++] = v;
        break;
      case 2:
        if (have + 2 > n) return FinishDecode(TRleStatus::Corrupt, out, Status);
        alphabet[have++] = static_cast<uint8_t>(v + 1);
        v = static_cast<uint8_t>(v + 2);
        alphabet[have++] = v;
        break;
      default: {
        const uint32_t d = in.Get(8);
        if (in.past) return FinishDecode(TRleStatus::Corrupt, out, Status);
        v = static_cast<uint8_t>(v + d);
        alphabet[have++] = v;
        break;
      }
    }
  }

  const unsigned lenBits = in.Get(3) + 1;
  const unsigned idxBits = in.Get(3) + 1;
  if (in.past) return FinishDecode(TRleStatus::Corrupt, out, Status);
  const int ringSize = std::max(static_cast<int>((1u << idxBits) - 1) - static_cast<int>(n), 0);
  RingSlot ring[kMaxRing];
  int counter = -1;
  int filled = 0;

  for (;;) {
    if (in.Get(1) == 0) {
      // Literal or ring repeat.
      const uint32_t index = in.Get(idxBits);
      if (in.past) return FinishDecode(TRleStatus::Corrupt, out, Status);
      if (index < n) {
        if (out + 1 > bound) return FinishDecode(TRleStatus::Overflow, out, Status);
        Dst[out++] = alphabet[index];
      } else {
        const uint32_t slot = index - n;
        if (slot >= static_cast<uint32_t>(filled)) return FinishDecode(TRleStatus::Corrupt, out, Status);
        const RingSlot& s = ring[slot];
        if (s.length > bound - out) return FinishDecode(TRleStatus::Overflow, out, Status);
        // The slot's bytes lie wholly before the output's end: no overlap.
        std::memcpy(Dst + out, Dst + s.start, s.length);
        out += s.length;
      }
      continue;
    }
    if (in.Get(1) == 0) {
      // Run, or the end code.
      const uint32_t index = in.Get(idxBits);
      const uint32_t count = in.Get(lenBits);
      if (in.past) return FinishDecode(TRleStatus::Corrupt, out, Status);
      if (count == 0) {
        if (index == 0) return FinishDecode(TRleStatus::Complete, out, Status);
        continue;  // an empty run appends nothing
      }
      if (index >= n) return FinishDecode(TRleStatus::Corrupt, out, Status);
      const uint32_t fit = std::min(count, bound - out);
      if (fit > 0) std::memset(Dst + out, alphabet[index], fit);
      out += fit;
      if (fit < count) return FinishDecode(TRleStatus::Overflow, out, Status);
      continue;
    }
    // Back-reference: 110, 1110 or 1111.
    uint32_t distance;
    uint32_t length;
    if (in.Get(1) == 0) {
      distance = in.Get(8);
      distance |= in.Get(2) << 8;
      length = in.Get(5) + 1;
    } else if (in.Get(1) == 0) {
      distance = in.Get(8);
      distance |= in.Get(1) << 8;
      length = in.Get(4) + 1;
    } else {
      distance = in.Get(6);
      length = in.Get(5);
    }
    if (in.past) return FinishDecode(TRleStatus::Corrupt, out, Status);
    if (length == 0 || distance < length || distance > out) return FinishDecode(TRleStatus::Corrupt, out, Status);
    if (length > bound - out) return FinishDecode(TRleStatus::Overflow, out, Status);
    if (ringSize > 0) {
      counter = (counter + 1) % ringSize;
      ring[counter] = RingSlot{out - distance, length};
      if (filled < ringSize) ++filled;
    }
    std::memcpy(Dst + out, Dst + out - distance, length);  // distance >= length: no overlap
    out += length;
  }
}

namespace {

// ---------------------------------------------------------------------------------------------
// Encoder

// Writes fields of 1 to 8 bits, least significant bit first, straight into the output. Bytes
// that would pass the capacity are not written and set `full`.
class BitWriter {
 public:
  BitWriter(uint8_t* dst, int32_t cap) : dst_(dst), cap_(static_cast<uint32_t>(std::max(cap, 0))) {}

  void Put(uint32_t value, unsigned width) {
    acc_ |= static_cast<uint64_t>(value & ((1u << width) - 1)) << fill_;
    fill_ += width;
    while (fill_ >= 8) {
      Store(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }

  // Stores the last, partly filled byte, even when it holds no bit; returns the stream size.
  uint32_t Finish() {
    Store(static_cast<uint8_t>(acc_));
    acc_ = 0;
    fill_ = 0;
    return written_;
  }

  bool full = false;

 private:
  void Store(uint8_t b) {
    if (full || written_ >= cap_) {
      full = true;
      return;
    }
    dst_[written_++] = b;
  }

  uint8_t* dst_;
  uint32_t cap_;
  uint32_t written_ = 0;
  uint64_t acc_ = 0;
  unsigned fill_ = 0;
};

// The largest k from 1 to 8 with x >= 2^(k-1) - 1.
unsigned BitLength(uint8_t x) {
  unsigned k = 8;
  while (k > 1 && x < (1u << (k - 1)) - 1) --k;
  return k;
}

// The end of a stretch of at least two equal bytes v (p[from] is v): EndOfSame's longer part.
int32_t EndOfLongerSame(const uint8_t* p, int32_t from, int32_t end, uint8_t v) {
  int32_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = uint64_t{v} * 0x0101010101010101u;
    for (; end - i >= 8; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if (const uint64_t diff = word ^ pattern; diff != 0) return i + std::countr_zero(diff) / 8;
    }
  }
  while (i < end && p[i] == v) ++i;
  return i;
}

// The first position from `from` up to `end` whose byte is not v, or `end`. Eight bytes are
// compared at a time: the packer passes over the long stretches of equal bytes several times. Most
// stretches are a single byte: that case stays small enough to be inlined where it is called.
inline int32_t EndOfSame(const uint8_t* p, int32_t from, int32_t end, uint8_t v) {
  if (from >= end || p[from] != v) return from;
  return EndOfLongerSame(p, from, end, v);
}

// Sets count links to 1, as every position inside a stretch of equal symbols has them. Longer
// stretches by copies of the links already set: under the sanitizers each store of a loop is
// checked, a copy only once.
inline void SetLinksOfOne(uint16_t* p, int32_t count) {
  constexpr int32_t kByLoop = 16;
  int32_t done = 0;
  for (; done < std::min(count, kByLoop); ++done) p[done] = 1;
  while (done < count) {
    const int32_t k = std::min(done, count - done);
    std::memcpy(p + done, p, static_cast<size_t>(k) * sizeof *p);
    done += k;
  }
}

// Calls f(length) for every maximal stretch of equal bytes except the last one of the block.
template <class F>
void ForEachCountedRun(const uint8_t* src, int32_t len, F&& f) {
  int32_t i = 0;
  while (i < len) {
    const int32_t j = EndOfSame(src, i + 1, len, src[i]);
    if (j < len) f(static_cast<uint64_t>(j - i));
    i = j;
  }
}

// sum / count rounded to nearest, halves to even; 1 when count is 0.
uint64_t RoundedMean(uint64_t sum, uint64_t count) {
  if (count == 0) return 1;
  uint64_t q = sum / count;
  const uint64_t twice = 2 * (sum % count);
  if (twice > count || (twice == count && (q & 1))) ++q;
  return q;
}

// The typical run length: the rounded mean of the squared lengths of the runs of 2 or more,
// leaving out runs longer than the first pass's mean square + 1.
uint64_t TypicalRunLength(const uint8_t* src, int32_t len) {
  uint64_t sum = 0, count = 0, longest = 0;
  ForEachCountedRun(src, len, [&](uint64_t r) {
    if (r >= 2) {
      sum += r * r;
      ++count;
      longest = std::max(longest, r);
    }
  });
  const uint64_t limit = count ? sum / count + 1 : 1;
  if (longest <= limit) return RoundedMean(sum, count);  // the second pass would leave out no run
  sum = 0;
  count = 0;
  ForEachCountedRun(src, len, [&](uint64_t r) {
    if (r >= 2 && r <= limit) {
      sum += r * r;
      ++count;
    }
  });
  return RoundedMean(sum, count);
}

constexpr int32_t kMaxRun = 65536;       // a longer stretch starts a new run
constexpr int32_t kSearchWindow = 1023;  // farthest back-reference distance
constexpr int32_t kMaxMatch = 31;
constexpr uint32_t kTripleHashes = 1u << 12;  // slots of the hash of three symbols
// Blocks from this length on search along the chains of pairs and of three symbols too; below it
// (a vehicle's or a building's record) making their tables costs more than they save.
constexpr int32_t kLongBlock = 16384;
// A shorter block gets them once its searches have walked this many positions for each of its
// symbols along the chains of single symbols, about what making the tables costs: a block of few
// symbols or of many in no order (where each search walks far into the window) then costs a
// fraction of its walk, while a record, whose searches walk half a position a symbol, never pays
// for the tables.
constexpr int64_t kWalkPerSymbolBeforeTables = 2;

// The chains of pairs and of three symbols: for each position the distance back to the previous
// position of the same pair of symbols (found by the pair's number s * n + t) and of the same hash
// of three symbols, 0 when none lies within the window. Only the search for back-references reads
// them, and they leave the stream as it is (see FindBackRef). Their tables pay on blocks with few
// pairs of symbols against their length; made on demand.
class PairChains {
 public:
  PairChains(const uint8_t* symbols, int32_t len, unsigned n) : sym_(symbols), len_(len), n_(n) {}

  bool Allowed() const { return int64_t{n_} * n_ <= 4 * int64_t{len_}; }
  const uint16_t* Pair() const { return pair_.get(); }
  const uint16_t* Triple() const { return triple_.get(); }

  void Make() {
    if (made_ || !Allowed()) return;
    made_ = true;
    // Every entry is written below but the last (of pairs) and the last two (of three symbols),
    // which lead nowhere.
    pair_ = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(len_));
    triple_ = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(len_));
    for (int32_t i = std::max(0, len_ - 2); i < len_; ++i) {
      pair_[static_cast<size_t>(i)] = 0;
      triple_[static_cast<size_t>(i)] = 0;
    }
    // The last position of each key plus 1, 0 for none: the tables start zeroed, which costs less
    // than filling them.
    std::vector<int32_t> lastPair(static_cast<size_t>(n_) * n_);
    std::vector<int32_t> lastTriple(static_cast<size_t>(kTripleHashes));
    // The distance back to a key's last position, 0 when none lies within the window; i becomes
    // its last position. Through plain pointers: the loop runs once for every symbol of the block.
    const auto linkBack = [](int32_t& last, int32_t i) {
      const int32_t before = last - 1;
      last = i + 1;
      return static_cast<uint16_t>(before >= 0 && i - before <= kSearchWindow ? i - before : 0);
    };
    int32_t* const lastP = lastPair.data();
    int32_t* const lastT = lastTriple.data();
    uint16_t* const pair = pair_.get();
    uint16_t* const triple = triple_.get();
    const uint8_t* const s = sym_;
    const size_t n = n_;
    for (int32_t i = 0; i + 1 < len_;) {
      const size_t pairKey = s[i] * n + s[i + 1];
      pair[i] = linkBack(lastP[pairKey], i);
      if (i + 2 >= len_) break;
      const uint32_t h = (static_cast<uint32_t>(s[i]) * 2654435761u) ^ (static_cast<uint32_t>(s[i + 1]) * 40503u) ^ s[i + 2];
      const size_t tripleKey = (h ^ (h >> 15)) & (kTripleHashes - 1);
      triple[i] = linkBack(lastT[tripleKey], i);
      // Inside a stretch of equal symbols every position but the last two has the pair and the
      // three symbols of the position before it: each links 1 back, and the last of them becomes
      // the keys' last position.
      if (i + 3 < len_ && s[i + 1] == s[i] && s[i + 2] == s[i] && s[i + 3] == s[i]) {
        const int32_t end = EndOfSame(s, i + 4, len_, s[i]);
        SetLinksOfOne(pair + i + 1, end - 3 - i);
        SetLinksOfOne(triple + i + 1, end - 3 - i);
        lastP[pairKey] = end - 2;
        lastT[tripleKey] = end - 2;
        i = end - 2;
        continue;
      }
      ++i;
    }
  }

 private:
  const uint8_t* sym_;
  int32_t len_;
  unsigned n_;
  bool made_ = false;
  std::unique_ptr<uint16_t[]> pair_;
  std::unique_ptr<uint16_t[]> triple_;
};

class Encoder {
 public:
  // Chains of earlier positions, each entry how far back the previous position of the chain lies,
  // 0 when not within the window: `Same` links the positions of equal symbols, `Pair` those of
  // equal pairs of symbols (at i and i + 1), `Triple` those whose three symbols (at i to i + 2)
  // have the same hash. Pair and Triple may be nullptr: a search then follows the shorter chain.
  struct Chains {
    const uint16_t* Same;
    const uint16_t* Pair;
    const uint16_t* Triple;
  };
  // `pairs` gives the chains of pairs and of three symbols, made already or made once the walks
  // along the chains of single symbols grow long (see kWalkPerSymbolBeforeTables).
  Encoder(const uint8_t* symbols, const uint16_t* same, PairChains& pairs, int32_t len, unsigned n, BitWriter& w)
      : sym_(symbols), chains_{same, pairs.Pair(), pairs.Triple()}, pairs_(pairs), len_(len), n_(n), w_(w),
        counting_(!pairs.Pair() && pairs.Allowed()), walkLeft_(counting_ ? kWalkPerSymbolBeforeTables * len : INT64_MAX) {}

  void SetWidths(unsigned lenBits, unsigned idxBits, uint32_t maxRunCount) {
    lenBits_ = lenBits;
    idxBits_ = idxBits;
    maxRunCount_ = maxRunCount;
    ringSize_ = static_cast<int>((1u << idxBits) - 1) - static_cast<int>(n_);  // >= 1 below 255 entries
  }

  void EncodeData() {
    int32_t r = 0;
    uint8_t p = sym_[0];
    int32_t c = -1;
    int32_t runStart = 0;
    do {
      ++c;
      if (sym_[c] == p && r <= kMaxRun - 1) {
        ++r;
        // The rest of the run at once, as far as a run may count: nothing is written meanwhile.
        const int32_t end = EndOfSame(sym_, c + 1, static_cast<int32_t>(std::min<int64_t>(len_, int64_t{c} + 1 + (kMaxRun - r))), p);
        r += end - (c + 1);
        c = end - 1;
      } else {
        PutRun(r, p, runStart);
        r = 1;
        if (RunShorterThanTwo(c) && int64_t{c} + 20 < len_) PutMatchOrLiteral(c);
        runStart = c;
        p = sym_[c];
      }
    } while (c < len_ - 1 && !w_.full);
    PutRun(r, p, runStart);
  }

  void PutEnd() {
    w_.Put(1, 1);
    w_.Put(0, 1);
    w_.Put(0, idxBits_);
    w_.Put(0, lenBits_);
  }

 private:
  void Literal(uint32_t s) {
    w_.Put(0, 1);
    w_.Put(s, idxBits_);
  }

  void RunCode(uint32_t s, uint32_t count) {
    w_.Put(1, 1);
    w_.Put(0, 1);
    w_.Put(s, idxBits_);
    w_.Put(count, lenBits_);
  }

  void RingRepeat(int slot) {
    w_.Put(0, 1);
    w_.Put(static_cast<uint32_t>(slot) + n_, idxBits_);
  }

  // Every back-reference written takes the next ring slot, as the decoder does.
  void StoreSlot(int32_t start, int32_t length) {
    if (n_ >= 255) return;
    counter_ = (counter_ + 1) % ringSize_;
    if (counter_ < filled_) MarkSlot(counter_, sym_[ring_[counter_].start], false);  // written over
    ring_[counter_] = Slot{start, length};
    MarkSlot(counter_, sym_[start], true);
    if (filled_ < ringSize_) ++filled_;
  }

  // The run of r symbols s that began at runStart.
  void PutRun(int32_t r, uint8_t s, int32_t runStart) {
    const int32_t maxRun = static_cast<int32_t>(maxRunCount_);
    if (r == 1 || (r <= maxRun && lenBits_ + idxBits_ + 2 > static_cast<uint32_t>(r) * (idxBits_ + 1))) {
      for (int32_t i = 0; i < r; ++i) Literal(s);
    } else if (r <= maxRun) {
      RunCode(s, static_cast<uint32_t>(r));
    } else if (4 * maxRun < r && r > 32 && n_ < 255) {
      // A run code, a copy of it right behind it, then repeats of that copy.
      const int32_t m = std::min(maxRun, 31);
      RunCode(s, static_cast<uint32_t>(m));
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(static_cast<uint32_t>(m), 6);
      w_.Put(static_cast<uint32_t>(m), 5);
      StoreSlot(runStart, m);
      const int slot = counter_;
      r -= 2 * m;
      while (m <= r) {
        RingRepeat(slot);
        r -= m;
      }
      if (r > 0) RunCode(s, static_cast<uint32_t>(r));
    } else {
      while (r > 0) {
        const int32_t part = std::min(r, maxRun);
        RunCode(s, static_cast<uint32_t>(part));
        r -= part;
      }
    }
  }

  // Whether the run starting at c, counted only below the block's last position, is shorter
  // than 2 symbols.
  bool RunShorterThanTwo(int32_t c) const {
    if (c >= len_ - 1) return true;
    return !(c + 1 < len_ - 1 && sym_[c + 1] == sym_[c]);
  }

  // The nearest position b from `from` down to c - 1023 whose l symbols equal those at c, or -1:
  // the plain search looks at every position in turn. Only positions holding the symbol at c can
  // match, for l >= 2 only those holding its pair of symbols, and for l >= 3 only those whose
  // three symbols hash as c's do, so the walk follows the chain of those positions downwards,
  // which meets the same positions in the same order, less some that cannot match; each is
  // compared in full where the chain does not vouch for its first symbols. The walk starts at c,
  // or at `last`, the match of `lastLength` symbols found before, when that match lies on the
  // chain too (it holds as many symbols as the chain's key); positions above `from` are passed
  // over. A chain's link is 0 where the one before lies more than 1023 back: then it also lies
  // below c - 1023 for every c the chain is walked from, and the walk would end there anyway.
  int32_t FindBackRef(int32_t c, int32_t l, int32_t from, int32_t last, int32_t lastLength) {
    const int32_t lowest = std::max(0, c - kSearchWindow);
    if (g_literalSearch) {
      for (int32_t b = from; b >= lowest; --b)
        if (std::memcmp(sym_ + b, sym_ + c, static_cast<size_t>(l)) == 0) return b;
      return -1;
    }
    if (walkLeft_ < 0) {
      pairs_.Make();
      chains_.Pair = pairs_.Pair();
      chains_.Triple = pairs_.Triple();
      counting_ = false;  // made, or never to be made for this block
      walkLeft_ = INT64_MAX;
    }
    const uint16_t* link = chains_.Same;
    int32_t key = 1;   // the symbols a position of the chain shares with c
    int32_t known = 1;  // the first symbols the chain vouches for
    if (l >= 3 && chains_.Triple) {
      link = chains_.Triple;
      key = 3;
      known = 0;  // a hash: equal hashes, not always equal symbols
    } else if (l >= 2 && chains_.Pair) {
      link = chains_.Pair;
      key = 2;
      known = 2;
    }
    // Where the walk starts at `last`, its first lastLength symbols are known to match too.
    int32_t sure = lastLength >= key ? lastLength : known;
    int32_t found = -1;
    int32_t steps = 0;
    for (int32_t b = lastLength >= key ? last : c;; sure = known, ++steps) {
      // The last symbol first: on a chain of equal first symbols most candidates differ there,
      // and a walk then costs a comparison for each rather than one for each symbol they share.
      if (b <= from && sym_[b + l - 1] == sym_[c + l - 1]) {
        int32_t k = std::min(sure, l - 1);
        while (k < l - 1 && sym_[b + k] == sym_[c + k]) ++k;
        if (k == l - 1) {
          found = b;
          break;
        }
      }
      if (link[b] == 0) break;
      b -= link[b];
      if (b < lowest) break;
    }
    if (counting_) walkLeft_ -= steps;  // until the longer chains are made, every walk is along the single ones
    return found;
  }

  // What the l symbols at c would cost as runs and literals.
  uint32_t PlainCost(int32_t c, int32_t l) const {
    const uint32_t runCost = 2 + idxBits_ + lenBits_;
    uint32_t cost = 0;
    int32_t start = c;
    int32_t run = 1;
    for (int32_t j = c + 1; j < c + l; ++j) {
      if (sym_[j] == sym_[j - 1] && run < 255) {
        ++run;
        continue;
      }
      if (run > 1) {
        cost += runCost;
      } else {
        cost += sym_[start] == sym_[start - 2] ? 3 : 1 + idxBits_;
      }
      start = j;
      run = 1;
    }
    cost += run > 1 ? runCost : 1 + idxBits_;
    return cost;
  }

  // The highest filled slot of length >= l - 2 that ends before the block's last symbol when
  // taken at c and whose symbols equal those at c; -1 when none. Only the slots whose first symbol
  // is the one at c can match: they are taken from highest to lowest from that symbol's set, so a
  // block of many slots is not walked slot by slot for every symbol.
  int FindInRing(int32_t c, int32_t l) const {
    if (filled_ == 0) return -1;  // a ring of no slots, as with every byte value in the block
    const std::array<uint64_t, kRingWords>& set = slotsStarting_[sym_[c]];
    for (int w = kRingWords - 1; w >= 0; --w) {
      for (uint64_t bits = set[static_cast<size_t>(w)]; bits != 0;) {
        const int bit = 63 - std::countl_zero(bits);
        bits &= ~(uint64_t{1} << bit);
        const int s = w * 64 + bit;
        const Slot& slot = ring_[static_cast<size_t>(s)];
        if (slot.length >= l - 2 && int64_t{c} + slot.length < len_ && SameSymbols(slot.start, c, slot.length)) {
          return s;
        }
      }
    }
    return -1;
  }

  // Whether the n symbols at a and at b are equal. Eight at a time and then a loop rather than
  // memcmp: under a fuzzer a memcmp that finds a difference is handed to the fuzzer's hook, which
  // costs more. The last symbol is compared first: candidates that share the first symbols differ
  // there most.
  bool SameSymbols(int32_t a, int32_t b, int32_t n) const {
    if (n > 0 && sym_[a + n - 1] != sym_[b + n - 1]) return false;
    int32_t i = 0;
    for (; i + 8 < n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, sym_ + a + i, sizeof x);
      std::memcpy(&y, sym_ + b + i, sizeof y);
      if (x != y) return false;
    }
    for (; i + 1 < n; ++i)
      if (sym_[a + i] != sym_[b + i]) return false;
    return true;
  }

  void MarkSlot(int slot, uint8_t first, bool on) {
    uint64_t& word = slotsStarting_[first][static_cast<size_t>(slot / 64)];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    word = on ? word | bit : word & ~bit;
  }

  // Codes the symbols at c as a ring repeat or a back-reference when that pays, and moves c past
  // them; otherwise writes nothing.
  void PutMatchOrLiteral(int32_t& c) {
    if (c < 2 || c + 1 >= len_) return;
    // Grow the match one symbol at a time while a match of the longer length exists. A match of
    // l + 1 symbols also matches l, so its search starts at the nearest match of l.
    int32_t l = 1;
    int32_t b;
    if (g_literalSearch) {
      b = FindBackRef(c, 1, c - 1, c, 0);
      if (b < 0) return;
    } else {
      // The nearest match of one symbol is the first link of its chain, 0 when none lies within
      // the window: no walk needed (the one step is counted as the walk would count it).
      const uint16_t back = chains_.Same[c];
      if (back == 0) return;
      b = c - back;
      if (counting_) --walkLeft_;
    }
    for (;;) {
      // The nearest match of l symbols is the nearest of l + 1 too when it ends before c and its
      // next symbol agrees (every nearer match of l + 1 would be a nearer one of l): no search.
      const int32_t longer = !g_literalSearch && b <= c - (l + 1) && sym_[b + l] == sym_[c + l]
                                 ? b
                                 : FindBackRef(c, l + 1, std::min(b, c - (l + 1)), b, l);
      if (longer < 0) break;
      ++l;
      b = longer;
      if (l + 2 == c || l == kMaxMatch || int64_t{c} + l + 10 >= len_) break;
    }
    const uint32_t d = static_cast<uint32_t>(c - b);
    const uint32_t cost = PlainCost(c, l);

    const int slot = FindInRing(c, l);
    if (slot >= 0) {
      RingRepeat(slot);
      c += ring_[slot].length;
      return;
    }

    const uint32_t ul = static_cast<uint32_t>(l);
    if (d >= 64 && d <= 511 && l <= 15 && cost > 16) {
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(0, 1);
      w_.Put(d & 0xFF, 8);
      w_.Put((d >> 8) & 1, 1);
      w_.Put(ul - 1, 4);
    } else if (d >= 64 && cost > 21) {
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(0, 1);
      w_.Put(d & 0xFF, 8);
      w_.Put((d >> 8) & 3, 2);
      w_.Put(ul - 1, 5);
    } else if (d <= 63 && cost > 15) {
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(1, 1);
      w_.Put(d, 6);
      w_.Put(ul, 5);
    } else {
      return;
    }
    StoreSlot(b, l);
    c += l;
  }

  struct Slot {
    int32_t start;
    int32_t length;
  };

  const uint8_t* sym_;
  Chains chains_;
  PairChains& pairs_;
  int32_t len_;
  unsigned n_;
  BitWriter& w_;
  unsigned lenBits_ = 1;
  unsigned idxBits_ = 1;
  uint32_t maxRunCount_ = 1;
  int ringSize_ = 0;
  std::array<Slot, kMaxRing> ring_{};
  static constexpr int kRingWords = (kMaxRing + 63) / 64;
  // For each symbol, the filled slots that start with it, as bits by slot number.
  std::array<std::array<uint64_t, kRingWords>, 256> slotsStarting_{};
  int counter_ = -1;
  int filled_ = 0;
  // Steps along the chains of single symbols before the longer chains are made, counted while
  // they are not made and can be.
  bool counting_;
  int64_t walkLeft_;
};

// A work buffer of the compressor, kept in the memory-block register while the call runs.
template <class T>
class WorkBlock {
 public:
  WorkBlock(int32_t count, const char* name) : data_(new T[static_cast<size_t>(count)]) {
    const int64_t bytes = int64_t{count} * static_cast<int64_t>(sizeof(T));
    AddMemoryBlock(InfoScreenData, data_.get(), static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)), name);
  }
  ~WorkBlock() { RemoveMemoryBlock(InfoScreenData, data_.get()); }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  T* get() { return data_.get(); }

 private:
  std::unique_ptr<T[]> data_;
};

int32_t RefusePack(TRlePackStatus why, TRlePackStatus* out) {
  if (out) *out = why;
  return 0;
}

}  // namespace

int32_t rlecompress(const uint8_t* Src, int32_t Len, uint8_t* Dst, int32_t DstCap, TRlePackStatus* Status) {
  if (Len < 1) return RefusePack(TRlePackStatus::EmptyBlock, Status);

  // The alphabet: the distinct byte values, ascending.
  bool present[256] = {};
  for (int32_t i = 0; i < Len; i = EndOfSame(Src, i + 1, Len, Src[i])) present[Src[i]] = true;
  uint8_t alphabet[256];
  uint8_t indexOf[256] = {};
  unsigned n = 0;
  for (unsigned b = 0; b < 256; ++b) {
    if (!present[b]) continue;
    indexOf[b] = static_cast<uint8_t>(n);
    alphabet[n++] = static_cast<uint8_t>(b);
  }
  if (n > 255) return RefusePack(TRlePackStatus::AllByteValues, Status);

  BitWriter w(Dst, DstCap);
  w.Put(n, 8);
  unsigned v = 0;
  for (unsigned i = 0; i < n;) {
    const unsigned d = alphabet[i] - v;
    if (d == 1) {
      if (i + 1 < n && alphabet[i + 1] == alphabet[i] + 1) {
        w.Put(2, 2);
        v = alphabet[i + 1];
        i += 2;
        continue;
      }
      w.Put(0, 2);
    } else if (d == 2) {
      w.Put(1, 2);
    } else {
      w.Put(3, 2);
      w.Put(d, 8);
    }
    v = alphabet[i];
    ++i;
  }

  // The index block, and for each symbol the distance back to the previous equal one. Only the
  // index block is a registered work buffer; the chains, like those of pairs and of three symbols,
  // are an aid of the search and stay out of the register.
  WorkBlock<uint8_t> symbols(Len, "unum_rlecompress - x2");
  const std::unique_ptr<uint16_t[]> prevSame(new uint16_t[static_cast<size_t>(Len)]);
  int32_t last[256];
  std::fill(std::begin(last), std::end(last), -1);
  for (int32_t i = 0; i < Len;) {
    // A stretch of equal bytes at once: past its first byte each one's equal lies 1 back.
    const int32_t end = EndOfSame(Src, i + 1, Len, Src[i]);
    const uint8_t s = indexOf[Src[i]];
    symbols.get()[i] = s;
    prevSame.get()[i] = static_cast<uint16_t>(last[s] >= 0 && i - last[s] <= kSearchWindow ? i - last[s] : 0);
    if (end - i > 1) {  // most stretches are a single byte: no call for them
      std::memset(symbols.get() + i + 1, s, static_cast<size_t>(end - i - 1));
      SetLinksOfOne(prevSame.get() + i + 1, end - i - 1);
    }
    last[s] = end - 1;
    i = end;
  }
  PairChains pairs(symbols.get(), Len, n);
  if (Len >= kLongBlock) pairs.Make();

  const uint64_t t = TypicalRunLength(Src, Len);
  const unsigned k = BitLength(static_cast<uint8_t>(t & 0xFF));
  const uint32_t maxRunCount = (1u << k) - 1;
  const unsigned lenBits = BitLength(static_cast<uint8_t>(maxRunCount));
  const unsigned idxBits = BitLength(static_cast<uint8_t>(n));
  w.Put(lenBits - 1, 3);
  w.Put(idxBits - 1, 3);

  Encoder enc(symbols.get(), prevSame.get(), pairs, Len, n, w);
  enc.SetWidths(lenBits, idxBits, maxRunCount);
  enc.EncodeData();
  enc.PutEnd();
  const uint32_t size = w.Finish();
  if (w.full) return RefusePack(TRlePackStatus::OutputFull, Status);
  if (Status) *Status = TRlePackStatus::Packed;
  return static_cast<int32_t>(size);
}
