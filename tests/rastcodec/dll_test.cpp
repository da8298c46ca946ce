// rastcodec.dll as the program sees it: its export table, files written and
// read through movable global memory blocks, and zero for every bad input.

#include "rastcodec/rastcodec.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "claim_cost.h"
#include "crafted.h"
#include "fixtures.h"

namespace {

using namespace fixtures;
using rastcodec::Bytes;

// The names the export table must hold, no more and no fewer; both sides are sorted before they
// are compared, so the order written here does not matter.
const char* const kExports[] = {
    "ConvertDIBtoGIFEx", "ConvertDIBtoJPGEx", "ConvertDIBtoPCXEx", "ConvertDIBtoTIFEx", "ConvertGIFGetVersion",
    "ConvertGIFtoDIB",   "ConvertIsGIFFile",  "ConvertIsJPGFile",  "ConvertIsPCXFile",  "ConvertIsTIFFile",
    "ConvertJPGGetVersion", "ConvertJPGtoDIB", "ConvertPCXGetVersion", "ConvertPCXtoDIB", "ConvertTIFGetVersion",
    "ConvertTIFtoDIB",   "DIB16To24",         "DIB1To8",           "DIB32To24",         "DIB4To8",
    "DIB8To24",          "GetDIBBitPerPixel", "GetDIBBits",        "ReadDIB",
};

// Copies the bytes into a new movable block and unlocks it before returning, so the library gets a
// handle it has to lock itself. The caller owns the block and frees it with GlobalFree; a failed
// allocation is recorded as a test failure.
HGLOBAL ToBlock(const Bytes& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  EXPECT_NE(nullptr, h);
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(GlobalLock(h)));
  GlobalUnlock(h);
  return h;
}

// Copies out the whole block as GlobalSize reports it, then unlocks, so a block can be compared
// byte for byte while the handle stays valid.
Bytes FromBlock(HGLOBAL h) {
  const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
  Bytes bytes(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return bytes;
}

// A block the library made must be movable: its handle is not its address.
void ExpectMovable(HGLOBAL h) {
  // A fixed block's handle is its address, so a lock that returns an address other than the handle
  // shows the block is movable.
  void* p = GlobalLock(h);
  EXPECT_NE(nullptr, p);
  EXPECT_NE(static_cast<void*>(h), p);
  GlobalUnlock(h);
}

// Walks the loaded module's PE image by hand: the DOS header's e_lfanew leads to the NT headers,
// their export directory entry to the export directory, and that to an array of name RVAs relative
// to the module base.
TEST(RastcodecDll, ExportsExactlyTheCallsByPlainName) {
  HMODULE module = GetModuleHandleA("rastcodec.dll");
  ASSERT_NE(nullptr, module);
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* dir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
  std::vector<std::string> exported;
  for (DWORD i = 0; i < dir->NumberOfNames; ++i) exported.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  std::sort(exported.begin(), exported.end());
  std::vector<std::string> expected(std::begin(kExports), std::end(kExports));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, exported);
  // Equal counts mean every exported function has a name, so none is reachable by ordinal alone.
  EXPECT_EQ(dir->NumberOfNames, dir->NumberOfFunctions);
  // The names must also resolve through the loader itself, not only appear in the table.
  for (const char* name : kExports) EXPECT_NE(nullptr, GetProcAddress(module, name)) << name;
}

// One format's writer, reader and file test as the program calls them. tolerance is the largest
// channel difference allowed after a round trip: 3 for lossy JPEG, 0 for the others.
struct Format {
  const char* extension;
  BOOL (*write)(LPCSTR, HGLOBAL);
  HGLOBAL (*read)(LPCSTR);
  BOOL (*test)(LPCSTR);
  int tolerance;
};

// Fixed settings handed to every writer below; their fields are passed as they stand.
const GifOptions kGif{0, 89, 1, 1, 0};
const JpegOptions kJpeg{0, 100, 0};
const PcxOptions kPcx{32, 5, 8, 1};
const TiffOptions kTiff{0, 8, 5, 1024, 8};

// Lambdas that capture nothing convert to plain function pointers, which lets each writer carry
// its options and still fit the two-argument slot in Format.
const Format kFormats[] = {
    {"gif", [](LPCSTR f, HGLOBAL d) { return ConvertDIBtoGIFEx(f, d, &kGif); }, ConvertGIFtoDIB, ConvertIsGIFFile, 0},
    {"jpg", [](LPCSTR f, HGLOBAL d) { return ConvertDIBtoJPGEx(f, d, &kJpeg); }, ConvertJPGtoDIB, ConvertIsJPGFile, 3},
    {"pcx", [](LPCSTR f, HGLOBAL d) { return ConvertDIBtoPCXEx(f, d, &kPcx); }, ConvertPCXtoDIB, ConvertIsPCXFile, 0},
    {"tif", [](LPCSTR f, HGLOBAL d) { return ConvertDIBtoTIFEx(f, d, &kTiff); }, ConvertTIFtoDIB, ConvertIsTIFFile, 0},
};

// Every format with a palette picture and a colour one: write, check that the source is untouched,
// check that only this format's test accepts the file, then read it back into a movable block
// within tolerance.
TEST(RastcodecDll, FilesThroughMovableBlocks) {
  const Bytes pictures[] = {Dib8(5, 3, IndexPattern), Dib24(3, 4)};
  for (const Format& f : kFormats) {
    for (const Bytes& dib : pictures) {
      SCOPED_TRACE(std::string(f.extension) + (dib == pictures[0] ? " palette" : " colour"));
      const TempFile file(std::string("picture.") + f.extension);
      HGLOBAL source = ToBlock(dib);
      ASSERT_TRUE(f.write(file.c_str(), source));
      EXPECT_EQ(dib, FromBlock(source));   // the caller's block stays as it was
      GlobalFree(source);
      for (const Format& other : kFormats) {
        // For example, a GIF file must pass ConvertIsGIFFile and fail the JPG, PCX and TIF tests.
        EXPECT_EQ(&other == &f, other.test(file.c_str()) != FALSE) << "test of " << other.extension;
      }
      HGLOBAL read = f.read(file.c_str());
      ASSERT_NE(nullptr, read);
      ExpectMovable(read);
      EXPECT_LE(MaxChannelError(Colours(dib), Colours(FromBlock(read))), f.tolerance);
      // GlobalFree returns null on success, so a non-null result means the reader did not hand
      // back a real global block.
      EXPECT_EQ(nullptr, GlobalFree(read));
    }
  }
}

// File names travel in the ANSI code page, umlauts included.
TEST(RastcodecDll, AnsiFileNames) {
  const TempFile probe("probe_\xE4");
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The probe comes first so that a host whose ANSI code page cannot hold the name skips the test
  // instead of failing it.
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the host's locale cannot hold an umlaut in a file name";
  CloseHandle(h);
  const TempFile file("Bild_\xE4.tif");
  HGLOBAL dib = ToBlock(Dib24(3, 2));
  EXPECT_TRUE(ConvertDIBtoTIFEx(file.c_str(), dib, &kTiff));
  GlobalFree(dib);
  EXPECT_TRUE(ConvertIsTIFFile(file.c_str()));
  HGLOBAL read = ConvertTIFtoDIB(file.c_str());
  EXPECT_NE(nullptr, read);
  GlobalFree(read);
}

TEST(RastcodecDll, ReadDibAndItsBits) {
  const Bytes dib = Dib8(3, 2, IndexPattern);
  // A BMP is the DIB behind a 14-byte file header. The pixel offset is 14 + 40 + 1024: the file
  // header, the info header and a 256-entry palette of 4 bytes each.
  Bytes bmp(14 + dib.size(), 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  rastcodec::Put32(&bmp[2], uint32_t(bmp.size()));
  rastcodec::Put32(&bmp[10], 14 + 40 + 1024);
  std::copy(dib.begin(), dib.end(), bmp.begin() + 14);
  const TempFile file("read.bmp");
  ASSERT_TRUE(rastcodec::WriteFileBytes(file.c_str(), bmp));
  HGLOBAL h = ReadDIB(file.c_str());
  ASSERT_NE(nullptr, h);
  ExpectMovable(h);
  EXPECT_EQ(8, GetDIBBitPerPixel(h));
  LPSTR p = static_cast<LPSTR>(GlobalLock(h));
  // The pixels start after the 40-byte header and the 1024-byte palette of this 8-bit picture.
  EXPECT_EQ(p + 40 + 1024, GetDIBBits(p));
  EXPECT_EQ(Indices(dib), Indices(FromBlock(h)));
  GlobalUnlock(h);
  GlobalFree(h);
}

// A 5 x 2 picture of the given depth with a palette of 1 << min(bits, 8) colours: 2 for 1 bit, 16
// for 4 bits, 256 from 8 bits up. Every row byte, padding included, gets 0x5A + 31·i + y mod 256,
// so neighbouring pixels differ.
Bytes PackedDib(int bits) {
  rastcodec::DibImage img;
  EXPECT_TRUE(img.Create(5, 2, bits));
  for (int i = 0; i < (1 << std::min(bits, 8)); ++i) img.SetColour(uint32_t(i), PaletteColour(i * 7));
  for (int y = 0; y < 2; ++y) {
    for (uint64_t i = 0; i < img.stride; ++i) img.Row(y)[i] = uint8_t(0x5A + 31 * i + y);
  }
  return img.data;
}

TEST(RastcodecDll, DepthConversions) {
  const struct {
    const char* name;
    HGLOBAL (*convert)(HGLOBAL);
    int from, to;
  } cases[] = {{"DIB1To8", DIB1To8, 1, 8}, {"DIB4To8", DIB4To8, 4, 8}, {"DIB8To24", DIB8To24, 8, 24},
               {"DIB16To24", DIB16To24, 16, 24}, {"DIB32To24", DIB32To24, 32, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes dib = PackedDib(c.from);
    HGLOBAL source = ToBlock(dib);
    HGLOBAL converted = c.convert(source);
    ASSERT_NE(nullptr, converted);
    ExpectMovable(converted);
    EXPECT_EQ(c.to, GetDIBBitPerPixel(converted));
    // The converted picture must show the same colours, and the source block must stay byte for
    // byte as it was.
    EXPECT_EQ(Colours(dib), Colours(FromBlock(converted)));
    EXPECT_EQ(dib, FromBlock(source));
    GlobalFree(converted);
    // Any other depth is not this call's to convert.
    const Bytes wrong = PackedDib(c.from == 8 ? 4 : 8);
    HGLOBAL other = ToBlock(wrong);
    EXPECT_EQ(nullptr, c.convert(other));
    GlobalFree(other);
    GlobalFree(source);
  }
}

TEST(RastcodecDll, VersionsAreFixedSixteenBitNumbers) {
  const LONG versions[] = {ConvertGIFGetVersion(), ConvertJPGGetVersion(), ConvertPCXGetVersion(), ConvertTIFGetVersion()};
  for (LONG v : versions) {
    EXPECT_GT(v, 0);
    EXPECT_LE(v, 0xFFFF);
    // All four versions must be one and the same number, checked against the first.
    EXPECT_EQ(versions[0], v);
  }
  // The PCX version is the settings' default bits per pixel: it must keep a
  // colour picture in colour.
  const TempFile file("version.pcx");
  HGLOBAL dib = ToBlock(Dib24(3, 2));
  // The version goes in the third PcxOptions field, so a writer that read it as too few bits would
  // lose the 24-bit colour that the read-back checks.
  const PcxOptions options{32, 5, ConvertPCXGetVersion(), 1};
  ASSERT_TRUE(ConvertDIBtoPCXEx(file.c_str(), dib, &options));
  GlobalFree(dib);
  HGLOBAL read = ConvertPCXtoDIB(file.c_str());
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(24, GetDIBBitPerPixel(read));
  GlobalFree(read);
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

Bytes FileBytes(const char* path) {
  Bytes bytes;
  EXPECT_TRUE(rastcodec::ReadFileBytes(path, &bytes)) << path;
  return bytes;
}

// A save that cannot finish leaves the old picture exactly as it was and no
// temporary file beside it: when the new file cannot be created, and when
// the old one cannot be replaced because another program holds it open.
TEST(RastcodecDll, AFailedSaveKeepsTheOldFile) {
  const Bytes old = {'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  HGLOBAL dib = ToBlock(Dib24(7, 5));
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const TempFile file(std::string("kept.") + f.extension);
    // ".part" is the temporary name the save must use and must never leave behind.
    const std::string temp = file.path + ".part";
    ASSERT_TRUE(rastcodec::WriteFileBytes(file.c_str(), old));

    // The temporary name taken by a folder that is not empty.
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    const std::string inside = temp + "\\x";
    ASSERT_TRUE(rastcodec::WriteFileBytes(inside.c_str(), old));
    EXPECT_FALSE(f.write(file.c_str(), dib));
    EXPECT_EQ(old, FileBytes(file.c_str()));
    DeleteFileA(inside.c_str());
    RemoveDirectoryA(temp.c_str());

    // The handle shares read and write but not delete, so the old file cannot be renamed over or
    // deleted while it stays open.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(f.write(file.c_str(), dib));
    CloseHandle(held);
    EXPECT_EQ(old, FileBytes(file.c_str()));
    EXPECT_FALSE(Exists(temp.c_str()));

    // Free again, the save replaces it.
    EXPECT_TRUE(f.write(file.c_str(), dib));
    EXPECT_TRUE(f.test(file.c_str()));
    EXPECT_FALSE(Exists(temp.c_str()));
  }
  GlobalFree(dib);
}

// On a full disk (the test list runs this with files of the process limited
// to TYVORN_FULL_DISK_BYTES): every format's save fails and keeps the old
// file, no temporary file is left.
TEST(RastcodecDll, DISABLED_OnAFullDiskTheOldFileStays) {
  // Without the limit this test has no full disk to meet, so a missing variable fails at once.
  const char* room = std::getenv("TYVORN_FULL_DISK_BYTES");
  ASSERT_NE(nullptr, room);
  const Bytes old = {'o', 'l', 'd'};
  // Noise that no codec squeezes into the room.
  Bytes dib = Dib24(256, 256);
  uint32_t x = 41;
  // The top byte of a linear congruential sequence, from offset 40 on so that the 40-byte header
  // stays intact.
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  HGLOBAL block = ToBlock(dib);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const TempFile file(std::string("voll.") + f.extension);
    ASSERT_TRUE(rastcodec::WriteFileBytes(file.c_str(), old));
    EXPECT_FALSE(f.write(file.c_str(), block));
    EXPECT_EQ(old, FileBytes(file.c_str()));
    EXPECT_FALSE(Exists((file.path + ".part").c_str()));
  }
  GlobalFree(block);
}

TEST(RastcodecDll, BadInputGivesZeroAndLeavesNoFile) {
  const TempFile missing("missing.gif");
  const TempFile garbage("garbage.tif");
  // A TIFF header whose first directory offset, 0x7FFFFFFF, lies far past this 8-byte file.
  ASSERT_TRUE(rastcodec::WriteFileBytes(garbage.c_str(), Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}));
  for (const Format& f : kFormats) {
    EXPECT_EQ(nullptr, f.read(missing.c_str())) << f.extension;
    EXPECT_EQ(nullptr, f.read(garbage.c_str())) << f.extension;
    // A null name must give null, not a crash, from every reader and every test.
    EXPECT_EQ(nullptr, f.read(nullptr)) << f.extension;
    EXPECT_FALSE(f.test(missing.c_str())) << f.extension;
    EXPECT_FALSE(f.test(nullptr)) << f.extension;
  }
  EXPECT_EQ(nullptr, ReadDIB(missing.c_str()));
  EXPECT_EQ(nullptr, ReadDIB(garbage.c_str()));

  // A header that claims more rows than its block holds.
  Bytes lying = Dib24(3, 2);
  // Offset 8 of the info header is the height: 2000 rows claimed, while the pixels hold 2.
  rastcodec::Put32(&lying[8], 2000);
  HGLOBAL liar = ToBlock(lying);
  const TempFile out("out.gif");
  for (const Format& f : kFormats) {
    EXPECT_FALSE(f.write(out.c_str(), liar)) << f.extension;
    EXPECT_FALSE(f.write(out.c_str(), nullptr)) << f.extension;
    // A refused write must not even create the output file.
    EXPECT_FALSE(Exists(out.c_str())) << f.extension;
  }
  EXPECT_EQ(nullptr, DIB8To24(liar));
  LPSTR p = static_cast<LPSTR>(GlobalLock(liar));
  // GetDIBBits also checks the header against the block it sits in and gives null for the liar.
  EXPECT_EQ(nullptr, GetDIBBits(p));
  GlobalUnlock(liar);
  GlobalFree(liar);

  HGLOBAL good = ToBlock(Dib24(3, 2));
  // Null options are refused even with a good picture.
  EXPECT_FALSE(ConvertDIBtoGIFEx(out.c_str(), good, nullptr));
  EXPECT_FALSE(ConvertDIBtoTIFEx("no_such_directory\\out.tif", good, &kTiff));
  GlobalFree(good);
  EXPECT_FALSE(Exists(out.c_str()));
  EXPECT_EQ(0, GetDIBBitPerPixel(nullptr));
  EXPECT_EQ(nullptr, DIB1To8(nullptr));
  EXPECT_EQ(nullptr, GetDIBBits(nullptr));
}

// Tiny files claiming gigabytes, and an arithmetic-coded JPEG cut in half
// and closed: refused through the library's calls as the program makes them.
TEST(RastcodecDll, ClaimsBeyondTheFileAreRefusedAtOnce) {
  std::vector<crafted::Claim> claims = crafted::Claims();
  auto smooth = [](int x, int y) { return rastcodec::Bgr{uint8_t(2 * x), uint8_t(3 * y), uint8_t(x + y)}; };
  crafted::JpegCoding arithmetic;
  arithmetic.arithmetic = true;
  Bytes cut = crafted::Jpeg(96, 80, arithmetic, smooth);
  // Half the file, then an end-of-image marker, so the arithmetic-coded scan stops partway
  // through.
  cut.resize(cut.size() / 2);
  cut.insert(cut.end(), {0xFF, 0xD9});
  // The cut file uses the default refusal, Refusal::Broken.
  claims.push_back({"JPEG arithmetic cut in half", rastcodec::DecodeJpeg, "jpg", cut});
  for (const crafted::Claim& c : claims) {
    SCOPED_TRACE(c.name);
    const TempFile file(std::string("claim.") + c.extension);
    ASSERT_TRUE(rastcodec::WriteFileBytes(file.c_str(), c.file));
    const std::string extension = c.extension;
    // The reader is chosen by extension, and everything that is not tif, jpg or gif falls through
    // to PCX.
    HGLOBAL (*read)(LPCSTR) = extension == "tif" ? ConvertTIFtoDIB
                              : extension == "jpg" ? ConvertJPGtoDIB
                              : extension == "gif" ? ConvertGIFtoDIB
                                                   : ConvertPCXtoDIB;
    HGLOBAL dib;
    DWORD why;
    size_t peak;
    const double start = ProcessSeconds();
    {
      const PeakMemory memory;
      // Cleared first so that an error code left over from earlier calls cannot pass as the
      // refusal.
      SetLastError(0);
      dib = read(file.c_str());
      why = GetLastError();
      peak = memory.bytes();
    }
    EXPECT_EQ(nullptr, dib);
    // Each Refusal maps to its RASTCODEC_ code, with Broken as the fallback, so a claim without an
    // explicit cause expects RASTCODEC_BROKEN.
    const DWORD expected = c.why == crafted::Refusal::TooLarge       ? RASTCODEC_TOO_LARGE
                           : c.why == crafted::Refusal::TooManyScans ? RASTCODEC_TOO_MANY_SCANS
                           : c.why == crafted::Refusal::Unsupported  ? RASTCODEC_UNSUPPORTED
                                                                     : RASTCODEC_BROKEN;
    EXPECT_EQ(expected, why);
    if (dib != nullptr) GlobalFree(dib);
    EXPECT_LT(ProcessSeconds() - start, 1.0);
    // 150 << 20 is 157,286,400 bytes, far below the gigabytes the headers claim.
    EXPECT_LT(peak, size_t(150) << 20);
  }
}

}  // namespace
