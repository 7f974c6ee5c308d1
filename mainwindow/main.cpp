// Tarnwick: prepares the data for assembling printed-circuit boards.
#include "StartUp.h"
#include "TarnwickVersion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tarnwick %s\n", TARNWICK_VERSION);
      return 0;
    }
  }
  return StartApplication(argc, argv);
}
