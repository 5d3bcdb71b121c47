/*
 * Converts the vehicle document and the editor's special values into the byte image of a
 * TVehicleType, writing each field at its fixed offset and leaving all other bytes as they were,
 * and reads single fields back. SetVehicleTypeDriving writes through the same EachDrivingField
 * walk that VehicleTypeDriving reads through, so both share one list of offsets. The static
 * asserts keep the game's own fields clear of the special value ranges.
 */
#include "engine/world/vehicletype.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Six floats, X, Y, Z, Roll, Gier, Nick; placement k starts at 89 + 24 × (k − 1), the third at
// 137.
constexpr size_t kPlacementBytes = 24;

}  // namespace

void VehicleInfoToType(const TVehicleInfo& info, const TVehicleTypeSpecials& specials, TVehicleType& vt) {
  // A length-prefixed string: "Tram" writes 4 at offset 0 and then its four characters, and the
  // rest of the 59 bytes stay 0.
  const std::string name = info.Names[0].Name.str().substr(0, 59);
  vt.Bytes[kVehicleTypeNameOffset] = static_cast<uint8_t>(name.size());
  std::memset(vt.Bytes + kVehicleTypeNameOffset + 1, 0, 59);
  std::memcpy(vt.Bytes + kVehicleTypeNameOffset + 1, name.data(), name.size());
  vt.Bytes[kVehicleTypeKindOffset] = info.VehicleType;
  SetVehicleTypeField<int32_t>(vt, kVehicleTypeCapacityOffset, info.PassengerCapacity);
  int32_t used = 0;
  // Unused rows leave no gap: used rows 1 and 3 become placements 1 and 2, and the mesh count is
  // 2.
  for (const TVehicleMeshRow& row : info.Meshes) {
    if (row.Used == 0) continue;
    const float values[6] = {row.X, row.Y, row.Z, row.Roll, row.Gier, row.Nick};
    std::memcpy(vt.Bytes + kVehicleTypePlacementsOffset + kPlacementBytes * used, values, sizeof values);
    ++used;
  }
  SetVehicleTypeMeshCountValue(vt, used);
  SetVehicleTypeField<float>(vt, kVehicleTypeCopLengthOffset, info.CopLength);
  SetVehicleTypeField<float>(vt, kVehicleTypeAxLengthOffset, info.AxLength);
  SetVehicleTypeField<float>(vt, kVehicleTypeCopLength2Offset, info.CopLength2);
  SetVehicleTypeField<float>(vt, kVehicleTypeHorsepowerOffset, static_cast<float>(static_cast<uint32_t>(info.Horsepower)));
  SetVehicleTypeField<float>(vt, kVehicleTypeMaxSpeedOffset, info.MaxSpeed);
  SetVehicleTypeField<int32_t>(vt, kVehicleTypeWeightOffset, info.Weight);
  SetVehicleTypeField<int32_t>(vt, kVehicleTypePriceOffset, info.Price);
  SetVehicleTypeField<int32_t>(vt, kVehicleTypeCostsPerYearOffset, info.CostsPerYear);
  for (int k = 1; k <= kVehicleTypeSpecialValues; ++k) {
    SetVehicleTypeSpecialFloat(vt, k, specials.Floats[k - 1]);
    vt.Bytes[kVehicleTypeSpecialFlagsOffset + k - 1] = specials.Flags[k - 1];
    SetVehicleTypeSpecialInt(vt, k, specials.Ints[k - 1]);
  }
}

static_assert(kVehicleTypeVolumeCapacityOffset + 4 <= kVehicleTypeSpecialFloatsOffset);
// The smoking fields must start after the special integers, and the smoke position must end before
// the sounds offset.
static_assert(kVehicleTypeSmokingOffset >= kVehicleTypeSpecialIntsOffset + 4 * kVehicleTypeSpecialValues &&
              kVehicleTypeSmokePositionOffset + sizeof(TVector) <= kVehicleTypeSoundsOffset);

void SetVehicleTypeDriving(TVehicleType& t, const TVehicleTypeDriving& d) {
  vehicletype_internal::EachDrivingField(t, d, [](TVehicleType& vt, size_t at, const auto& field) { SetVehicleTypeField(vt, at, field); });
}

float VehicleTypeAxLength(const TVehicleType& t) { return VehicleTypeField<float>(t, kVehicleTypeAxLengthOffset); }

uint8_t VehicleTypeSpecialFlag(const TVehicleType& t, int k) {
  return k >= 1 && k <= kVehicleTypeSpecialValues ? t.Bytes[kVehicleTypeSpecialFlagsOffset + k - 1] : 0;
}

TPlacement VehicleTypePlacement(const TVehicleType& t, int k) {
  TPlacement p{};
  // A k outside 1..kVehicleTypeMeshParts gives an all-zero placement.
  if (k >= 1 && k <= kVehicleTypeMeshParts)
    std::memcpy(&p, t.Bytes + kVehicleTypePlacementsOffset + kPlacementBytes * (k - 1), sizeof p);
  return p;
}
