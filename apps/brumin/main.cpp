/*
 * Starts the Qt application, runs the form unit's start, the main form until it ends, then the
 * unit's end.
 */
#include <QApplication>

#include "apps/common/runform.h"
#include "apps/brumin/mainform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Brumin");
  brumin::FormUnitStart();
  const int status = appcommon::RunMainForm<brumin::MainForm>(app);
  brumin::FormUnitEnd();
  return status;
}
