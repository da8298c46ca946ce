// Files as this platform knows them, for the capture library and the
// program alike (avi/file_memory.h): a file's name, size and time written,
// its name compared as the file system compares names, ignoring case.
#pragma once

#include <windows.h>

#include <string>

#include "directx/tyvcap/avi/file_memory.h"

namespace tyvcap {

// The file `name` as it stands now; false when it cannot be asked.
inline bool IdentifyFile(const wchar_t* name, FileIdentity* file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(name, GetFileExInfoStandard, &data)) return false;
  file->name = name;
  file->size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  file->written = uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

inline bool SameFileName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The files met by this process, with what was learnt of each.
template <class Fact>
class KnownFiles : public FileMemory<Fact> {
 public:
  KnownFiles() : FileMemory<Fact>(SameFileName) {}
};

}  // namespace tyvcap
