/*
 * Builds small uncompressed AVI files byte by byte for the decoder tests, patches their stream
 * format in place, and runs copies of this test program in child processes. WriteStoredAvi lays
 * out one RIFF with a header list, a movi list of 00db chunks and an idx1 whose offsets count from
 * the movi type tag; both WriteAvi overloads feed it, one with cut frames and a bit depth, the
 * other with a storage choice. StartThisTestIn copies the program and its libraries into a folder,
 * and RunThisTestIn waits on that copy with a time limit. DecodeAll opens the library's AVI
 * decoder, reads every frame and closes it, in that order.
 */
#include "avi_fixture.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "directx/tyvcap/tyvcap.h"

namespace avifixture {
namespace {

// Appends little-endian numbers and four-character tags to one growing buffer; a chunk's size is
// patched only when it closes.
struct Writer {
  std::vector<BYTE> bytes;
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  void U16(WORD v) {
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  }
  void Tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
  // Starts a chunk (or a list) and returns where its size goes.
  size_t Open(const char* tag) {
    Tag(tag);
    U32(0);
    return bytes.size() - 4;
  }
  // The size counts everything after the size field, and the pad byte for an odd size is left out
  // of it, as RIFF requires. Example: Open with 12 bytes written puts the size at 16 and leaves 20
  // bytes; 5 bytes of data end at 25, so the size is 25 - 16 - 4 = 5 and one zero follows.
  void Close(size_t sizeAt) {
    const DWORD size = static_cast<DWORD>(bytes.size() - sizeAt - 4);
    memcpy(&bytes[sizeAt], &size, 4);
    if (size & 1) bytes.push_back(0);
  }
};

bool WriteStoredAvi(const std::wstring& path, int width, int height, int frames, const PixelFn& pixel,
                    const std::map<int, DWORD>& cut, int bits, const AviStorage& storage) {
  const int bytesPerPixel = bits / 8;
  // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits is 15 bytes, rounded up to 16.
  const DWORD stride = static_cast<DWORD>((width * bytesPerPixel + 3) & ~3);
  const DWORD frameBytes = stride * static_cast<DWORD>(height);
  Writer w;
  const size_t riff = w.Open("RIFF");
  w.Tag("AVI ");
  const size_t hdrl = w.Open("LIST");
  w.Tag("hdrl");
  const size_t avih = w.Open("avih");
  // With the default rate 25 and scale 1 this is 1000000 / 25 = 40000.
  w.U32(static_cast<DWORD>(1000000ull * storage.scale / storage.rate));   // microseconds per frame
  w.U32(frameBytes * storage.rate / storage.scale);                      // max bytes per second
  w.U32(0);                        // padding granularity
  w.U32(0x10);                     // has an index
  w.U32(static_cast<DWORD>(frames));
  w.U32(0);                        // initial frames
  w.U32(1);                        // streams
  w.U32(frameBytes);               // suggested buffer
  w.U32(static_cast<DWORD>(width));
  w.U32(static_cast<DWORD>(height));
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(avih);
  const size_t strl = w.Open("LIST");
  w.Tag("strl");
  const size_t strh = w.Open("strh");
  w.Tag("vids");
  w.Tag("DIB ");
  w.U32(0);                        // flags
  w.U16(0);                        // priority
  w.U16(0);                        // language
  w.U32(0);                        // initial frames
  w.U32(storage.scale);
  w.U32(storage.rate);
  w.U32(0);                        // start
  w.U32(static_cast<DWORD>(frames));
  w.U32(frameBytes);
  w.U32(0xFFFFFFFF);               // quality
  w.U32(0);                        // sample size
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<WORD>(width));
  w.U16(static_cast<WORD>(height));
  w.Close(strh);
  const size_t strf = w.Open("strf");
  w.U32(40);
  w.U32(static_cast<DWORD>(width));
  w.U32(static_cast<DWORD>(storage.topDown ? -height : height));
  w.U16(1);
  w.U16(static_cast<WORD>(bits));
  w.U32(0);                        // BI_RGB
  w.U32(frameBytes);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(strf);
  w.Close(strl);
  w.Close(hdrl);

  const size_t movi = w.Open("LIST");
  // Offsets in idx1 count from the movi type tag, so the first frame chunk, right after that tag,
  // gets offset 4.
  const size_t moviStart = w.bytes.size();
  w.Tag("movi");
  std::vector<DWORD> offsets, sizes;
  for (int f = 0; f < frames; ++f) {
    // Each offset points at the chunk's tag, not at its data.
    offsets.push_back(static_cast<DWORD>(w.bytes.size() - moviStart));
    const size_t chunk = w.Open("00db");
    for (int row = 0; row < height; ++row) {
      // The pixel callback always counts y from the bottom, so a top-down file writes its first
      // stored row with y = height - 1.
      const int y = storage.topDown ? height - 1 - row : row;
      for (int x = 0; x < width; ++x) {
        BYTE bgr[3];
        pixel(f, x, y, bgr);
        w.bytes.insert(w.bytes.end(), bgr, bgr + 3);
        // 32-bit pixels get a zero fourth byte after B, G, R.
        if (bytesPerPixel == 4) w.bytes.push_back(0);
      }
      // Fills the rest of the row up to the stride with zeros.
      for (DWORD p = static_cast<DWORD>(width) * bytesPerPixel; p < stride; ++p) w.bytes.push_back(0);
    }
    const auto shortened = cut.find(f);
    // A cut at or above the full picture is ignored; otherwise the data, which starts at chunk +
    // 4, is truncated to that many bytes, so a cut of 0 leaves the chunk empty.
    if (shortened != cut.end() && shortened->second < frameBytes) w.bytes.resize(chunk + 4 + shortened->second);
    // Taken before Close, so the index holds the truncated length without any pad byte.
    sizes.push_back(static_cast<DWORD>(w.bytes.size() - chunk - 4));
    w.Close(chunk);
  }
  w.Close(movi);
  const size_t idx1 = w.Open("idx1");
  for (size_t i = 0; i < offsets.size(); ++i) {
    w.Tag("00db");
    // Every frame is flagged as a key frame.
    w.U32(0x10);                   // key frame
    w.U32(offsets[i]);
    w.U32(sizes[i]);
  }
  w.Close(idx1);
  w.Close(riff);

  // The whole file is built in memory and written at once; a failed open, write or close returns
  // false.
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  const bool ok = fwrite(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

// Default storage: rows from the bottom at 25 frames a second.
bool WriteAvi(const std::wstring& path, int width, int height, int frames, const PixelFn& pixel,
              const std::map<int, DWORD>& cut, int bits) {
  return WriteStoredAvi(path, width, height, frames, pixel, cut, bits, AviStorage{});
}

bool WriteAvi(const std::wstring& path, int width, int height, int frames, const PixelFn& pixel,
              const AviStorage& storage) {
  // This overload always writes 24-bit pixels and cuts no frame.
  return WriteStoredAvi(path, width, height, frames, pixel, {}, 24, storage);
}

bool SetStreamFormat(const std::wstring& path, LONG width, LONG height, DWORD compression) {
  FILE* f = _wfopen(path.c_str(), L"r+b");
  if (!f) return false;
  // Only the first 4096 bytes are searched; the header list of a file WriteAvi wrote lies well
  // within them.
  std::vector<char> bytes(4096);
  bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
  const char tag[] = "strf";
  const auto strf = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
  // The chunk's head, then the header's own size before the width; planes
  // and bit count before the compression.
  const long at = static_cast<long>(strf - bytes.begin()) + 8 + 4;
  // Fails without writing when no strf tag is found; the file is closed either way before the
  // result is returned.
  const bool ok = strf != bytes.end() && fseek(f, at, SEEK_SET) == 0 && fwrite(&width, 4, 1, f) == 1 &&
                  fwrite(&height, 4, 1, f) == 1 && fseek(f, at + 12, SEEK_SET) == 0 &&
                  fwrite(&compression, 4, 1, f) == 1;
  return fclose(f) == 0 && ok;
}

// The name joins the temp path, the process id and a per-process counter, so several folders in
// one process, or in child processes, get different names; the trailing backslash lets operator/
// append a file name.
ScratchFolder::ScratchFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static int serial = 0;
  wchar_t folder[MAX_PATH];
  swprintf(folder, MAX_PATH, L"%lstyvcap-%lu-%d\\", base, GetCurrentProcessId(), ++serial);
  CreateDirectoryW(folder, nullptr);
  path_ = folder;
}

// Deletes only the files directly inside, then the folder itself; RemoveDirectoryW succeeds only
// on an empty folder.
ScratchFolder::~ScratchFolder() {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((path_ + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((path_ + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(path_.c_str());
}

namespace {

HANDLE StartTestProgram(const std::wstring& program, const wchar_t* test) {
  // --gtest_also_run_disabled_tests lets the child run a DISABLED_ test that the normal run skips,
  // and the filter picks just that one.
  std::wstring command = L"\"" + program + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may modify its command line buffer, so it gets the string's own writable
  // characters.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return nullptr;
  // Only the process handle is kept; the caller owns it and must close it.
  CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace

HANDLE StartThisTest(const wchar_t* test) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return nullptr;
  return StartTestProgram(self, test);
}

HANDLE StartThisTestIn(const std::wstring& folder, const wchar_t* test) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return nullptr;
  const std::wstring program(self);
  // Keeps the trailing backslash, so `from` plus a file name is a path beside the program.
  const std::wstring from = program.substr(0, program.find_last_of(L'\\') + 1);
  const std::wstring copy = folder + program.substr(from.size());
  // FALSE lets each copy overwrite one left by an earlier run.
  if (!CopyFileW(program.c_str(), copy.c_str(), FALSE) ||
      !CopyFileW((from + L"tyvcap.dll").c_str(), (folder + L"tyvcap.dll").c_str(), FALSE))
    return nullptr;
  // The graphics library, for the test programs that read pictures too.
  const std::wstring graphics = from + L"rastcodec.dll";
  // The graphics library is copied only when it is present beside the program; its absence is no
  // failure.
  if (GetFileAttributesW(graphics.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !CopyFileW(graphics.c_str(), (folder + L"rastcodec.dll").c_str(), FALSE))
    return nullptr;
  return StartTestProgram(copy, test);
}

bool RunThisTestIn(const std::wstring& folder, const wchar_t* test, DWORD limitMs, DWORD* code) {
  *code = 1;
  const HANDLE process = StartThisTestIn(folder, test);
  if (!process) return false;
  const bool ended = WaitForSingleObject(process, limitMs) == WAIT_OBJECT_0;
  if (ended) GetExitCodeProcess(process, code);
  else TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  return ended;
}

// Converts through the ANSI code page, for file paths that std::ifstream takes as narrow strings.
std::string Narrow(const std::wstring& s) {
  char out[1024];
  WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out, sizeof out, nullptr, nullptr);
  return out;
}

std::wstring ProgramFolder() {
  wchar_t self[MAX_PATH];
  const std::wstring program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

// Counts the lines of runs.txt in the folder; a missing file reads as zero lines.
size_t StandInRuns(const std::wstring& folder) {
  std::ifstream runs(Narrow(folder + L"runs.txt"));
  size_t lines = 0;
  for (std::string line; std::getline(runs, line);) ++lines;
  return lines;
}

// Walks a snapshot of all processes and keeps those whose parent id matches and whose image name
// is tyvtrial.exe, compared without regard to case.
std::vector<DWORD> TrialsOf(DWORD parent) {
  std::vector<DWORD> trials;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snapshot, &e); more; more = Process32NextW(snapshot, &e))
    if (e.th32ParentProcessID == parent && _wcsicmp(e.szExeFile, L"tyvtrial.exe") == 0) trials.push_back(e.th32ProcessID);
  CloseHandle(snapshot);
  return trials;
}

Video DecodeAll(const std::wstring& path) {
  Video v;
  int frames = 0, bits = 0;
  // On a failed open the Video stays empty, with width and height as the decoder left them.
  if (TYVCAP_InitAVIDecoder2(path.c_str(), &frames, &v.width, &v.height, &bits) != S_OK) return v;
  for (int i = 0; i < frames; ++i) {
    // The buffer has 1064 bytes of extra room while the decoder writes into it, then is trimmed to
    // width x height x 3.
    std::vector<BYTE> frame(static_cast<size_t>(v.width) * v.height * 3 + 1064);
    // Reading stops at the first frame the decoder refuses, leaving the frames read so far.
    if (TYVCAP_GetAVIFrame2(frame.data(), i) != S_OK) break;
    frame.resize(static_cast<size_t>(v.width) * v.height * 3);
    v.frames.push_back(std::move(frame));
  }
  TYVCAP_ExitAVIDecoder2();
  return v;
}

}  // namespace avifixture
