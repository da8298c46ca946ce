// Files the program writes whole: written under a temporary name beside the
// real one, flushed and closed with every call checked, then moved over the
// old file in one step. On any failure the old file stays as it was and the
// temporary file is gone. The interface is platform-free; the one step is
// the platform's own replacing move.
#pragma once

#include <cstddef>
#include <cstdio>

// The longest full name the platform's file calls take: the ANSI calls of
// Windows stop at MAX_PATH with the NUL. A longer name is refused, never cut.
#ifdef _WIN32
constexpr size_t kLongestFileName = 259;
#else
constexpr size_t kLongestFileName = 4095;
#endif
// The temporary name beside a file being written, and the keeping name of
// the old file while a set is put in place, add this many characters.
constexpr size_t kReplaceSuffixLength = 5;
// The longest name a CommittedFile can write.
constexpr size_t kLongestCommittedName = kLongestFileName - kReplaceSuffixLength;

// A file being written. Open creates "<name>.part" (binary, or as text with
// the platform's line ends). Write checks every write, Commit flushes,
// closes and moves the file over name; Abandon (or the destructor without
// Commit) closes and removes it. Open refuses a name longer than
// kLongestCommittedName (its buffer holds no more). A library that writes files itself leaves
// results unchecked: it writes into memory, and the bytes come through here.
class CommittedFile {
 public:
  CommittedFile() = default;
  ~CommittedFile() { Abandon(); }
  CommittedFile(const CommittedFile&) = delete;
  CommittedFile& operator=(const CommittedFile&) = delete;

  bool Open(const char* name, bool text = false);
  bool Write(const void* data, size_t bytes);
  // For writers that take a stream (formatted text, libpng); a failed call
  // on it shows in the stream's error flag, which Commit checks.
  FILE* stream() const { return file_; }
  const char* name() const { return name_; }
  // Flushes and closes: the temporary file is complete, not yet in place.
  bool Finish();
  // True when the new file stands under its name.
  bool Commit();
  void Abandon();

 private:
  // Claims the temporary name, removing what a crash left under it.
  bool Reserve(const char* name);
  friend bool CommitTogether(CommittedFile* const* files, size_t count);
  FILE* file_ = nullptr;
  bool ok_ = false;
  bool pending_ = false;   // the temporary file may exist
  char name_[kLongestCommittedName + 1] = "";
  char temp_[kLongestFileName + 1] = "";
};

// Puts several finished files in place as one: all of them, or none (the
// old files stay, the temporary files go). For pictures saved as a set.
bool CommitTogether(CommittedFile* const* files, size_t count);

// Moves temp over name in one step, replacing a file there; false when it
// could not, and then name is untouched.
bool ReplaceFileWith(const char* temp, const char* name);

// Writes bytes as the whole new content of name, the old file replaced only
// once they are all on disk.
bool WriteWholeFile(const char* name, const void* data, size_t bytes);

