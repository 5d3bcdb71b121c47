// The test run: the window's vehicle placed on the test track, and "Execute script".
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "apps/vadrel/mainform.h"
#include "engine/store/nodepool.h"
#include "engine/world/vehicle.h"
#include "engine/world/vehicletype.h"
#include "network/track/cursor.h"
#include "engine/base/worldstate.h"
#include "engine/mesh/mesh.h"
#include "engine/render/graphics.h"
#include "script/gamecommands.h"
#include "tools/sample_vehicle.h"
#include "tests/apps/vadrel/form_fixture.h"

// The file's own namespace: test programs compile several files as one unit.
namespace test_apps_vadrel_testrun_test {

namespace {

using vadrel_test::Boxes;
using vadrel_test::VadrelForm;
using TestRun = VadrelForm;

float Distance(const TVector& a, const TVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(TestRun, TheVehicleStandsOnItsCurveWithItsAxlesApart) {
  RunForm([&](vadrel::MainForm& f) {
    struct Case {
      const char* name;
      int type;
      uint32_t a, b;
    };
    const Case cases[] = {{"a train from node 6 toward 8", 1, 6, 8}, {"a car from node 13 toward 12", 0, 13, 12}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      f.CB_Vehicletype->setCurrentIndex(c.type);
      f.axlength->setText("30");
      f.TestVehicle = TVehicle{};
      f.CalcWClick();
      EXPECT_EQ(VehicleTypeKind(VehicleTypes[1]), c.type);
      EXPECT_EQ(VehicleTypeAxLength(VehicleTypes[1]), 30.0f);
      EXPECT_EQ(f.TestVehicle.VehicleType, 1);
      ASSERT_EQ(f.TestVehicle.Shown, 1);
      EXPECT_EQ(f.TestVehicle.FrontNode, c.a);
      EXPECT_EQ(f.TestVehicle.FrontDistance, 1.0f);
      TVector front{};
      PointBetweenNodes(c.a, c.b, front, 1.0f);
      const TPlacement& pose = f.TestVehicle.Placement;
      EXPECT_FLOAT_EQ(pose.X, front.x);
      EXPECT_FLOAT_EQ(pose.Z, front.z);
      // The back stands 30 behind the front, on the lane before it.
      EXPECT_NEAR(Distance(front, NodeCursor.RearPoint), 30.0f, 0.01f);
      TPlacement expected{};
      OrientationFromPoints(expected, front, NodeCursor.RearPoint);
      EXPECT_FLOAT_EQ(pose.Gier, expected.Gier);
      EXPECT_NE(f.TestVehicle.BackNode, 0u);
    }
    // A plane converts but is not placed.
    f.CB_Vehicletype->setCurrentIndex(2);
    f.TestVehicle = TVehicle{};
    f.CalcWClick();
    EXPECT_EQ(VehicleTypeKind(VehicleTypes[1]), 2);
    EXPECT_EQ(f.TestVehicle.Shown, 0);
    EXPECT_EQ(f.TestVehicle.FrontNode, 0u);
  });
}

// Parts are numbered by the checked rows, as the game numbers their placements: behind a gap in
// the rows each mesh keeps its own row's placement.
TEST_F(TestRun, PartsAreTheCheckedRowsInOrderAcrossAGap) {
  RunForm([&](vadrel::MainForm& f) {
    f.CB_Vehicletype->setCurrentIndex(1);  // a train
    f.LoadPreviewMesh((*f.PreviewMeshes)[2], "cube.msh2");
    f.LoadPreviewMesh((*f.PreviewMeshes)[4], "samplebogie.msh2");
    ASSERT_EQ((*f.PreviewMeshes)[2].VertexCount, 24);
    ASSERT_EQ((*f.PreviewMeshes)[4].VertexCount, 160);
    f.MeshRowBoxes[2]->setChecked(true);
    f.MeshRowBoxes[4]->setChecked(true);
    f.SGrid_Meshes->setCell(2, 2, "1.5");
    f.SGrid_Meshes->setCell(2, 4, "2.5");
    ASSERT_TRUE(f.CalcWClick());
    ASSERT_EQ(PartCount, 2);
    EXPECT_EQ(PartMeshes[1].VertexCount, 24);
    EXPECT_EQ(PartMeshes[2].VertexCount, 160);
    EXPECT_EQ(VehicleTypePlacement(VehicleTypes[1], 1).X, 1.5f);
    EXPECT_EQ(VehicleTypePlacement(VehicleTypes[1], 2).X, 2.5f);
    // Part 1, row 2's mesh, stands where the vehicle stands (its front point on the way's curve),
    // far from row 2's own offset.
    const TPlacement& pose = f.TestVehicle.Placement;
    EXPECT_LT(std::hypot(MeshPartTransforms[1].X - pose.X, MeshPartTransforms[1].Z - pose.Z), 0.5f);
    EXPECT_GT(std::hypot(pose.X, pose.Z), 100.0f);
  });
}

// While the script has unsaved changes, the frames go on converting the window's vehicle without
// asking for the script's file; "Execute script" asks.
TEST_F(TestRun, FramesOpenNoSaveDialogWhileTheScriptIsUnsaved) {
  std::vector<vadrel_test::SeenDialog> seen;
  AnswerDialogs(seen, [] { return QString(); });
  RunForm([&](vadrel::MainForm& f) {
    f.SetScriptLines({"begin", "end;"});
    ASSERT_FALSE(f.ScriptSaved);
    f.axlength->setText("12");
    for (int i = 0; i < 3; ++i) f.OGLWRedrawWorld();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(VehicleTypeAxLength(VehicleTypes[1]), 12.0f);
    f.Bn_ExecuteScript->click();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "smasdlg");
    EXPECT_FALSE(f.ScriptSaved);
  });
}

TEST_F(TestRun, ExecuteScriptRunsTheCompiledScriptAndReportsOnlyFailures) {
  RunForm([&](vadrel::MainForm& f) {
    // Nothing compiled: only converted and placed, no box.
    f.CodeStream.clear();
    f.Label27->setText("none");
    f.Bn_ExecuteScript->click();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.Label27->text().toStdString(), "none");

    f.SetScriptLines({"defineproc showmess;", "begin", "  showmess('Hello');", "end;"});
    f.Bn_CompileScript->click();
    ASSERT_FALSE(f.CodeStream.empty());
    f.ScriptSaved = true;  // no save dialog before the run
    f.Bn_ExecuteScript->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "Hello");
    bool number = false;
    f.Label27->text().toUInt(&number);
    EXPECT_TRUE(number) << f.Label27->text().toStdString();

    // A clean run reports nothing, whatever its result: an empty script ends with "0".
    Boxes().clear();
    f.SetScriptLines({"begin", "end;"});
    f.Bn_CompileScript->click();
    ASSERT_FALSE(f.CodeStream.empty());
    f.ScriptSaved = true;
    f.Bn_ExecuteScript->click();
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].second;

    // An image the interpreter refuses is reported with its reason.
    Boxes().clear();
    f.CodeStream = std::string(4, '\0');
    f.Bn_ExecuteScript->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second.rfind("Script Error at ", 0), 0u) << Boxes()[0].second;
  });
}

// A run that ends in an error shows the result with the error's title and text, as a compile
// error shows them: a loop that never ends (its accumulator a text of 240 "x"), a division by
// zero. A refused image says only its result, though an error was shown before it.
TEST_F(TestRun, ExecuteScriptNamesTheErrorThatEndedTheRun) {
  RunForm([&](vadrel::MainForm& f) {
    const struct {
      std::vector<std::string> source;
      std::string box;  // after "Script Error at "
    } rows[] = {
        {{"var s:string;", "begin", "  s:='" + std::string(240, 'x') + "';", "  asm 'LABEL L';'MOVR S';'JUMP L'; end;",
          "end;"},
         std::string(240, 'x') + "\nQuillon-Interpreter-Error (I-022) at position 260\nStep limit reached"},
        {{"var i:integer;", "begin", "  i:=0;", "  i:=5/i;", "end;"},
         "0\nQuillon-Interpreter-Error (I-007) at position 38\nDivision by Zero!"},
    };
    for (const auto& row : rows) {
      Boxes().clear();
      f.SetScriptLines(row.source);
      f.Bn_CompileScript->click();
      ASSERT_FALSE(f.CodeStream.empty());
      f.ScriptSaved = true;
      f.Bn_ExecuteScript->click();
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].first, "");
      EXPECT_EQ(Boxes()[0].second, "Script Error at " + row.box);
    }
    Boxes().clear();
    f.CodeStream = std::string(4, '\0');
    f.Bn_ExecuteScript->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "Script Error at NO DATA");
  });
}

// Parentheses, brackets and a constant's name inside a text reach the box as typed, and so do the
// script's letters beyond ASCII (Windows-1252), also where their bytes happen to form UTF-8.
TEST_F(TestRun, ExecuteScriptShowsTextsAsTyped) {
  RunForm([&](vadrel::MainForm& f) {
    f.SetScriptLines({"defineproc showmess,inttostr;", "const MAX=80;", "begin",
                      "  showmess('Speed (km/h): '+inttostr(MAX));", "  showmess('MAX[1]');",
                      "  showmess('\xAB" "CAF\xC9\xBB');", "  showmess('\x84" "Fu\xDF\x93 und da\xDF\x85');", "end;"});
    f.Bn_CompileScript->click();
    ASSERT_FALSE(f.CodeStream.empty()) << LastScriptError.Message;
    f.ScriptSaved = true;
    f.Bn_ExecuteScript->click();
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Boxes()[0].second, "Speed (km/h): 80");
    EXPECT_EQ(Boxes()[1].second, "MAX[1]");
    EXPECT_EQ(Boxes()[2].second, "\u00AB" "CAF\u00C9\u00BB");  // as the author reads it, in UTF-8
    EXPECT_EQ(Boxes()[3].second, "\u201EFu\u00DF\u201C und da\u00DF\u2026");
  });
}

// A script that keeps calling "showmess" can always be stopped: each box offers to stop, and the
// run ends at the box so answered, without an error; OK goes on to the next call. The next run
// starts afresh.
TEST_F(TestRun, ExecuteScriptEndsAtTheMessageBoxThatStopsIt) {
  RunForm([&](vadrel::MainForm& f) {
    f.SetScriptLines({"defineproc showmess,inttostr;", "var n:integer;", "begin", "  n:=0;", "  while 1=1 do begin",
                      "    n:=n+1;", "    showmess(inttostr(n));", "  end;", "end;"});
    f.Bn_CompileScript->click();
    ASSERT_FALSE(f.CodeStream.empty()) << LastScriptError.Message;
    f.ScriptSaved = true;
    platform::SetStopBoxSink([](const std::string& c, const std::string& t) {
      Boxes().push_back({c, t});
      return Boxes().size() % 3 == 0;  // OK, OK, stop
    });
    for (int run = 1; run <= 2; ++run) {
      Boxes().clear();
      f.Bn_ExecuteScript->click();
      ASSERT_EQ(Boxes().size(), 3u) << "run " << run;
      EXPECT_EQ(Boxes()[0].second, "1");
      EXPECT_EQ(Boxes()[2].second, "3");
      EXPECT_FALSE(ScriptErrorFlag);
      EXPECT_FALSE(ScriptRunning);
    }
  });
}

// A point of a placed part in the body's own frame: moved back by the body's position, then turned
// back by its Gier and its Nick (the body stands with Roll 0).
TVector InBodyFrame(const TVector& p, const TPlacement& body) {
  const double g = body.Gier * M_PI / 180.0, n = body.Nick * M_PI / 180.0;
  const double x = p.x - body.X, y = p.y - body.Y, z = p.z - body.Z;
  const double x1 = x * std::cos(g) - z * std::sin(g), z1 = z * std::cos(g) + x * std::sin(g);
  const double y2 = y * std::cos(n) + z1 * std::sin(n), z2 = z1 * std::cos(n) - y * std::sin(n);
  return {static_cast<float>(x1), static_cast<float>(y2), static_cast<float>(z2)};
}

// The names of the textures the part's polygons show.
std::vector<std::string> TextureNames(const TMesh2& m) {
  std::vector<std::string> names;
  for (int i = 1; i <= m.PolygonCount; ++i)
    if (m.Polygon(i).Texture != 0) names.push_back(TextureTable[m.Polygon(i).Texture].Name.str());
  return names;
}

// The sample bus as an author first sees it: on the road, and made a train on the rail, its body
// runs along the way at the test position with both bogies under it, and its wheels turn as it
// runs on.
TEST_F(TestRun, TheSampleBusStandsAlongTheWayWithItsBogiesUnderItAndItsWheelsTurn) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  RunForm([&](vadrel::MainForm& f) {
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "samplebus.vif"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.ScriptFileName, "samplebus.mas");
    ASSERT_FALSE(f.CodeStream.empty());
    for (const int type : {0, 1}) {
      SCOPED_TRACE(type == 0 ? "a car on the road" : "a train on the rail");
      f.CB_Vehicletype->setCurrentIndex(type);
      f.OGLWRedrawWorld();
      ASSERT_EQ(f.TestVehicle.Shown, 1);
      ASSERT_GE(PartCount, 3);
      // The way at the test position: from the vehicle's back point to its front point, both on
      // the lane's curve.
      const TVehicle& v = f.TestVehicle;
      TVector front{}, back{};
      for (const auto& [node, dist, out] : {std::tuple{v.FrontNode, v.FrontDistance, &front},
                                            std::tuple{v.BackNode, v.BackDistance, &back}}) {
        const uint32_t next = NodeByIndex(node).NextLinks[0];
        PointBetweenNodes(node, next, *out, dist);
        if (CurveCommandsOn) PointOnWayCurve(node, next, CurveSegments, dist, *out);
      }
      const double wx = front.x - back.x, wz = front.z - back.z, wl = std::hypot(wx, wz);
      ASSERT_GT(wl, 1.0);
      // The body as the view draws it: 10 long along the way, 4 wide across it, at the front point.
      const TPlacement body = MeshPartTransforms[1];
      TMesh2 placed = PartMeshes[1];
      TransformMesh(placed, body);
      double alongMin = 1e9, alongMax = -1e9, acrossMin = 1e9, acrossMax = -1e9;
      for (int i = 1; i <= placed.VertexCount; ++i) {
        const TMeshVertex& p = placed.Vertex(i);
        const double along = ((p.x - back.x) * wx + (p.z - back.z) * wz) / wl;
        const double across = ((p.x - back.x) * -wz + (p.z - back.z) * wx) / wl;
        alongMin = std::min(alongMin, along);
        alongMax = std::max(alongMax, along);
        acrossMin = std::min(acrossMin, across);
        acrossMax = std::max(acrossMax, across);
      }
      EXPECT_NEAR(alongMax - alongMin, 10.0, 0.1);
      EXPECT_NEAR(acrossMax - acrossMin, 4.0, 0.1);
      // It reaches 1.75 ahead of the front point, and back over the back point.
      EXPECT_NEAR(alongMax, wl + 1.75, 0.1);
      EXPECT_LT(alongMin, 0.0);
      EXPECT_LT(std::hypot(body.X - front.x, body.Z - front.z), 0.01);
      // Both bogies are placed, under the body: every vertex inside its bounding box.
      for (int k = 2; k <= 3; ++k) {
        SCOPED_TRACE(k == 2 ? "front bogie" : "rear bogie");
        const TPlacement& bogie = MeshPartTransforms[k];
        EXPECT_GT(std::hypot(bogie.X, bogie.Z), 100.0f);  // not at the origin
        TMesh2 b = PartMeshes[k];
        ASSERT_GT(b.VertexCount, 0);
        TransformMesh(b, bogie);
        for (int i = 1; i <= b.VertexCount; ++i) {
          const TVector q = InBodyFrame({b.Vertex(i).x, b.Vertex(i).y, b.Vertex(i).z}, body);
          EXPECT_TRUE(q.x >= -2.1f && q.x <= 2.1f && q.z >= -1.85f && q.z <= 8.35f && q.y >= -0.1f && q.y <= 4.1f)
              << "vertex " << i << " at (" << q.x << ", " << q.y << ", " << q.z << ")";
        }
      }
    }
    // The wheels carry the two-frame texture: running on by half a unit a frame, they show its
    // other frame after 200 frames.
    const std::vector<std::string> before = TextureNames(PartMeshes[2]);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0], "VWHEEL1.BMP");
    const float run = f.TestVehicle.RunDistance;
    for (int i = 0; i < 200; ++i) f.OGLWRedrawWorld();
    EXPECT_EQ(f.TestVehicle.RunDistance, run + 100.0f);
    const std::vector<std::string> after = TextureNames(PartMeshes[2]);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], "VWHEEL2.BMP");
    EXPECT_EQ(TextureNames(PartMeshes[3]), after);
    EXPECT_TRUE(Boxes().empty());
  });
}

// The sample bus's animation script compiles in the editor and runs: the body leans, the wheels
// show their second frame.
TEST_F(TestRun, TheSampleBusScriptCompilesAndRuns) {
  std::string error;
  ASSERT_TRUE(sample_vehicle::WriteSampleVehicle(base_, error)) << error;
  RunForm([&](vadrel::MainForm& f) {
    ASSERT_TRUE(f.LoadVehicleInfo(work_ + "samplebus.vif"));
    const std::string loaded = f.CodeStream;
    f.Bn_CompileScript->click();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.CodeStream, loaded);  // the file holds what the editor compiles
    f.ScriptSaved = true;
    f.Bn_ExecuteScript->click();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(MeshPartTransforms[1].Roll, 2.5f);
    const std::vector<std::string> wheels = TextureNames(PartMeshes[2]);
    ASSERT_FALSE(wheels.empty());
    for (const std::string& name : wheels) EXPECT_EQ(name, "VWHEEL2.BMP");
  });
}

}  // namespace

}  // namespace test_apps_vadrel_testrun_test
