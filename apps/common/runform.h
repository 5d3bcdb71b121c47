// How both editors run their main form: centred on the screen, created, then the event loop until
// the window closes. A start-up that stopped ends there, without running the loop.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <string>

#include "platform/platform.h"

namespace appcommon {

// A start-up step that failed: its message in a box, then the window shown, frameless, until it is
// closed. Left usable, its pages and buttons would reach the controls and data of the steps that
// never ran, so everything in it is disabled: closing it is all that is left.
inline void ShowStoppedForm(QWidget& form, const std::string& caption, const platform::ShownText& message) {
  platform::MessageBox(caption, message);
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setEnabled(false);
  form.show();
}

template <class TForm>
int RunMainForm(QApplication& app) {
  TForm form;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    form.move(r.center() - QPoint(form.width() / 2, form.height() / 2));
  }
  form.FormCreate();
  return form.terminated() ? 0 : app.exec();
}

}  // namespace appcommon
