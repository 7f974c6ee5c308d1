// Tarnwick: prepares the data for assembling printed-circuit boards.
#include "MainScrn.h"
#include "TarnwickVersion.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tarnwick %s\n", TARNWICK_VERSION);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
  TMainForm mainForm;
  MainForm = &mainForm;
  mainForm.show();
  const int rc = app.exec();
  MainForm = nullptr;
  return rc;
}
