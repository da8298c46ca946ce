// The test program's heap, counted: every block made by new and freed by
// delete, so a test can see the most its code held at once.
#pragma once

#include <cstddef>

namespace counting_heap {

// Bytes held now.
size_t LiveBytes();
// The most held since the last StartPeak.
size_t PeakBytes();
// Starts a new peak from what is held now.
void StartPeak();

}  // namespace counting_heap
