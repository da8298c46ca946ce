/*
 * Five fixed-point lookup tables held in global arrays: sine and cosine of centidegree angles
 * times 10000, arcsine and arccosine in centidegrees of a value times 10000, and 10000 times a
 * natural logarithm. LoadProjectionTables must succeed before any accessor is used. It allocates
 * the arrays, then reads them from a file of exactly the expected size or else computes them and
 * writes that file. kTables fixes the order in the file; each value takes four bytes, least
 * significant first.
 */
#include "astro/maps/projection_tables.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "imagelib/file_replace.h"
#include "imagelib/image.h"

int32_t* ProjectionSine = nullptr;
int32_t* ProjectionCosine = nullptr;
int32_t* ProjectionAsin = nullptr;
int32_t* ProjectionAcos = nullptr;
int32_t* ProjectionLog = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Holds the address of a global table pointer, so the load and free loops can set it.
struct TableSlot {
  int32_t** table;
  int entries;
};
const TableSlot kTables[5] = {{&ProjectionSine, kProjectionAngles},
                              {&ProjectionCosine, kProjectionAngles},
                              {&ProjectionAsin, kProjectionArcEntries},
                              {&ProjectionAcos, kProjectionArcEntries},
                              {&ProjectionLog, kProjectionLogEntries}};

int32_t Round(double x) { return int32_t(std::floor(x + 0.5)); }

void ComputeTables() {
  for (int a = 0; a < kProjectionAngles; ++a) {
    ProjectionSine[a] = Round(10000 * std::sin(a * kPi / 18000));
    ProjectionCosine[a] = Round(10000 * std::cos(a * kPi / 18000));
  }
  for (int v = -10000; v <= 10000; ++v) {
    ProjectionAsin[v + 10000] = Round(100 * std::asin(v / 10000.0) * 57.29577951308232);
    ProjectionAcos[v + 10000] = Round(100 * std::acos(v / 10000.0) * 57.29577951308232);
  }
  // Entry j is 10000 ln((j + 1000) / 1000): j = 0 gives 0, and j = 1500 gives 9163.
  for (int j = 0; j < kProjectionLogEntries; ++j) ProjectionLog[j] = Round(10000 * std::log((j + 1000) / 1000.0));
}

// The whole file, only when it has exactly the tables' size.
bool ReadTables(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == kProjectionFileSize && std::fseek(f, 0, SEEK_SET) == 0;
  unsigned char b[4];
  for (const TableSlot& t : kTables)
    for (int i = 0; ok && i < t.entries; ++i) {
      ok = std::fread(b, 1, 4, f) == 4;
      (*t.table)[i] = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
  std::fclose(f);
  return ok;
}

bool WriteTables(const char* path) {
  CommittedFile file;
  bool ok = file.Open(path);
  unsigned char b[4];
  for (const TableSlot& t : kTables)
    for (int i = 0; ok && i < t.entries; ++i) {
      const uint32_t v = uint32_t((*t.table)[i]);
      b[0] = uint8_t(v), b[1] = uint8_t(v >> 8), b[2] = uint8_t(v >> 16), b[3] = uint8_t(v >> 24);
      ok = file.Write(b, 4);
    }
  return ok && file.Commit();
}

int FoldTurn(int a) {
  a %= kProjectionAngles;
  return a < 0 ? a + kProjectionAngles : a;
}

// Folded into -17999..18000.
int FoldHalfTurn(int a) {
  a = FoldTurn(a);
  return a > 18000 ? a - kProjectionAngles : a;
}

int ClampUnit(int v) { return v < -10000 ? -10000 : v > 10000 ? 10000 : v; }

}  // namespace

int LoadProjectionTables(const char* path) {
  for (const TableSlot& t : kTables) {
    // Arrays that already exist are kept and refilled.
    if (!*t.table) *t.table = static_cast<int32_t*>(AllocArray(size_t(t.entries), sizeof(int32_t)));
    if (!*t.table) return 0;
  }
  if (path && ReadTables(path)) return 1;
  ComputeTables();
  // A null path writes imat.tab; a failed write returns 0 even though the computed tables are
  // already in place.
  return WriteTables(path ? path : "imat.tab") ? 1 : 0;
}

void FreeProjectionTables() {
  for (const TableSlot& t : kTables) FreeMem(t.table);
}

int SinCentidegree(int a) { return ProjectionSine[FoldTurn(a)]; }
int CosCentidegree(int a) { return ProjectionCosine[FoldTurn(a)]; }

int TanCentidegree(int a) {
  // 27000 folds to -9000: a quarter turn short of the period, not a zero cosine.
  a = FoldHalfTurn(a);
  if (a == 9000) return INT_MAX;
  if (a == 0) return 0;
  if (a == -9000) return INT_MIN;
  // Integer sine times 10000 divided by cosine, truncated: 4500 gives 7071 * 10000 / 7071 = 10000.
  return SinCentidegree(a) * 10000 / CosCentidegree(a);
}

int CotCentidegree(int a) {
  a = FoldHalfTurn(a);
  if (a == 9000 || a == -9000) return 0;
  // FoldHalfTurn can return 18000, so both zero-sine angles are caught.
  if (a == 0 || a == 18000) return INT_MAX;
  return CosCentidegree(a) * 10000 / SinCentidegree(a);
}

int AsinCentidegree(int v) { return ProjectionAsin[ClampUnit(v) + 10000]; }
int AcosCentidegree(int v) { return ProjectionAcos[ClampUnit(v) + 10000]; }

int LogFixed(int v) {
  // Non-positive input returns 0x8000000 instead of a logarithm.
  if (v <= 0) return 0x8000000;
  int decades = 0;
  while (v >= 10000) v /= 10, ++decades;
  while (v < 1000) v *= 10, --decades;
  // v is scaled into 1000..9999 while powers of ten are counted, each worth 23026 = 10000 ln 10,
  // so the result is 10000 ln(v / 1000). For v = 25: it becomes 2500 with -2 decades, and -46052 +
  // 9163 = -36889.
  return decades * 23026 + ProjectionLog[v - 1000];
}
