// Packs blocks past 16 KB up to 256 KB and checks their streams (see rle_blocks.h): plain blocks up
// to the -max_len of rle_roundtrip_huge.options, recipes up to 256 KB, where the packer makes its
// longer chains before it starts and runs pass 65,536 bytes. Shorter blocks are passed over: the
// other round-trip targets run them many times faster.
#include "fuzz/rle_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxBlock = 1u << 18;  // room for runs past 65,536 bytes, small enough for many runs
  if (size < 2) return 0;
  const std::vector<uint8_t> block = rle_fuzz::BlockOf(data, size, kMaxBlock);
  if (block.size() > rle_fuzz::kLargeBlock) rle_fuzz::CheckRoundTrip(block);
  return 0;
}
