// How both editors run their main form: centred on the screen, created, then the event loop until
// the window closes. A start-up that stopped ends there, without running the loop.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>

namespace appcommon {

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
