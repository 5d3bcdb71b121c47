/*
 * Runs the form unit's start before the main form exists and its end only after RunMainForm
 * returns.
 */
#include <QApplication>

#include "apps/common/runform.h"
#include "apps/vadrel/mainform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vadrel");
  vadrel::FormUnitStart();
  const int status = appcommon::RunMainForm<vadrel::MainForm>(app);
  vadrel::FormUnitEnd();
  return status;
}
