// The GL panel: a native window with its own GL context inside a widget container, so the
// engine makes the context current and swaps the buffers itself.
#pragma once

#include <QOpenGLContext>
#include <QWindow>

#include <functional>
#include <string>

class QWidget;
class QMouseEvent;

namespace platform {

class GlPanel : public QWindow {
 public:
  explicit GlPanel(QWindow* parent = nullptr);
  ~GlPanel() override;

  // The widget that holds this window inside a form.
  QWidget* container(QWidget* parent);

  // Makes the context: colour bits, the depth bits asked for (more than the display offers give
  // its deepest buffer, 0 none), stencil 8 when asked, double- or single-buffered. On failure
  // returns false and names the step that failed.
  bool createContext(int colorBits, bool stencil, std::string& failedStep, int depthBits = 24,
                     bool doubleBuffer = true);
  bool makeCurrent();
  void doneCurrent();
  void swapBuffers();
  void* procAddress(const char* name) const;
  void destroyContext();
  bool hasContext() const { return context_ != nullptr; }
  QOpenGLContext* context() const { return context_; }

  // Mouse input over the panel (the container passes no events on), while the container is enabled.
  std::function<void(QMouseEvent*)> onMousePress, onMouseMove, onMouseRelease;
  bool takesInput() const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QOpenGLContext* context_ = nullptr;
  QWidget* container_ = nullptr;
};

}  // namespace platform
