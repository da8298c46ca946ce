// What is kept of the files met: a file is known by its name, size and time
// written, the last 32 of them.
#include "directx/tyvcap/avi/file_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tyvcap::FileIdentity;

bool SameName(const std::wstring& a, const std::wstring& b) { return a == b; }

FileIdentity File(int n, uint64_t size = 100, uint64_t written = 7) {
  return FileIdentity{L"video" + std::to_wstring(n) + L".avi", size, written};
}

TEST(FileMemory, AFileChangedSinceIsAnother) {
  tyvcap::FileMemory<int> memory(SameName);
  memory.Keep(File(1), 11);
  int fact = 0;
  EXPECT_TRUE(memory.Recall(File(1), &fact));
  EXPECT_EQ(11, fact);
  EXPECT_FALSE(memory.Recall(File(1, 101), &fact)) << "another size";
  EXPECT_FALSE(memory.Recall(File(1, 100, 8), &fact)) << "written again";
  EXPECT_FALSE(memory.Recall(File(2), &fact)) << "another name";
  // What is learnt anew of the same file takes the place of what was.
  memory.Keep(File(1), 12);
  EXPECT_TRUE(memory.Recall(File(1), &fact));
  EXPECT_EQ(12, fact);
}

TEST(FileMemory, TheLast32FilesAreKept) {
  tyvcap::FileMemory<int> memory(SameName);
  for (int n = 0; n < 32; ++n) memory.Keep(File(n), n);
  // Learnt anew, the first is the latest met; the second is forgotten first.
  memory.Keep(File(0), 0);
  memory.Keep(File(32), 32);
  int fact = 0;
  EXPECT_TRUE(memory.Recall(File(0), &fact));
  EXPECT_FALSE(memory.Recall(File(1), &fact));
  for (int n = 2; n <= 32; ++n) EXPECT_TRUE(memory.Recall(File(n), &fact)) << n;
}

TEST(FileMemory, KeptIfNewOnlyOnce) {
  tyvcap::FileMemory<int> memory(SameName);
  EXPECT_TRUE(memory.KeepIfNew(File(1), 1));
  EXPECT_FALSE(memory.KeepIfNew(File(1), 2));
  int fact = 0;
  EXPECT_TRUE(memory.Recall(File(1), &fact));
  EXPECT_EQ(1, fact);
  EXPECT_TRUE(memory.KeepIfNew(File(1, 200), 3)) << "the file changed";
}

}  // namespace
