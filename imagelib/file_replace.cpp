#include "imagelib/file_replace.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

bool IsPlainFile(const char* name) {
#ifdef _WIN32
  const DWORD a = GetFileAttributesA(name);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
#endif
}

// "<name><suffix>", false when it does not fit.
bool Suffixed(char* out, size_t capacity, const char* name, const char* suffix) {
  static_assert(sizeof ".part" - 1 == kReplaceSuffixLength && sizeof ".keep" - 1 == kReplaceSuffixLength);
  const int n = std::snprintf(out, capacity, "%s%s", name, suffix);
  return n >= 0 && size_t(n) < capacity;
}

}  // namespace

bool ReplaceFileWith(const char* temp, const char* name) {
  if (!temp || !name) return false;
#ifdef _WIN32
  // The C library's rename does not move onto an existing file, and removing
  // that file first would lose it when the move then fails.
  return MoveFileExA(temp, name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(temp, name) == 0;
#endif
}

bool CommittedFile::Reserve(const char* name) {
  Abandon();
  // The temporary name must reach the file calls whole, or the file would
  // stay under it, never in place.
  if (!name || !*name || std::strlen(name) >= sizeof name_) return false;
  std::snprintf(name_, sizeof name_, "%s", name);
  if (!Suffixed(temp_, sizeof temp_, name, ".part")) return false;
  // A temporary file left by a crash must not stand in the way.
  std::remove(temp_);
  pending_ = true;
  ok_ = true;
  return true;
}

bool CommittedFile::Open(const char* name, bool text) {
  if (!Reserve(name)) return false;
  file_ = std::fopen(temp_, text ? "w" : "wb");
  if (!file_) Abandon();
  return file_ != nullptr;
}

bool CommittedFile::Write(const void* data, size_t bytes) {
  if (!file_ || !ok_) return false;
  if (bytes && std::fwrite(data, 1, bytes, file_) != bytes) ok_ = false;
  return ok_;
}

bool CommittedFile::Finish() {
  if (!pending_) return false;
  if (file_) {
    // A full disk may show only when the last bytes leave the buffer.
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    ok_ = ok_ && flushed && closed;
  }
  if (!ok_) Abandon();
  return ok_;
}

bool CommittedFile::Commit() {
  if (!Finish()) return false;
  if (!ReplaceFileWith(temp_, name_)) {
    Abandon();
    return false;
  }
  pending_ = false;
  return true;
}

void CommittedFile::Abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (pending_) std::remove(temp_);
  pending_ = false;
  ok_ = false;
}

bool CommitTogether(CommittedFile* const* files, size_t count) {
  bool ok = true;
  for (size_t i = 0; i < count; ++i) ok = files[i]->Finish() && ok;
  if (!ok) {
    for (size_t i = 0; i < count; ++i) files[i]->Abandon();
    return false;
  }
  // The old files step aside under a keeping name first, so that every one
  // of them can be put back when a later file cannot be put in place.
  constexpr size_t kMost = 8;
  char kept[kMost][kLongestFileName + 1];
  bool had[kMost] = {};
  size_t aside = 0;   // files whose old content has stepped aside (or had none)
  size_t moved = 0;   // files whose new content stands in place
  ok = count <= kMost;
  while (ok && aside < count) {
    CommittedFile* f = files[aside];
    ok = Suffixed(kept[aside], sizeof kept[aside], f->name_, ".keep");
    had[aside] = ok && IsPlainFile(f->name_);
    if (had[aside]) ok = ReplaceFileWith(f->name_, kept[aside]);
    if (ok) ++aside;
  }
  while (ok && moved < count) {
    ok = ReplaceFileWith(files[moved]->temp_, files[moved]->name_);
    if (ok) ++moved;
  }
  if (ok) {
    for (size_t i = 0; i < count; ++i) {
      files[i]->pending_ = false;
      if (had[i]) std::remove(kept[i]);
    }
    return true;
  }
  for (size_t i = 0; i < aside; ++i) {
    if (had[i]) {
      ReplaceFileWith(kept[i], files[i]->name_);
    } else if (i < moved) {
      std::remove(files[i]->name_);
    }
  }
  for (size_t i = 0; i < count; ++i) files[i]->Abandon();
  return false;
}

bool WriteWholeFile(const char* name, const void* data, size_t bytes) {
  CommittedFile f;
  return f.Open(name) && f.Write(data, bytes) && f.Commit();
}
