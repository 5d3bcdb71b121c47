// The building program's mesh reader on arbitrary bytes as a *.msh2 file: the shared reader with
// the building program's rules, the conversion into a block and its drawing. The older layout of
// the same reader has a target of its own, brumin_mesh_layout.
#include <cstddef>
#include <cstdint>

#include "fuzz/building_meshes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  building_meshes::LoadAndCheck(data, size, "FUZZ.MSH2");
  return 0;
}
