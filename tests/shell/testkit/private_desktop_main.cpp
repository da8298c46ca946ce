// The main of a test program whose tests type keys into its own windows:
// its tests run again on a desktop of their own.
#include <gtest/gtest.h>

#include "tests/shell/testkit/private_desktop.h"

int main(int argc, char** argv) {
  const int rerun = RerunOnPrivateDesktop(argc, argv);
  if (rerun >= 0) return rerun;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
