/*
 * Draws the building program's 3D preview and turns mouse motion into camera moves. On every
 * redraw MainForm reads the box corners, fronts, smoke point and node switch from the form's
 * controls into a TBuildingScene. DrawBuildingScene then draws the loaded meshes, box bands, smoke
 * square, node spheres with their links and captions, and the way outline. The mouse handlers hand
 * ViewCentreX, ViewCentreY and IgnoreMouseMove to the common navigation code through Mouse(), and
 * NavigationStep writes each step back into the observer. Flat-coloured parts unbind textures with
 * BindTexture(0, 1) first.
 */
#include "apps/brumin/view3d.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>
#include <tuple>

#include "apps/brumin/glwindow.h"
#include "apps/brumin/mainform.h"
#include "apps/brumin/meshes.h"
#include "apps/brumin/textures.h"
#include "apps/common/viewmouse.h"
#include "apps/common/wintext.h"
#include "engine/base/text.h"
#include "engine/render/fonts.h"
#include "engine/render/graphics.h"
#include "platform/platform.h"

namespace brumin {

// Handed to the common navigation code on each mouse event through Mouse().
int32_t ViewCentreX = 0, ViewCentreY = 0;
bool IgnoreMouseMove = false;

// ---- Mouse navigation

namespace {

// This view turns right and tilts down as the mouse goes right and down.
constexpr appcommon::TNavigationSigns kSigns{1, 1, 1};

appcommon::TNavMouse Mouse() { return {ViewCentreX, ViewCentreY, IgnoreMouseMove}; }

}  // namespace

// Runs the common navigation step in long double on the camera's position, Nick and Gier, then
// copies those five back onto a copy of the camera. Roll and every other field stay as they were.
TObserver NavigationStep(const TObserver& camera, int32_t h, int32_t v, bool shift, bool ctrl) {
  long double headingX = 0, headingZ = 0;
  const appcommon::TNavCamera<long double> c = appcommon::NavigationStep(
      appcommon::TNavCamera<long double>{camera.AugX, camera.AugY, camera.AugZ, camera.Nick, camera.Gier}, h, v,
      shift, ctrl, kSigns, headingX, headingZ);
  TObserver out = camera;
  std::tie(out.AugX, out.AugY, out.AugZ, out.Nick, out.Gier) = std::tie(c.X, c.Y, c.Z, c.Nick, c.Gier);
  // Only a plain move (no Shift, no Ctrl) sets Direction, flat on the ground, from the heading the
  // step reports. A modified move leaves it unchanged.
  if (!shift && !ctrl) out.Direction = {static_cast<float>(headingX), 0.0f, static_cast<float>(headingZ)};
  return out;
}

// ---- The frame

std::string CoordsText(const TObserver& camera) {
  // Each value is narrowed to float and formatted by FloatToStrDigits with 1.
  auto value = [](long double v) { return FloatToStrDigits(1, static_cast<float>(v)); };
  return "X : " + value(camera.AugX) + " Y : " + value(camera.AugY) + " Z : " + value(camera.AugZ) +
         " NICK : " + value(camera.Nick) + " GIER : " + value(camera.Gier) + " ROLL : " + value(camera.Roll);
}

// Kinds 0 to 7 take their table colour. kWaypointKind is checked last, so it wins even if it falls
// in 0..7, with magenta for the sphere and cyan for the label. Any other kind returns false and
// leaves rgb untouched.
bool NodeColour(int32_t kind, bool label, float rgb[3]) {
  static constexpr float kColours[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                           {1, 1, 1}, {0, 1, 1}, {0.5f, 1, 1}, {0.5f, 1, 0}};
  const float* c = nullptr;
  static constexpr float kWaypointSphere[3] = {1, 0, 1}, kWaypointLabel[3] = {0, 1, 1};
  if (kind >= 0 && kind <= 7) c = kColours[kind];
  if (kind == kWaypointKind) c = label ? kWaypointLabel : kWaypointSphere;
  if (!c) return false;
  for (int i = 0; i < 3; ++i) rgb[i] = c[i];
  return true;
}

// Non-waypoint nodes are captioned with their number. Of the waypoint nodes only -1 and -2 get a
// caption; every other one gets an empty string.
std::string NodeText(int32_t node, int32_t kind) {
  if (kind != kWaypointKind) return std::to_string(node);
  if (node == -1) return "CONNECTIONPOINT";
  if (node == -2) return "2nd. point";
  return std::string();
}

// Degrees of the spheres' spin: one degree per ten ticks, wrapping every 3600 ticks. For example,
// ticks 12345 gives 1234 % 360 = 154.
float SphereTurn(uint32_t ticks) { return static_cast<float>((ticks / 10) % 360); }

namespace {

void Colour(const float rgb[3]) { GraGL.glColor3f(rgb[0], rgb[1], rgb[2]); }

void KindColour(int32_t kind, bool label) {
  float rgb[3];
  if (NodeColour(kind, label, rgb)) Colour(rgb);  // another kind keeps the colour in force
}

// Applies Gier about y, then Nick about x, then Roll about z, so each later turn acts in the
// already turned frame.
void Turn(const TPreviewPlacement& p) {
  GraGL.glRotatef(p.Gier, 0.0f, 1.0f, 0.0f);
  GraGL.glRotatef(p.Nick, 1.0f, 0.0f, 0.0f);
  GraGL.glRotatef(p.Roll, 0.0f, 0.0f, 1.0f);
}

void Line(const TVector& a, const TVector& b) {
  Vertex3f(a.x, a.y, a.z);
  Vertex3f(b.x, b.y, b.z);
}

// Spheres, captions and link ends sit 2 units above the node's point.
TVector Lifted(const TPreviewNode& n) { return {n.X, n.Y + 2.0f, n.Z}; }

}  // namespace

// Only blocks 1 to 10 are drawn; index 0 is skipped. Each loaded block gets the row placement and
// then the script placement, so the script moves and turns inside the row's already turned frame.
// The push/pop keeps one block's placement from adding to the next.
void DrawPreviewMeshes(const TPreviewBlocks& blocks) {
  for (int k = 1; k <= 10; ++k) {
    const TPreviewBlock& block = blocks[static_cast<size_t>(k)];
    if (!block.Loaded) continue;
    GraGL.glPushMatrix();
    for (const TPreviewPlacement* p : {&block.RowPlacement, &block.ScriptPlacement}) {
      GraGL.glTranslatef(p->X, p->Y, p->Z);
      Turn(*p);
    }
    DrawMesh(block.Mesh, 1, 1, 1, 1);
    GraGL.glPopMatrix();
  }
}

// Draws each side, from corner s to corner (s + 1) % 4 (side 3 closes onto corner 0), as four
// 3-unit bands: one along the bottom, one along the top, and one upright strip at each end shifted
// 3 in x. Fronts are cyan and the others red, all untextured.
void DrawBoxBands(const TBoxBands& box) {
  BindTexture(0, 1);
  const float t = box.Top, b = box.Bottom;
  for (int s = 0; s < 4; ++s) {
    const int n = (s + 1) % 4;
    const float sx = box.X[static_cast<size_t>(s)], sz = box.Z[static_cast<size_t>(s)];
    const float nx = box.X[static_cast<size_t>(n)], nz = box.Z[static_cast<size_t>(n)];
    if (box.Fronts[static_cast<size_t>(s)])
      GraGL.glColor3f(0.0f, 1.0f, 1.0f);
    else
      GraGL.glColor3f(1.0f, 0.0f, 0.0f);
    const float quads[4][4][3] = {
        {{sx, b, sz}, {nx, b, nz}, {nx, b + 3, nz}, {sx, b + 3, sz}},          // along the bottom
        {{sx, t, sz}, {nx, t, nz}, {nx, t - 3, nz}, {sx, t - 3, sz}},          // along the top
        {{nx, t, nz}, {nx, b, nz}, {nx - 3, b, nz}, {nx - 3, t, nz}},          // up the next corner
        {{sx, b, sz}, {sx, t, sz}, {sx + 3, t, sz}, {sx + 3, b, sz}},          // up this corner
    };
    GraGL.glBegin(glk::QUADS);
    for (const auto& quad : quads)
      for (const auto& v : quad) Vertex3f(v[0], v[1], v[2]);
    GraGL.glEnd();
  }
}

// Puts a 16 by 16 textured square at smokePoint, in block 1's placed frame.
void DrawSmokeMarker(const TPreviewBlock& block1, const TVector& smokePoint, uint16_t smokeTexture, float cameraGier) {
  const TPreviewPlacement& row = block1.RowPlacement;
  const TPreviewPlacement& script = block1.ScriptPlacement;
  GraGL.glPushMatrix();
  GraGL.glTranslatef(row.X, row.Y, row.Z);
  GraGL.glTranslatef(script.X, script.Y, script.Z);
  // The row's turns and the script's, each about its axis, so the point moves with the mesh.
  GraGL.glRotatef(row.Gier, 0.0f, 1.0f, 0.0f);
  GraGL.glRotatef(script.Gier, 0.0f, 1.0f, 0.0f);
  GraGL.glRotatef(row.Nick, 1.0f, 0.0f, 0.0f);
  GraGL.glRotatef(script.Nick, 1.0f, 0.0f, 0.0f);
  GraGL.glRotatef(row.Roll, 0.0f, 0.0f, 1.0f);
  GraGL.glRotatef(script.Roll, 0.0f, 0.0f, 1.0f);
  // The smoke point is in the mesh's own coordinates, so it is moved to only after all the turns.
  GraGL.glTranslatef(smokePoint.x, smokePoint.y, smokePoint.z);
  // Both vertical turns undone and the camera's taken, so the square faces the camera.
  GraGL.glRotatef(-cameraGier - row.Gier - script.Gier, 0.0f, 1.0f, 0.0f);
  BindTexture(smokeTexture, 1);
  GraGL.glColor3f(1.0f, 1.0f, 1.0f);
  GraGL.glBegin(glk::QUADS);
  // The square's bottom edge takes texture coordinate t = 1 and its top t = 0.
  GraGL.glTexCoord2f(0, 1);
  Vertex3f(-8.0f, -8.0f, 0.0f);
  GraGL.glTexCoord2f(1, 1);
  Vertex3f(8.0f, -8.0f, 0.0f);
  GraGL.glTexCoord2f(1, 0);
  Vertex3f(8.0f, 8.0f, 0.0f);
  GraGL.glTexCoord2f(0, 0);
  Vertex3f(-8.0f, 8.0f, 0.0f);
  GraGL.glEnd();
  // Depth testing is left on after the marker, whatever its state was before.
  GraGL.glEnable(glk::DEPTH_TEST);
  GraGL.glPopMatrix();
}

// Each stack is one quad strip between latitudes j and j + 1, with phi running from 0 (the +z
// pole) to pi. Fewer than 2 slices or no stacks draws nothing.
void DrawSphere(float radius, int32_t slices, int32_t stacks) {
  if (slices < 2 || stacks < 1) return;
  const long double pi = 3.14159265358979323846L;
  for (int32_t j = 0; j < stacks; ++j) {
    GraGL.glBegin(glk::QUAD_STRIP);
    for (int32_t i = 0; i <= slices; ++i) {
      // The last column reuses angle 0 exactly, so the strip closes on the first column's vertices
      // without a rounding gap. With 8 slices the columns are 45 degrees apart.
      const long double theta = i == slices ? 0.0L : 2.0L * pi * i / slices;
      for (int32_t row : {j, j + 1}) {
        const long double phi = pi * row / stacks;
        // The unit direction serves both as the normal and, times radius, as the vertex.
        const float nx = static_cast<float>(std::sin(theta) * std::sin(phi));
        const float ny = static_cast<float>(std::cos(theta) * std::sin(phi));
        const float nz = static_cast<float>(std::cos(phi));
        GraGL.glNormal3f(nx, ny, nz);
        // Texture coordinates run from 1 down to 0 across the slices and across the stacks.
        GraGL.glTexCoord2f(1.0f - static_cast<float>(i) / slices, 1.0f - static_cast<float>(row) / stacks);
        Vertex3f(nx * radius, ny * radius, nz * radius);
      }
    }
    GraGL.glEnd();
  }
}

// Works in two passes: first every visible node's spinning textured sphere and its link lines,
// then, only when a font is given, every caption.
void DrawNodes(const TPreviewNodes& nodes, uint16_t sphereTexture, TFont3D* font, float cameraGier, uint32_t ticks) {
  BindTexture(0, 1);
  const float turn = SphereTurn(ticks);
  for (int32_t k = TPreviewNodes::kFirst; k <= TPreviewNodes::kLast; ++k) {
    const TPreviewNode& n = nodes[k];
    if (!n.Visible) continue;
    const TVector at = Lifted(n);
    KindColour(n.Kind, false);
    GraGL.glPushMatrix();
    GraGL.glTranslatef(at.x, at.y, at.z);
    // The spin is about the (1,1,0) axis, at the same angle for every node in a frame.
    GraGL.glRotatef(turn, 1.0f, 1.0f, 0.0f);
    BindTexture(sphereTexture, 1);
    DrawSphere(2.0f, 8, 8);
    // Unbound again so the link lines draw in flat colour.
    BindTexture(0, 1);
    GraGL.glPopMatrix();
    if (n.Kind == kWaypointKind)
      GraGL.glColor3f(0.0f, 1.0f, 1.0f);
    else
      GraGL.glColor3f(0.0f, 1.0f, 0.0f);
    for (int32_t link : {n.Next1, n.Next2}) {
      if (!LinkFollowed(link)) continue;  // 0, or a node the table does not hold
      GraGL.glBegin(glk::LINES);
      Line(at, Lifted(nodes[link]));
      GraGL.glEnd();
    }
  }
  if (!font) return;
  SelectFont(*font);
  FontScale = 128.0f;
  for (int32_t k = TPreviewNodes::kFirst; k <= TPreviewNodes::kLast; ++k) {
    const TPreviewNode& n = nodes[k];
    if (!n.Visible) continue;
    KindColour(n.Kind, true);
    GraGL.glPushMatrix();
    GraGL.glTranslatef(n.X, n.Y + 2.0f, n.Z);
    GraGL.glRotatef(-cameraGier, 0.0f, 1.0f, 0.0f);
    FontScale = n.Kind == kWaypointKind ? 64.0f : 128.0f;  // the waypoints' captions are long
    // The caption is numbered by the node's table index k.
    const std::string text = NodeText(k, n.Kind);
    // Starting half the text's width to the left centres the caption over the node, and the
    // -cameraGier turn above makes it face the camera.
    SetTextPos(static_cast<float>(-(TextWidth(text) / 2)), 0.0f, 0.0f);
    DrawText(text);
    GraGL.glPopMatrix();
  }
}

void DrawWayStrip(const TWayPreview& way) {
  GraGL.glEnable(glk::LINE_SMOOTH);
  GraGL.glEnable(glk::BLEND);
  GraGL.glDisable(glk::ALPHA_TEST);
  GraGL.glColor3f(1.0f, 0.0f, 0.0f);
  BindTexture(0, 1);
  const std::array<TVector, 4>& e = way.WayEdgePoints;
  auto below = [](const TVector& p) { return TVector{p.x, p.y - 20.0f, p.z}; };
  GraGL.glBegin(glk::LINES);
  for (int k = 0; k < 4; ++k) Line(e[static_cast<size_t>(k)], e[static_cast<size_t>((k + 1) % 4)]);
  for (int k = 0; k < 4; ++k) Line(e[static_cast<size_t>(k)], below(e[static_cast<size_t>(k)]));
  for (int k = 0; k < 4; ++k) Line(below(e[static_cast<size_t>(k)]), below(e[static_cast<size_t>((k + 1) % 4)]));
  GraGL.glEnd();
  // Afterwards blending is set off, alpha test on and smoothing off, rather than restored to what
  // they were before.
  GraGL.glDisable(glk::BLEND);
  GraGL.glEnable(glk::ALPHA_TEST);
  GraGL.glDisable(glk::LINE_SMOOTH);
}

// Draws meshes, box bands, smoke marker, nodes and way in that order. Each part whose pointer is
// null is skipped, and the smoke marker also needs the blocks because it follows block 1.
void DrawBuildingScene(const TBuildingScene& s) {
  if (s.Blocks) DrawPreviewMeshes(*s.Blocks);
  DrawBoxBands(s.Box);
  if (s.Smoking && s.Blocks) DrawSmokeMarker((*s.Blocks)[1], s.SmokePoint, s.SmokeTexture, s.CameraGier);
  if (s.ShowNodes && s.Nodes) DrawNodes(*s.Nodes, s.SphereTexture, s.Font, s.CameraGier, s.Ticks);
  if (s.Way && s.Way->WayPreviewVisible) DrawWayStrip(*s.Way);
}

// ---- The form's side

void MainForm::recentreCursor() {
  // Passes the common code the view's top-left corner on screen and its cached size.
  appcommon::RecentreViewCursor(Mouse(), OGLW->mapToGlobal(QPoint(0, 0)), OGLW->CachedWidth(), OGLW->CachedHeight());
}

void MainForm::OGLWMouseDown(QMouseEvent* e) {
  appcommon::NavigationMouseDown(Mouse(), e, OGLW->mapToGlobal(QPoint(0, 0)), OGLW->CachedWidth(), OGLW->CachedHeight());
}

void MainForm::OGLWMouseMove(QMouseEvent* e) {
  const appcommon::TNavEvent m = appcommon::NavEventOf(e);
  // NavigationStep moves the observer in place. When the common code returns true, the cursor is
  // put back by recentreCursor.
  if (appcommon::NavigateMouseMove(Mouse(), OGLW->glDriver->Observer, &NavigationStep, m)) recentreCursor();
}

namespace {

// Read as saving reads it, so the box and the smoke point stand where the file puts them.
float EditValue(const QLineEdit* e) { return ControlTextToFloat(appcommon::ToWinText(e->text())); }

}  // namespace

// Reads the controls into a fresh scene on every redraw, so an edit shows on the next one.
void MainForm::OGLWRedrawWorld() {
  const TObserver& camera = OGLW->glDriver->Observer;
  L_Coords->setText(appcommon::FromWinText(CoordsText(camera)));
  GraGL.glEnable(glk::TEXTURE_2D);
  ++Frame;  // the script's "frame" counts every redraw

  // The box, the fronts, the smoke point and the node switch come from the pages every frame.
  TBuildingScene s;
  s.Blocks = PreviewBlocks.get();
  for (size_t i = 0; i < 4; ++i) {
    s.Box.X[i] = EditValue(bbx[i]);
    s.Box.Z[i] = EditValue(bbz[i]);
    s.Box.Fronts[i] = front[i]->isChecked();
  }
  s.Box.Top = EditValue(btop);
  s.Box.Bottom = EditValue(bbottom);
  s.Smoking = smoking->isChecked();
  s.SmokePoint = {EditValue(smokeposx), EditValue(smokeposy), EditValue(smokeposz)};
  // The slot numbers are narrowed to uint16_t, the type BindTexture takes.
  s.SmokeTexture = static_cast<uint16_t>(SmokeTexture);
  s.ShowNodes = CB_ShowNodes->isChecked();
  s.Nodes = &PreviewNodes;
  s.SphereTexture = static_cast<uint16_t>(SphereTexture);
  s.Font = &TextFont;
  s.Way = &WayPreview;
  // Gier is narrowed to float for the smoke square and captions that turn to face the camera.
  s.CameraGier = static_cast<float>(camera.Gier);
  // The ticks drive the spheres' spin through SphereTurn.
  s.Ticks = platform::Ticks();
  DrawBuildingScene(s);
}

}  // namespace brumin
