/*
 * Wraps the fixed-function OpenGL entry points the engine uses and keeps the render state and
 * texture table around them. Every GraGL entry starts as a do-nothing stub from static start-up.
 * Gra_Init loads the library, creates and checks the context, sets default state and then fetches
 * the array and extension entries, which need that context. Blend mode, bound texture and the
 * saved camera matrix are cached here, so callers go through the Gra_ functions rather than GL.
 * Gra_LoadTexture converts a bitmap into a table slot and uploads it, and Gra_Done releases the
 * textures, context and library.
 */
#include "engine/render/graphics.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/diagnostics.h"
#include "engine/base/statistics.h"
#include "engine/base/worldstate.h"
#include "engine/files/bmp.h"
#include "engine/files/repository.h"
#include "platform/gl.h"
#include "platform/platform.h"

// Before Gra_LoadProcs and after Gra_Done every entry in this table is a stub, so calls made then
// do nothing.
TGraGLProcs GraGL;

// Slot 0 is the untextured entry; slots 1 to kTextureSlots hold loaded textures.
TTextureEntry TextureTable[kTextureSlots + 1];
std::string TextureLongNames[kTextureSlots + 1];
uint16_t TextureCount = 0;
uint16_t TextureFrames[kTextureFrameSlots + 1];
// Each upload takes the next GL name by pre-increment; Gra_Init sets the counter to 2, so the
// first upload after Init gets name 3.
uint32_t TextureNameCounter = 0;
uint16_t CurrentTexture = 0;
uint8_t TexturingOn = 0;

// Maps a colour byte to the 0..1 float GL takes and is filled at start-up: 255 maps to 1.0 and 51
// maps to 0.2.
float ByteToFloat[256];
TVector LightDirection;
uint8_t BlendModeCache = 0;
float ViewFov = 0, ViewAspect = 0, ViewFovX = 0, ViewNear = 0, ViewFar = 0;

// The entry points by name: base ones from the library, vertex arrays from the library,
// extensions through the context.
#define GRA_GL_BASE_PROCS(X)                                                                                      \
  X(glCallList) X(glDeleteLists) X(glEndList) X(glNewList) X(glStencilFunc) X(glStencilMask) X(glStencilOp)       \
  X(glClearStencil) X(glColorMask) X(glPolygonMode) X(glLineWidth) X(glAlphaFunc) X(glBegin) X(glBindTexture)    \
  X(glGenTextures) X(glDeleteTextures) X(glBlendFunc) X(glClear) X(glClearColor) X(glColor3f) X(glColor4f)       \
  X(glColor3fv) X(glColor4fv) X(glColor4ubv) X(glDepthFunc) X(glDepthMask) X(glDisable) X(glDrawPixels)          \
  X(glEnable) X(glEnd) X(glFogf) X(glFogfv) X(glFogi) X(glFrustum) X(glGetError) X(glGetString)                  \
  X(glGetIntegerv) X(glGetBooleanv) X(glGetFloatv) X(glIsEnabled) X(glLoadIdentity) X(glMatrixMode) X(glOrtho)   \
  X(glPixelStorei) X(glRasterPos2i) X(glPopMatrix) X(glPushMatrix) X(glLoadMatrixf) X(glRotatef)                 \
  X(glShadeModel) X(glTexCoord2f) X(glTexCoord2fv) X(glTexEnvf) X(glTexEnvi) X(glTexImage2D) X(glTexParameterf)  \
  X(glTranslatef) X(glVertex2f) X(glVertex3f) X(glVertex3fv) X(glViewport) X(glGenLists) X(glReadPixels)         \
  X(glReadBuffer) X(glNormal3f) X(glFlush)
#define GRA_GL_ARRAY_PROCS(X)                                                                                     \
  X(glArrayElement) X(glDisableClientState) X(glEnableClientState) X(glDrawArrays) X(glVertexPointer)           \
  X(glNormalPointer) X(glColorPointer) X(glIndexPointer) X(glTexCoordPointer) X(glEdgeFlagPointer)               \
  X(glGetPointerv) X(glDrawElements)
#define GRA_GL_MULTITEXTURE_PROCS(X) \
  X(glMultiTexCoord2fARB) X(glMultiTexCoord2fvARB) X(glActiveTextureARB) X(glClientActiveTextureARB)
#define GRA_GL_CVA_PROCS(X) X(glLockArraysEXT) X(glUnlockArraysEXT)

namespace {

// The do-nothing stand-in of an entry point of type F.
template <typename F>
struct GlStub;
// Ignores its arguments and returns a value-initialised R, which is 0, null or nothing for void.
template <typename R, typename... A>
struct GlStub<R (*)(A...)> {
  static R Call(A...) { return R(); }
};

template <typename F>
void SetStub(F& entry) {
  // Points the entry at the stub of its own function type, so each entry gets a matching
  // signature.
  entry = &GlStub<F>::Call;
}

// Non-null exactly while a GL library is loaded; Gra_LibraryLoaded and Gra_Done test it.
void* g_library = nullptr;
// Set between a successful GlCreateContext and Gra_Done; textures are deleted and the context is
// destroyed only while it is true.
bool g_contextMade = false;
void* g_vertexBuffer = nullptr;
void* g_scratchBuffer = nullptr;
// Set by an upload or a release: the texture bound in GL is no longer the cached one.
bool g_rebind = false;
// The per-frame tables of Gra_ResetFrameState.
uint8_t g_frameTables[2][512];
uint32_t g_frameTableEntries = 0;

constexpr size_t kVertexBufferBytes = 640000;
constexpr size_t kScratchBufferBytes = 9360000;

// Fetches one base entry point from the library; a missing one is fatal.
template <typename F>
void FetchBase(F& entry, const char* name, const std::string& libraryName) {
  void* p = platform::GetProcAddress(g_library, name);
  // A missing base entry stops the program, with both the library and the entry named in the
  // message.
  if (!p) SYS_BREAKPROGRAM("ERROR: GRA_GL: LoadProcs: " + libraryName + " has no " + name);
  entry = reinterpret_cast<F>(p);
}

// Fetches an optional entry point; false (and the stand-in kept) when it is missing.
template <typename F>
bool FetchOptional(F& entry, void* p) {
  // A null address keeps the stub, so an optional entry that was not found can still be called.
  if (!p) {
    SetStub(entry);
    return false;
  }
  entry = reinterpret_cast<F>(p);
  return true;
}

// True when the extension string names the extension as one whole word.
bool ExtensionNamed(const char* extension) {
  const uint8_t* s = GraGL.glGetString(glk::EXTENSIONS);
  if (!s) return false;
  const std::string all(reinterpret_cast<const char*>(s));
  const std::string want(extension);
  size_t pos = 0;
  // Every occurrence is checked for a space or a string end on both sides: looking for "GL_X" in
  // "GL_X_big GL_X" skips the first match, which is followed by '_', and accepts the second.
  while ((pos = all.find(want, pos)) != std::string::npos) {
    const bool startOk = pos == 0 || all[pos - 1] == ' ';
    const size_t end = pos + want.size();
    const bool endOk = end == all.size() || all[end] == ' ';
    if (startOk && endOk) return true;
    pos = end;
  }
  return false;
}

void ReleaseBuffers() {
  std::free(g_vertexBuffer);
  std::free(g_scratchBuffer);
  g_vertexBuffer = nullptr;
  g_scratchBuffer = nullptr;
}

// Reads pending GL errors so that the next check sees only the next call's own. A GL without a
// context may report errors for ever, so the reading stops after a fixed number.
void DrainGlErrors() {
  for (int i = 0; i < 64 && GraGL.glGetError() != glk::NO_ERROR; ++i) {
  }
}

// Only entries whose name contains ".BMP" or is "NotLoaded" get their GL texture deleted by
// Gra_Done and Gra_FreeTexture.
bool Deletable(const TTextureEntry& e) {
  const std::string name = e.Name.str();
  return name.find(".BMP") != std::string::npos || name == "NotLoaded";
}

// A LocalPlayer of 11 or more falls back to player 0's camera.
const TPlacement& LocalCamera() { return Players[LocalPlayer < 11 ? LocalPlayer : 0].Camera; }

// Mode 0 blends without an alpha test, 1 alpha-tests above 0.7 without blending, 2 does both with
// a 0.1 threshold, and 3 turns both off.
void ApplyBlendMode(uint8_t mode) {
  switch (mode) {
    case 0:
      GraGL.glDisable(glk::ALPHA_TEST);
      GraGL.glEnable(glk::BLEND);
      GraGL.glBlendFunc(glk::SRC_ALPHA, glk::ONE_MINUS_SRC_ALPHA);
      break;
    case 1:
      GraGL.glEnable(glk::ALPHA_TEST);
      GraGL.glAlphaFunc(glk::GREATER, 0.7f);
      GraGL.glDisable(glk::BLEND);
      break;
    case 2:
      GraGL.glEnable(glk::ALPHA_TEST);
      GraGL.glAlphaFunc(glk::GREATER, 0.1f);
      GraGL.glEnable(glk::BLEND);
      GraGL.glBlendFunc(glk::SRC_ALPHA, glk::ONE_MINUS_SRC_ALPHA);
      break;
    case 3:
      GraGL.glDisable(glk::ALPHA_TEST);
      GraGL.glDisable(glk::BLEND);
      break;
    default:
      break;  // an unknown mode changes nothing in GL
  }
}

// Runs during static initialisation: it builds ByteToFloat, stubs every listed entry and empties
// the texture table before other code can call in, and registers Gra_Done in sys_hooks::GraDone.
struct GraGlStart {
  GraGlStart() {
    for (int i = 0; i < 256; ++i) ByteToFloat[i] = static_cast<float>(i / 255.0);
    Gra_ResetProcs();
    InitTextureTable();
    g_library = nullptr;
    sys_hooks::GraDone = Gra_Done;
  }
} g_start;

}  // namespace

uint32_t Gra_Counter(GraCounter c) { return InfoScreenData.RendererCounters[c]; }

// Counts go to InfoScreenData.RendererCounters through AddToCounter; Gra_Counter reads them back.
void Gra_Count(GraCounter c, uint32_t amount) {
  AddToCounter(InfoScreenData, InfoScreenData.RendererCounters[c], amount);
}

void Gra_ResetProcs() {
// Each X-macro list expands to one SetStub per name, covering the four lists.
#define GRA_STUB(n) SetStub(GraGL.n);
  GRA_GL_BASE_PROCS(GRA_STUB)
  GRA_GL_ARRAY_PROCS(GRA_STUB)
  GRA_GL_MULTITEXTURE_PROCS(GRA_STUB)
  GRA_GL_CVA_PROCS(GRA_STUB)
#undef GRA_STUB
}

bool Gra_LibraryLoaded() { return g_library != nullptr; }

void Gra_LoadProcs(const std::string& libraryName) {
  // A loaded library is dropped first; the entries are stubbed before FreeLibrary so that none
  // points into unloaded code.
  if (g_library) {
    Gra_ResetProcs();
    platform::FreeLibrary(g_library);
    g_library = nullptr;
  }
  SYS_DebugOut("Loading OpenGL-library...");
  g_library = platform::LoadLibrary(libraryName);
  if (!g_library) SYS_BREAKPROGRAM("ERROR: GRA_GL: LoadProcs: Handle from LoadLibrary of Opengl32.dll is 0");
  SYS_DebugOut("Querying basecommands...");
// #n turns the macro argument into the entry name that is looked up.
#define GRA_FETCH(n) FetchBase(GraGL.n, #n, libraryName);
  GRA_GL_BASE_PROCS(GRA_FETCH)
#undef GRA_FETCH
}

bool Gra_LoadArrayProcs() {
  bool all = true;
#define GRA_FETCH(n) \
  all = FetchOptional(GraGL.n, g_library ? platform::GetProcAddress(g_library, #n) : nullptr) && all;
  GRA_GL_ARRAY_PROCS(GRA_FETCH)
#undef GRA_FETCH
  GraphicsCaps.VertexArrays = all ? 1 : 0;
  return all;
}

void Gra_QueryExtensions() {
  SYS_DebugOut("Querying vertexarrax-extensions...");
  bool all = Gra_LoadArrayProcs();
  SYS_DebugOut(all ? "...available." : "...failed.");
  if (all) {
    // Enabled once for the life of the context; the pointers are set before each draw.
    GraGL.glEnableClientState(glk::VERTEX_ARRAY);
    GraGL.glEnableClientState(glk::COLOR_ARRAY);
    GraGL.glEnableClientState(glk::TEXTURE_COORD_ARRAY);
  }

  // The context's lookup answers for any name, so an extension needs its name in the string too.
  SYS_DebugOut("Querying multitexturing-extensions...");
  all = ExtensionNamed("GL_ARB_multitexture");
// Here all is tested before the lookup: if the extension is not in the string, or an earlier entry
// failed, the remaining entries get stubs and the flag ends at 0.
#define GRA_FETCH(n) all = FetchOptional(GraGL.n, all ? platform::GlProcAddress(MainWindowHandle, #n) : nullptr) && all;
  GRA_GL_MULTITEXTURE_PROCS(GRA_FETCH)
  GraphicsCaps.ArbMultitexture = all ? 1 : 0;
  SYS_DebugOut(all ? "...available." : "...failed.");

  SYS_DebugOut("Querying compiled vertexarrays-extensions...");
  all = ExtensionNamed("GL_EXT_compiled_vertex_array");
  // Reuses the same macro, with all now taken from the compiled-vertex-array name.
  GRA_GL_CVA_PROCS(GRA_FETCH)
#undef GRA_FETCH
  GraphicsCaps.ExtCompiledVertexArray = all ? 1 : 0;
  SYS_DebugOut(all ? "...available." : "...failed.");

  // Vertex memory of the driver is never used.
  SYS_DebugOut("Querying Transform & Lighting-extensions...");
  GraphicsCaps.NvVertexArrayRange = 0;
  SYS_DebugOut("...failed.");
}

void Gra_Init(int32_t width, int32_t height, int32_t colourBits, int32_t /*flag*/, bool stencil) {
  // The base entries must be loaded before the GL calls below use them.
  Gra_LoadProcs(kGLLibraryName);
  SYS_DebugOut("Initializing graphics with " + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(colourBits) + " bit");
  GraphicsCaps.StencilWanted = stencil ? 1 : 0;

  // The panel makes the window, the context with its pixel format, and makes it current.
  std::string failedStep;
  // On failure, failedStep names the step that failed, and it goes into the fatal message.
  if (!platform::GlCreateContext(MainWindowHandle, colourBits, stencil, failedStep))
    SYS_BREAKPROGRAM("ERROR: GRA_GL: Init: cannot " + failedStep);
  g_contextMade = true;
  uint8_t doubleBuffered = 0;
  // A context without double buffering, without a depth buffer or, when stencil is wanted, with
  // fewer than 8 stencil bits stops the program.
  GraGL.glGetBooleanv(glk::DOUBLEBUFFER, &doubleBuffered);
  if (!doubleBuffered) SYS_BREAKPROGRAM("ERROR: GRA_GL: Init: cannot get a double-buffered pixel format");
  int32_t bits = 0;
  GraGL.glGetIntegerv(glk::DEPTH_BITS, &bits);
  if (bits <= 0) SYS_BREAKPROGRAM("ERROR: GRA_GL: Init: cannot get a depth buffer");
  if (stencil) {
    bits = 0;
    GraGL.glGetIntegerv(glk::STENCIL_BITS, &bits);
    if (bits < 8) SYS_BREAKPROGRAM("ERROR: GRA_GL: Init: cannot get a stencil buffer of 8 bits");
  }

  GraGL.glDepthFunc(glk::LEQUAL);
  GraGL.glShadeModel(glk::SMOOTH);
  GraGL.glEnable(glk::DEPTH_TEST);
  // An unpack alignment of 1 allows rows of any byte width to be uploaded, such as a 15-byte RGB
  // row 5 pixels wide.
  GraGL.glPixelStorei(glk::UNPACK_ALIGNMENT, 1);
  Gra_Count(kGraCountFrames);

  // A new context starts in GL's own state: the blend mode is applied whatever the cache says.
  BlendModeCache = 0xFF;
  Gra_SetBlendMode(1);
  Gra_SetFog(0.0f, 0.0f);
  GraGL.glTexEnvf(glk::TEXTURE_ENV, glk::TEXTURE_ENV_MODE, static_cast<float>(glk::MODULATE));
  GraGL.glDisable(glk::POLYGON_SMOOTH);
  // Extensions are queried only now, because glGetString and the context's lookup need a current
  // context.
  Gra_QueryExtensions();
  // The saved camera matrix below the working matrix.
  GraGL.glPushMatrix();

  CurrentTexture = 0;
  TexturingOn = 0;
  g_rebind = false;
  TextureNameCounter = 2;
  BlendModeCache = 1;
  GameOptions[7] = GraphicsCaps.NvVertexArrayRange;

  // Buffers left from an earlier Init are freed before new zeroed ones are allocated.
  ReleaseBuffers();
  g_vertexBuffer = std::calloc(1, kVertexBufferBytes);
  g_scratchBuffer = std::calloc(1, kScratchBufferBytes);
}

void Gra_Done() {
  // Without a library there is nothing to release, so a second call returns here.
  if (!g_library) return;
  ReleaseBuffers();
  // Textures are deleted only if the context can be made current again; otherwise they go with the
  // destroyed context.
  if (g_contextMade && platform::GlMakeCurrent(MainWindowHandle)) {
    // Walks slots 1 to TextureCount, capped at the table size.
    for (int slot = 1; slot <= TextureCount && slot <= kTextureSlots; ++slot) {
      if (Deletable(TextureTable[slot]) && TextureTable[slot].GLName != 0)
        GraGL.glDeleteTextures(1, &TextureTable[slot].GLName);
    }
  }
  if (g_contextMade) platform::GlDestroyContext(MainWindowHandle);
  g_contextMade = false;
  // Stubbed before the library is freed, as in Gra_LoadProcs.
  Gra_ResetProcs();
  platform::FreeLibrary(g_library);
  g_library = nullptr;
  // The textures went with the context.
  InitTextureTable();
  CurrentTexture = 0;
  TexturingOn = 0;
}

// ---- Frame and render state ----

void Gra_ClearScreen() {
  GraGL.glClearColor(Weather.SkyColour[0], Weather.SkyColour[1], Weather.SkyColour[2], Weather.SkyColour[3]);
  // The stencil clear happens only when a stencil buffer was asked for in Gra_Init.
  if (GraphicsCaps.StencilWanted) {
    GraGL.glClearStencil(4);
    GraGL.glClear(glk::COLOR_BUFFER_BIT | glk::DEPTH_BUFFER_BIT | glk::STENCIL_BUFFER_BIT);
  } else {
    GraGL.glClear(glk::COLOR_BUFFER_BIT | glk::DEPTH_BUFFER_BIT);
  }
  Gra_Count(kGraCountFrames);
}

void Gra_SwapBuffers() {
  platform::GlSwapBuffers(MainWindowHandle);
  Gra_Count(kGraCountSwaps);
}

void Gra_ResetFrameState() {
  std::memset(g_frameTables, 0, sizeof(g_frameTables));
  g_frameTableEntries = 0;
}

void Gra_SetLight(bool lighting) {
  LightDirection = Weather.LightDirection;
  // Computed in extended precision, each result stored as a float.
  if (lighting) {
    // With Intensity 0 and LightFactor 1, LightScale is 1.1 and AmbientLight is 0.9999 - 1/1.1,
    // about 0.0908, unless AmbientCeiling is lower.
    LightScale = static_cast<float>((Weather.Intensity * 2.0L + 1.1L) * Weather.LightFactor);
    AmbientLight = static_cast<float>(0.9999L - 1.0L / LightScale);
    if (Weather.AmbientCeiling < AmbientLight) AmbientLight = Weather.AmbientCeiling;
  } else {
    // Without lighting the scale is fixed at 3, which gives an AmbientLight of about 0.6666.
    LightScale = 3.0f;
    AmbientLight = static_cast<float>(0.9999L - 1.0L / 3.0L);
  }
}

void Gra_EnableDepth() {
  GraGL.glEnable(glk::DEPTH_TEST);
  Gra_Count(kGraCountDepthEnables);
}

void Gra_Color4ub(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  GraGL.glColor4f(ByteToFloat[red], ByteToFloat[green], ByteToFloat[blue], ByteToFloat[alpha]);
  Gra_Count(kGraCountColours);
}

void Gra_SetBlendMode(uint8_t mode) {
  Gra_Count(kGraCountBlendRequests);
  // Repeated requests are counted but change no GL state; only a change of mode reaches
  // ApplyBlendMode.
  if (mode == BlendModeCache) return;
  Gra_Count(kGraCountBlendChanges);
  ApplyBlendMode(mode);
  BlendModeCache = mode;
}

void Gra_SetFog(float start, float end) {
  Gra_Count(kGraCountFogSettings);
  // A sum of 0, as from Gra_SetFog(0, 0) in Gra_Init, turns fog off; otherwise fog is linear in
  // the sky colour from start to end.
  if (start + end == 0.0f) {
    GraGL.glDisable(glk::FOG);
    return;
  }
  GraGL.glFogi(glk::FOG_MODE, static_cast<int32_t>(glk::LINEAR));
  GraGL.glFogfv(glk::FOG_COLOR, Weather.SkyColour);
  GraGL.glFogf(glk::FOG_DENSITY, 0.8f);
  GraGL.glFogf(glk::FOG_START, start);
  GraGL.glFogf(glk::FOG_END, end);
  GraGL.glEnable(glk::FOG);
}

void Gra_SetPerspective(float /*fov*/, float zNear, float zFar) {
  Gra_Count(kGraCountPerspectives);
  // The viewport comes from ViewportSize and the frustum bounds from ViewFrustum; the model-view
  // matrix is left as identity.
  GraGL.glViewport(0, 0, ViewportSize[0], ViewportSize[1]);
  GraGL.glMatrixMode(glk::PROJECTION);
  GraGL.glLoadIdentity();
  GraGL.glFrustum(ViewFrustum[0], ViewFrustum[1], ViewFrustum[2], ViewFrustum[3], zNear, zFar);
  GraGL.glMatrixMode(glk::MODELVIEW);
  GraGL.glLoadIdentity();
}

void Gra_SetCamera(const TPlacement& camera) {
  Gra_Count(kGraCountCameras);
  // The stack keeps the camera matrix one below the working matrix, pushed in Gra_Init. This pops
  // the working matrix, replaces the camera matrix with the new camera and pushes a working copy.
  GraGL.glPopMatrix();
  GraGL.glLoadIdentity();
  // Nick turns about -x and Gier about -y before the translation by minus the position, the
  // inverse of placing an object.
  GraGL.glRotatef(camera.Nick, -1.0f, 0.0f, 0.0f);
  GraGL.glRotatef(camera.Gier, 0.0f, -1.0f, 0.0f);
  GraGL.glTranslatef(-camera.X, -camera.Y, -camera.Z);
  GraGL.glPushMatrix();
}

void Gra_SetTransform(const TPlacement& placement) {
  Gra_Count(kGraCountTransforms);
  // Pop then push restarts the working matrix from the saved camera, so transforms never
  // accumulate between objects.
  GraGL.glPopMatrix();
  GraGL.glPushMatrix();
  GraGL.glTranslatef(placement.X, placement.Y, placement.Z);
  // The order is translate, then Gier about y, Nick about x and Roll about z.
  GraGL.glRotatef(placement.Gier, 0.0f, 1.0f, 0.0f);
  GraGL.glRotatef(placement.Nick, 1.0f, 0.0f, 0.0f);
  GraGL.glRotatef(placement.Roll, 0.0f, 0.0f, 1.0f);
}

void Gra_SetBillboard(const TVector& position) {
  Gra_Count(kGraCountBillboards);
  GraGL.glPopMatrix();
  GraGL.glPushMatrix();
  GraGL.glTranslatef(position.x, position.y, position.z);
  // Turning by the local camera's Gier about +y cancels the -y turn made in Gra_SetCamera, so the
  // billboard faces the viewer horizontally.
  GraGL.glRotatef(LocalCamera().Gier, 0.0f, 1.0f, 0.0f);
}

void Gra_PushMatrix() {
  Gra_Count(kGraCountPushes);
  // Pushes and pops must pair; otherwise Gra_SetCamera and Gra_SetTransform pop the wrong matrix.
  GraGL.glPushMatrix();
}

void Gra_PopMatrix() {
  Gra_Count(kGraCountPops);
  GraGL.glPopMatrix();
}

void Gra_Begin(int32_t primitive) {
  uint32_t mode = static_cast<uint32_t>(primitive);
  // Primitive values 6 and 7 are both drawn as a triangle fan; any other value goes to glBegin as
  // given.
  if (primitive == 7 || primitive == 6) mode = glk::TRIANGLE_FAN;
  GraGL.glBegin(mode);
}

void Gra_End() { GraGL.glEnd(); }

void Gra_DrawVertexArray(const TInterleavedVertex* vertices, int32_t count) {
  // Zero vertices or a null array draw nothing.
  if (count == 0 || !vertices) return;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices);
  // Position starts at byte 0, colour at byte 12 and texture coordinates at byte 16, all with the
  // vertex size as stride; the client states were enabled in Gra_QueryExtensions.
  GraGL.glVertexPointer(3, glk::FLOAT, sizeof(TInterleavedVertex), base);
  GraGL.glTexCoordPointer(2, glk::FLOAT, sizeof(TInterleavedVertex), base + 16);
  GraGL.glColorPointer(4, glk::UNSIGNED_BYTE, sizeof(TInterleavedVertex), base + 12);
  GraGL.glDrawArrays(glk::TRIANGLES, 0, count);
}

// ---- Textures ----

void InitTextureTable() {
  // Zeroes every slot, then sets slot 0 to 2 by 2; SetFontScale falls back to slot 0 for a slot
  // beyond the table.
  std::memset(TextureTable, 0, sizeof(TextureTable));
  for (std::string& name : TextureLongNames) name.clear();
  std::memset(TextureFrames, 0, sizeof(TextureFrames));
  TTextureEntry& none = TextureTable[0];
  none.Width = 2;
  none.Height = 2;
  none.State = 0;
  none.FirstFrame = 0;
  none.Smooth = 1;
  TextureCount = 0;
  TextureFrameCount = 0;
}

// Converts count BGR pixels for one texture state into byte pixels and, for states 0 and 1, into
// packed 16-bit words.
void ConvertTexturePixels(uint8_t state, const uint8_t* bgr, size_t count, uint8_t* pixels, uint16_t* words) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bgr[i * 3], g = bgr[i * 3 + 1], r = bgr[i * 3 + 2];
    switch (state) {
      case 0:
        pixels[i * 3] = r;
        pixels[i * 3 + 1] = g;
        pixels[i * 3 + 2] = b;
        // In the 5-6-5 word, green's top five bits are shifted left once to fill the six-bit
        // field, so a green of 255 gives 62, not 63.
        words[i] = static_cast<uint16_t>((r >> 3) << 11 | ((g >> 3) << 1) << 5 | (b >> 3));
        break;
      case 1: {
        // Pure magenta (255, 0, 255) is the colour key: it becomes grey 100 with alpha 0 and bit
        // 15 clear, while every other pixel gets alpha 255 and bit 15 set.
        const bool key = r == 255 && g == 0 && b == 255;
        const uint8_t rr = key ? 100 : r, gg = key ? 100 : g, bb = key ? 100 : b;
        const uint8_t a = key ? 0 : 255;
        pixels[i * 4] = rr;
        pixels[i * 4 + 1] = gg;
        pixels[i * 4 + 2] = bb;
        pixels[i * 4 + 3] = a;
        words[i] = static_cast<uint16_t>((a ? 1 : 0) << 15 | (rr >> 3) << 10 | (gg >> 3) << 5 | (bb >> 3));
        break;
      }
      case 2: {
        // Alpha from red; a pixel without red but with green or blue keeps a trace of alpha.
        uint8_t a = r;
        // For example, red 0 with green 10 gives alpha 5 instead of 0.
        if (r == 0 && (g != 0 || b != 0)) a = 5;
        pixels[i * 4] = 0;
        pixels[i * 4 + 1] = 0;
        pixels[i * 4 + 2] = 0;
        pixels[i * 4 + 3] = a;
        break;
      }
      default: {  // 3: four 6-bit channels packed into the 24 bits
        // Red is the low byte: a red of 1 gives n = 1 and a first channel of 4, and each 6-bit
        // field times 4 spans 0 to 252.
        const uint32_t n = r + 256u * g + 65536u * b;
        pixels[i * 4] = static_cast<uint8_t>((n & 63) * 4);
        pixels[i * 4 + 1] = static_cast<uint8_t>(((n >> 6) & 63) * 4);
        pixels[i * 4 + 2] = static_cast<uint8_t>(((n >> 12) & 63) * 4);
        pixels[i * 4 + 3] = static_cast<uint8_t>(((n >> 18) & 63) * 4);
        break;
      }
    }
  }
}

bool Gra_LoadTexture(uint16_t slot, const std::string& directory, const std::string& fileName, uint8_t state,
                     bool smooth, uint8_t shrink) {
  const std::string path = directory + fileName;
  // The bitmap is looked for, measured and opened several times by the same name: the folders
  // are asked once.
  const platform::LookupScope lookups;
  if (!xFileExists(path)) {
    SYS_Warning(xNotFoundText({path}, "File " + fileName + " not found"));
    return false;
  }
  if (slot > kTextureSlots) SYS_BREAKPROGRAM("ERROR: GRA_GL: LoadTexture: texture slot " + std::to_string(slot) +
                                             " is out of range for " + path);
  if (state > 3) {
    SYS_Warning("WARNING: GRA_GL: LoadTexture: invalid texture state " + std::to_string(state) + " for " + path +
                ", loaded as state 0");
    state = 0;
  }
  // Opened once for the headers and the pixels.
  TBMP bmp;
  TBMPFile file;
  // The headers are read once, and the same file object is passed to ReadPixels below.
  bmp.GetInfoOfFile(path, file);
  // The plain upload stops the program on a side under 4 (no shrink makes it loadable). A bitmap is
  // the author's content and must not end the program: nothing is loaded, and the caller draws
  // something else.
  if (bmp.SideUnderFour()) return false;
  // These are the sizes after shrinking; the load buffer is sized from the full bitmap, while
  // pixels and words use the shrunk size.
  const int32_t width = bmp.ShrunkWidth(shrink);
  const int32_t height = bmp.ShrunkHeight(shrink);

  std::vector<uint8_t> load(static_cast<size_t>(bmp.Width) * static_cast<size_t>(bmp.Height) * 3);
  // Each buffer is registered in the info screen's memory list and removed again below.
  AddMemoryBlock(InfoScreenData, load.data(), static_cast<int32_t>(load.size()), "Gra_LoadTexture - LoadBuffer");
  bmp.ReadPixels(file, path, load.data(), load.size());
  // Halve works in place on load; its last argument is true only for colour-keyed state 1.
  bmp.Halve(load.data(), load.size(), shrink, state == 1);

  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> pixels(count * (state == 0 ? 3 : 4));
  AddMemoryBlock(InfoScreenData, pixels.data(), static_cast<int32_t>(pixels.size()), "Gra_LoadTexture - PixelBuffer");
  std::vector<uint16_t> words;
  if (state <= 1) {
    words.resize(count);
    AddMemoryBlock(InfoScreenData, words.data(), static_cast<int32_t>(words.size() * 2), "GraGl Wordbuffer");
  }
  ConvertTexturePixels(state, load.data(), count, pixels.data(), words.empty() ? nullptr : words.data());

  TTextureEntry& e = TextureTable[slot];
  e.Colour[0] = e.Colour[1] = e.Colour[2] = 0;
  e.Smooth = smooth ? 1 : 0;
  e.Width = width;
  e.Height = height;
  e.State = state;
  RemoveMemoryBlock(InfoScreenData, load.data());
  // Assigning an empty vector releases the load buffer's memory before the upload.
  load = std::vector<uint8_t>();

  // Errors left by earlier calls are not this upload's.
  DrainGlErrors();
  // The GL name is taken from the counter rather than from glGenTextures.
  e.GLName = ++TextureNameCounter;
  GraGL.glBindTexture(glk::TEXTURE_2D, e.GLName);
  // The binding changed without CurrentTexture changing, so the next Gra_SetTexture binds again
  // even for the same slot.
  g_rebind = true;
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_WRAP_S, static_cast<float>(glk::REPEAT));
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_WRAP_T, static_cast<float>(glk::REPEAT));
  const float filter = static_cast<float>(smooth ? glk::LINEAR : glk::NEAREST);
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_MIN_FILTER, filter);
  GraGL.glTexParameterf(glk::TEXTURE_2D, glk::TEXTURE_MAG_FILTER, filter);
  switch (state) {
    case 0:
      // The packed words are tried first; if GL reports an error, the byte pixels are uploaded in
      // a plain format instead.
      GraGL.glTexImage2D(glk::TEXTURE_2D, 0, 3, width, height, 0, glk::RGB, glk::UNSIGNED_SHORT_5_6_5, words.data());
      if (GraGL.glGetError() != glk::NO_ERROR) {
        DrainGlErrors();
        GraGL.glTexImage2D(glk::TEXTURE_2D, 0, 3, width, height, 0, glk::RGB, glk::UNSIGNED_BYTE, pixels.data());
      }
      break;
    case 1:
      GraGL.glTexImage2D(glk::TEXTURE_2D, 0, 4, width, height, 0, glk::BGRA, glk::UNSIGNED_SHORT_1_5_5_5_REV,
                         words.data());
      if (GraGL.glGetError() != glk::NO_ERROR) {
        DrainGlErrors();
        GraGL.glTexImage2D(glk::TEXTURE_2D, 0, 4, width, height, 0, glk::RGBA, glk::UNSIGNED_BYTE, pixels.data());
      }
      break;
    default:
      GraGL.glTexImage2D(glk::TEXTURE_2D, 0, 4, width, height, 0, glk::RGBA, glk::UNSIGNED_BYTE, pixels.data());
      break;
  }
  // An error from the final upload stops the program, after the buffers have been unregistered.
  const bool failed = GraGL.glGetError() != glk::NO_ERROR;
  RemoveMemoryBlock(InfoScreenData, pixels.data());
  if (!words.empty()) RemoveMemoryBlock(InfoScreenData, words.data());
  if (failed) SYS_BREAKPROGRAM(path + ": Texture binding failed! Check bitmap size.");
  return true;
}

void Gra_SetTexture(uint16_t slot) {
  Gra_Count(kGraCountTextureRequests);
  if (slot == 0 || slot > kTextureSlots) {
    // A slot outside the table draws untextured, like slot 0.
    GraGL.glDisable(glk::TEXTURE_2D);
    TexturingOn = 0;
    CurrentTexture = 0;
    return;
  }
  // A request for the current slot is skipped unless an upload or a release happened since.
  if (slot == CurrentTexture && !g_rebind) return;
  CurrentTexture = slot;
  uint16_t bindSlot = slot;
  const uint16_t first = TextureTable[slot].FirstFrame;
  // An entry with FirstFrame set binds the slot stored for that frame: FirstFrame 5 with
  // TextureFrames[5] = 12 binds slot 12, while CurrentTexture stays the requested slot. Indices
  // outside the frame or slot tables bind the slot itself.
  if (first != 0 && first <= kTextureFrameSlots && TextureFrames[first] <= kTextureSlots)
    bindSlot = TextureFrames[first];
  Gra_Count(kGraCountTextureBinds);
  AddToCounter(InfoScreenData, InfoScreenData.TextureBindCounts[bindSlot], 1);
  GraGL.glEnable(glk::TEXTURE_2D);
  GraGL.glBindTexture(glk::TEXTURE_2D, TextureTable[bindSlot].GLName);
  TexturingOn = 1;
  g_rebind = false;
}

void Gra_FreeTexture(uint16_t slot) {
  // Slots beyond the table are ignored.
  if (slot > kTextureSlots) return;
  TTextureEntry& e = TextureTable[slot];
  if (Deletable(e) && e.GLName != 0) GraGL.glDeleteTextures(1, &e.GLName);
  // The name is cleared only after the deletion, because Deletable reads it.
  e.Name = std::string();
  TextureLongNames[slot].clear();
  g_rebind = true;
}
