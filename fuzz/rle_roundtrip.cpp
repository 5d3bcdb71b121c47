// Packs short blocks, up to 2 KB, and checks their streams (see rle_blocks.h): where the packer
// takes most of its paths (runs longer than a run code, the ring of every size, references at
// every distance of the window and past it, the longer chains made once its walks grow long, a
// block of every byte value) at a rate a fuzzer can work with. Longer inputs, and recipes that make
// longer blocks, are cut to 2 KB. Blocks past 2 KB: rle_roundtrip_large.
#include "fuzz/rle_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kMaxBlock = 2048;
  if (size < 2) return 0;
  const std::vector<uint8_t> block = rle_fuzz::BlockOf(data, size, kMaxBlock);
  if (!block.empty()) rle_fuzz::CheckRoundTrip(block);
  return 0;
}
