#include "tools/sample_vehicle.h"

#include <cmath>
#include <filesystem>

#include "script/scriptfile.h"
#include "tools/sample_script.h"

namespace sample_vehicle {

namespace {
// The float nearest to a value rounded to two decimals, so the editor shows it with two.
float Cent(float x) { return static_cast<float>(std::nearbyint(static_cast<double>(x) * 100.0) / 100.0); }
}  // namespace

TVehicleInfo SampleBus() {
  TVehicleInfo v{};
  v.Names[0].Language = "Deutsch";
  v.Names[0].Name = "Beispielbus";
  v.Names[1].Language = "English";
  v.Names[1].Name = "Sample bus";
  v.VehicleType = 0;  // "Car"
  v.StartYear = 1950;
  v.LastYear = 2030;
  v.PassengerCapacity = 40;
  // The parts stand the way the game sets a vehicle on its way: the body at the front axle,
  // its length running back along +z (the way ahead is -z), the rear axle AxLength behind it. The
  // box holds the body and the bogies: x -2..2, z -1.75..8.25, y 0..4.
  v.BoundCorners[0] = {-2.0f, 0.0f, -1.75f};
  v.BoundCorners[1] = {-2.0f, 0.0f, 8.25f};
  v.BoundCorners[2] = {2.0f, 0.0f, 8.25f};
  v.BoundCorners[3] = {2.0f, 0.0f, -1.75f};
  v.BoundTop = 4.0f;
  v.BoundBottom = 0.0f;
  v.Horsepower = 180;
  v.Weight = 11500;
  v.MaxSpeed = 1600.0f;  // 80 km/h in 1/20 km/h
  v.CopLength = 1.75f;
  v.AxLength = 6.5f;
  v.CopLength2 = 1.75f;
  // Body, then one bogie under each axle: the game places all three, the bogies because special
  // integer 1 is set, each centred on its axle point, reaching special float 1 (front) and 2 (rear)
  // ahead of and behind it.
  const char* rows[3] = {"samplebus.msh2", "samplebogie.msh2", "samplebogie.msh2"};
  for (int i = 0; i < 5; ++i) {
    TVehicleMeshRow& m = v.Meshes[i];
    m.FileName = i < 3 ? rows[i] : "NONE";
    m.Used = i < 3 ? 1 : 0;
  }
  v.SpecialValues[0].IntValue = 1;
  v.SpecialValues[0].FloatValue = 0.75f;
  v.SpecialValues[1].FloatValue = 0.75f;
  v.ScriptFile = "samplebus.mas";
  v.Price = 95000;
  v.CostsPerYear = 4200;
  v.WheelSize = 9.0f;
  v.Smoking = 0;
  v.SmokeType = 0;
  v.SmokePosition = {1.5f, 0.5f, -8.5f};  // the exhaust behind the rear, z given negated
  v.Sounds[0] = "engine_twopart.wav";
  v.Sounds[3] = "bell16.wav";
  v.Sounds[5] = "engine_twopart.wav";
  v.MotorSoundType = 1;  // "Car"
  v.GearCount = 3;       // the item "4"
  const float from[6] = {0.0f, 300.0f, 700.0f, 1100.0f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    v.GearFrom[i] = from[i];
    v.GearChange[i] = i < 4 ? 0.25f * static_cast<float>(i + 1) : 0.0f;
  }
  v.SpeedToSteps = 1.0f;
  v.LoadingWeight = 3000;
  v.Volume = 0;
  v.Version = static_cast<uint32_t>(kVehicleInfoVersion);
  v.CostsPerKm = 1.5f;
  v.EngineType = 3;  // "Diesel"
  v.GoodsNames[0] = "Passengers";
  v.GoodsValues[0] = 40;
  v.SoundMinFactor = 0.8f;
  v.SoundMaxFactor = 1.6f;
  v.SoundBase = 1.0f;
  v.TrainHead = 1;
  // Two head lights: a ring of eight silhouette points on the front (z = -1.75), its centre point
  // a little behind it (points 17 and 18), so the cones open forwards.
  for (int light = 0; light < 2; ++light) {
    const float x = light == 0 ? -1.4f : 1.4f;
    for (int i = 0; i < 8; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / 8.0f;
      v.LightSilhouette[light * 8 + i] = {Cent(x + 0.25f * std::cos(a)), Cent(1.6f + 0.25f * std::sin(a)), -1.75f};
    }
    v.LightSilhouette[16 + light] = {x, 1.6f, -0.75f};
    v.LightActive[light] = 1;
    v.LightRanges[light] = {light * 8 + 1, light * 8 + 8, 17 + light};
    v.LightCones[light][0] = 40.0f;
    v.LightCones[light][1] = 25.0f;
  }
  return v;
}

std::vector<std::string> SampleBusScript() {
  return {
      "defineproc setrotation,setposition,setnick,setgier,setroll;",
      "definevar frame;",
      "defineproc SetTexture;",
      "",
      "// The sample bus: tilts the body (part 1) and sets the wheels of both bogies",
      "// (parts 2, 3) to their second frame. The editor shows only the run's time.",
      "Begin",
      "  setroll(1,2.5);",
      "  SetTexture(2,1,2);",
      "  SetTexture(3,1,2);",
      "End;",
  };
}

bool WriteSampleVehicle(const std::string& root, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path vehicles = fs::path(root) / "vehicles";
  std::error_code ec;
  fs::create_directories(vehicles, ec);
  const TVehicleInfo bus = SampleBus();
  std::vector<uint8_t> code;
  if (!sample_script::CompileSampleScript(SampleBusScript(), {"SETROLL", "SETTEXTURE"}, {"FRAME"}, code, error) ||
      !WriteScriptFile((vehicles / "samplebus.mas").string(), ScriptSourceText(SampleBusScript()), code, error))
    return false;
  std::string why;
  if (!SaveVehicleFile((vehicles / "samplebus.vif").string(), bus.Names[1].Name, bus, &why)) {
    error = why;
    return false;
  }
  return true;
}

}  // namespace sample_vehicle
