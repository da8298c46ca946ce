// The sections and keys of "tyvorn.ini" as one table, in the order in which
// the file is written and read, and the two loops that walk it.
#include "shell/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "rastcodec/rastcodec.h"
#include "shell/program_files.h"

namespace {

using namespace settings_keys;

// One row of the key table: the section number, the key name, the kind, the byte offset and size
// of the field in ProgramState, the default, and the access and narrowing. Only MakeKey builds a
// row, through KEY, so the stored size is always sizeof of the named field.
struct IniKey {
  int section;
  const char* name;
  Kind kind;
  size_t offset;        // of the field in ProgramState
  size_t size;          // of the field: a string's capacity
  Default def;
  Access access;
  Narrow narrow;
};

// Checks that the field type is the one the kind's reader and writer copy: Long and Bool need
// int32_t, Double and Whole need double, Colour needs RGBQUAD and Quad needs four int32_t. String
// needs a char array no larger than kPathSize, because WriteKey copies it into a buffer of that
// size.
template <typename F>
constexpr bool FieldFits(Kind kind) {
  switch (kind) {
    case Kind::Long:
    case Kind::Bool: return std::is_same<F, int32_t>::value;
    case Kind::Double:
    case Kind::Whole: return std::is_same<F, double>::value;
    case Kind::String:
      return std::is_array<F>::value && std::is_same<std::remove_extent_t<F>, char>::value && sizeof(F) <= kPathSize;
    case Kind::Colour: return std::is_same<F, RGBQUAD>::value;
    case Kind::Quad: return std::is_same<F, int32_t[4]>::value;
  }
  return false;
}

template <typename F>
constexpr IniKey MakeKey(int section, const char* name, Kind kind, size_t offset, Default def,
                         Access access = Access::ReadWrite, Narrow narrow = Narrow::None) {
  // kKeys is constexpr, so reaching the throw leaves its initialiser non-constant, and a row whose
  // kind does not fit its field stops the build.
  return FieldFits<F>(kind) ? IniKey{section, name, kind, offset, sizeof(F), def, access, narrow}
                            : throw "the key's kind does not fit its field";
}

// The same settings_keys.inc rows expand here with the field's declared type and offset, and in
// settings_keys.h into kKeyInfo, so both tables hold the same rows in the same order.
#define KEY(section, name, kind, field, ...)                                                                \
  MakeKey<std::remove_reference_t<decltype(std::declval<ProgramState&>().field)>>(                          \
      section, name, Kind::kind, offsetof(ProgramState, field), __VA_ARGS__)

// Every key of the file with its field in ProgramState.
constexpr IniKey kKeys[] = {
#include "shell/settings_keys.inc"
};

#undef KEY

// The table lists every section, each in one run, in the order of kSections.
constexpr bool KeysFollowSections() {
  // s indexes kSections, and seen stays false until the first key has been matched against
  // kSections[0].
  size_t s = 0;
  bool seen = false;
  for (const IniKey& k : kKeys) {
    if (k.section != kSections[s].number) {
      // A key that leaves the current section must belong to the very next entry of kSections, so
      // a section out of order, skipped, or resumed after another stops the build.
      if (!seen || ++s == sizeof kSections / sizeof kSections[0] || k.section != kSections[s].number) return false;
    }
    seen = true;
  }
  // The last key must lie in the last section, so every section has at least one key.
  return s + 1 == sizeof kSections / sizeof kSections[0];
}
static_assert(KeysFollowSections(), "keys grouped by section, in file order");

// Section 0 picks every key; a number that no row carries picks none.
bool Selected(const IniKey& k, int section) { return section == kAllSettings || section == k.section; }

// Field access by offset; memcpy keeps it free of aliasing assumptions.
template <typename T>
T Get(const ProgramState* ps, const IniKey& k) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(ps) + k.offset, sizeof v);
  return v;
}

template <typename T>
void Put(ProgramState* ps, const IniKey& k, const T& v) {
  std::memcpy(reinterpret_cast<unsigned char*>(ps) + k.offset, &v, sizeof v);
}

char* StringField(ProgramState* ps, const IniKey& k) { return reinterpret_cast<char*>(ps) + k.offset; }

// Truncated toward zero; what does not fit a long becomes its nearest end.
long WholeNumber(double v) {
  if (std::isnan(v)) return 0;
  // The ends are those of a 32-bit long: 1e10 gives 2147483647. The lower end is spelled
  // -2147483647 - 1 because 2147483648 does not fit a 32-bit long.
  if (v >= 2147483647.0) return 2147483647L;
  if (v <= -2147483648.0) return -2147483647L - 1;
  return long(v);
}

// A version default is asked of the graphics library at each read and kept to its low 16 bits.
// Every other default truncates def.number to int32_t.
int32_t LongDefault(const IniKey& k) {
  switch (k.def.from) {
    case From::GifVersion: return WORD(ConvertGIFGetVersion());
    case From::JpegVersion: return WORD(ConvertJPGGetVersion());
    case From::PcxVersion: return WORD(ConvertPCXGetVersion());
    case From::TiffVersion: return WORD(ConvertTIFGetVersion());
    default: return int32_t(k.def.number);
  }
}

// Low16: -1 becomes 65535. SignedLow8 keeps the low byte as signed: 200 becomes -56 and 0x1FF
// becomes -1.
int32_t Narrowed(int32_t v, Narrow narrow) {
  switch (narrow) {
    case Narrow::Low16: return int32_t(uint16_t(uint32_t(v)));
    case Narrow::SignedLow8: return int32_t(int8_t(uint8_t(uint32_t(v))));
    case Narrow::None: break;
  }
  return v;
}

// Each part keeps only its low byte, so 256 gives 0.
RGBQUAD DefaultColour(const IniKey& k) {
  RGBQUAD c;
  c.rgbRed = BYTE(k.def.parts[0]);
  c.rgbGreen = BYTE(k.def.parts[1]);
  c.rgbBlue = BYTE(k.def.parts[2]);
  c.rgbReserved = 0;
  return c;
}

void WriteKey(const char* path, const ProgramState* ps, const IniKey& k) {
  const char* section = SectionName(k.section);
  switch (k.kind) {
    case Kind::Long: WriteIniLong(path, section, k.name, Get<int32_t>(ps, k)); break;
    case Kind::Bool: WriteIniBool(path, section, k.name, Get<int32_t>(ps, k)); break;
    case Kind::Double: WriteIniDouble(path, section, k.name, Get<double>(ps, k)); break;
    // A Whole field goes through WholeNumber, so the file holds 3 for 3.9.
    case Kind::Whole: WriteIniLong(path, section, k.name, WholeNumber(Get<double>(ps, k))); break;
    case Kind::Colour: WriteIniColour(path, section, k.name, Get<RGBQUAD>(ps, k)); break;
    case Kind::Quad: {
      int32_t q[4];
      // Get cannot return an array, so the four numbers are copied out directly.
      std::memcpy(q, reinterpret_cast<const unsigned char*>(ps) + k.offset, sizeof q);
      WriteIniQuad(path, section, k.name, q);
      break;
    }
    case Kind::String: {
      // A field filled to the brim without its NUL is written up to its capacity.
      char text[kPathSize];
      const char* field = reinterpret_cast<const char*>(ps) + k.offset;
      // n is at most size - 1, which is at most kPathSize - 1, so text[n] stays inside text. A
      // full 260-byte field writes 259 characters.
      const size_t n = strnlen(field, k.size - 1);
      std::memcpy(text, field, n);
      text[n] = '\0';
      WriteIniString(path, section, k.name, text);
      break;
    }
  }
}

void ReadKey(const char* path, ProgramState* ps, const IniKey& k) {
  const char* section = SectionName(k.section);
  switch (k.kind) {
    case Kind::Long: {
      int32_t v;
      // The reader works on a full int32_t; the narrowing is applied only to what is stored.
      ReadIniLong(path, section, k.name, &v, LongDefault(k));
      Put(ps, k, Narrowed(v, k.narrow));
      break;
    }
    case Kind::Bool: {
      BOOL v;
      // The row's number counts as true when it is not zero. The BOOL read is stored as the
      // int32_t field.
      ReadIniBool(path, section, k.name, &v, k.def.number != 0);
      Put<int32_t>(ps, k, v);
      break;
    }
    case Kind::Double:
    case Kind::Whole: {
      double v;
      // Whole reads back as a double, so "3" becomes 3.0, and its default is not clamped.
      ReadIniDouble(path, section, k.name, &v, k.def.number);
      Put(ps, k, v);
      break;
    }
    case Kind::Colour: {
      RGBQUAD v;
      ReadIniColour(path, section, k.name, &v, DefaultColour(k));
      Put(ps, k, v);
      break;
    }
    case Kind::Quad: {
      int32_t q[4];
      ReadIniQuad(path, section, k.name, q, k.def.parts);
      std::memcpy(reinterpret_cast<unsigned char*>(ps) + k.offset, q, sizeof q);
      break;
    }
    case Kind::String: {
      char def[kPathSize + 16];
      const char* dir = k.def.from == From::ProgramDirectory ? ps->ProgramDirectory : "";
      // The default is built before the field is overwritten: up to kPathSize - 1 characters of
      // the program directory, then the row's text, all cut to the size of def. A directory "D"
      // and text "x" give "Dx".
      std::snprintf(def, sizeof def, "%.*s%s", int(strnlen(dir, kPathSize - 1)), dir, k.def.text);
      // The value is cut to k.size - 1 characters.
      ReadIniString(path, section, k.name, StringField(ps, k), k.size, def);
      break;
    }
  }
}

}  // namespace

int SaveSettings(const ProgramState* ps, int section, const char* fileName) {
  char path[2 * kPathSize];
  // A null name means "tyvorn.ini". Keys are written in table order, which is the section order of
  // kSections.
  if (!WorkFilePath(path, sizeof path, ps->ProgramDirectory, fileName ? fileName : kSettingsFileName)) return 0;
  for (const IniKey& k : kKeys)
    if (Selected(k, section) && k.access != Access::ReadOnly) WriteKey(path, ps, k);
  return 1;
}

int LoadSettings(ProgramState* ps, int section, const char* fileName) {
  char path[2 * kPathSize];
  // Unlike SaveSettings, a null name reads nothing and returns 0. WriteOnly rows are skipped.
  if (!fileName || !WorkFilePath(path, sizeof path, ps->ProgramDirectory, fileName)) return 0;
  for (const IniKey& k : kKeys)
    if (Selected(k, section) && k.access != Access::WriteOnly) ReadKey(path, ps, k);
  return 1;
}
