// The names of the stacking work files in the program directory, for code
// that only needs to find them (the menu, the re-stacking dialog) without
// their records.
#pragma once

constexpr char kRecordFileName[] = "recenter.tmp";
constexpr char kBatchFileName[] = "batch.tmp";
