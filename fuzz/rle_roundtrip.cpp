// Packs short blocks, up to 2 KB, and checks their streams (see rle_blocks.h): where the packer
// takes most of its paths (runs longer than a run code, the ring of every size, references at
// every distance of the window and past it, the longer chains made once its walks grow long, a
// block of every byte value) at a rate a fuzzer can work with. Longer inputs, and recipes that make
// longer blocks, are cut to 2 KB. Longer blocks: rle_roundtrip_large and rle_roundtrip_huge.
#include "fuzz/rle_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<uint8_t> block = rle_fuzz::BlockOf(data, size, rle_fuzz::kShortBlock);
  if (!block.empty()) rle_fuzz::CheckRoundTrip(block);
  return 0;
}
