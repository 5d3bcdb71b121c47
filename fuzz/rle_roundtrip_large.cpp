// Packs blocks past 2 KB up to 16 KB and checks their streams (see rle_blocks.h): plain blocks up
// to and past the largest record, 9,436 bytes, and recipes, both cut at 16,384 bytes, the length
// from which the packer makes its longer chains before it starts (and up to which the round trip
// checks the stream's exact room). Shorter blocks are rle_roundtrip's, longer ones
// rle_roundtrip_huge's; here they are passed over or cut.
#include "fuzz/rle_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<uint8_t> block = rle_fuzz::BlockOf(data, size, rle_fuzz::kLargeBlock);
  if (block.size() > rle_fuzz::kShortBlock) rle_fuzz::CheckRoundTrip(block);
  return 0;
}
