// The rule by which a graphics card could serve streaming computations.
#include <gtest/gtest.h>

#include "directx/tyvcap/gpurule.h"

namespace tyvcap {
namespace {

TEST(StreamingCaps, NeedMoreThanThreeStreamsAndShaderModelThree) {
  const struct {
    int streams, ps, vs;
    bool ok;
  } cases[] = {{16, 0x300, 0x300, true},  {4, 0x300, 0x300, true},   {3, 0x300, 0x300, false},
               {16, 0x200, 0x300, false}, {16, 0x300, 0x2FF, false}, {16, 0x301, 0x400, true},
               {0, 0, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.ok, StreamingCapsSuffice(c.streams, c.ps, c.vs)) << c.streams << " " << c.ps << " " << c.vs;
}

}  // namespace
}  // namespace tyvcap
