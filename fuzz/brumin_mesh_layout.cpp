// The building program's mesh reader on arbitrary bytes as a file of the older header-less layout,
// read into a block and drawn. The *.msh2 layout of the same reader has a target of its own,
// brumin_mesh.
#include <cstddef>
#include <cstdint>

#include "fuzz/building_meshes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  building_meshes::LoadAndCheck(data, size, "FUZZ.MSH");
  return 0;
}
