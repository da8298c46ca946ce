// Library entry, the display window, the DirectX probe, wide-string tables,
// "tyvcap.ini" access and the diagnostic reporter.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "directx/tyvcap/graph/session.h"
#include "directx/tyvcap/tyvcap.h"

namespace tyvcap {

HINSTANCE g_module = nullptr;
HWND g_displayWnd = nullptr;
CaptureSession g_session;
FrameHandoff g_frames;
StampSettings g_stamp;

namespace {

// One name is shared by registration, window creation and unregistration.
const char kDisplayClass[] = "DisplayWnd";
uint8_t* g_glyphs = nullptr;
INIT_ONCE g_glyphsOnce = INIT_ONCE_STATIC_INIT;

// The string tables carry their shape in front of the pointer table, so the
// device enumeration never writes past a row or a table's end.
struct WideTableHeader {
  uint32_t magic;
  int32_t count;
  int32_t length;
  int32_t reserved;
};
constexpr uint32_t kWideTableMagic = 0x54595657;   // "WVYT"

// A table pointer points just past its 16-byte header, so stepping back one header finds the
// shape; anything without the mark gives null.
WideTableHeader* HeaderOf(wchar_t** table) {
  if (!table) return nullptr;
  auto* header = reinterpret_cast<WideTableHeader*>(table) - 1;
  return header->magic == kWideTableMagic ? header : nullptr;
}

LRESULT CALLBACK DisplayWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      FitVideoWindow();
      break;
    case WM_WINDOWPOSCHANGED:
      // Minimising pauses the live picture; a recording goes on regardless.
      if (g_session.captureFilter && !g_session.recording) SetPreviewRunning(IsIconic(hwnd) ? 0 : 1);
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The stamps' glyph bitmap, built once on first use.
BOOL CALLBACK BuildGlyphBitmap(PINIT_ONCE, PVOID, PVOID*) {
  // The strip is zeroed by GlobalAllocLocked before FillGlyphStrip draws into it.
  g_glyphs = static_cast<uint8_t*>(GlobalAllocLocked(kGlyphStripBytes));
  if (g_glyphs) FillGlyphStrip(g_glyphs);
  // TRUE even when the allocation failed, so the one-time step counts as done and GlyphStrip
  // returns null from then on, never retrying.
  return TRUE;
}

}  // namespace

void ReportError(const char* format, HRESULT hr) {
  char text[512];
  // The HRESULT goes to the format as an unsigned value; longer text is cut to 511 characters.
  snprintf(text, sizeof text, format, static_cast<unsigned>(hr));
  OutputDebugStringA(text);
}

void NotifyNoCaptureDevice() {
  MessageBoxA(nullptr,
              "No video capture device was detected.\r\n\r\n"
              "This sample requires a video capture device, such as a USB WebCam,\r\n"
              "to be installed and working properly. No Video Capture Hardware found.",
              "", MB_OK | MB_ICONINFORMATION);
}

void EnsureCom() {
  // Set only once this thread has run its own CoInitializeEx; a thread that already had an
  // apartment is looked at again on each call.
  static thread_local bool done = false;
  if (done) return;
  // A thread whose owner set COM up keeps it as chosen, and its owner
  // releases it; one more set-up here would stay behind when the thread
  // ends. The process's shared apartment, which any thread may use, is no
  // set-up of this thread's.
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  // A failed query (no COM on this thread yet) or the implicit shared apartment falls through to a
  // single-threaded set-up here.
  if (CoGetApartmentType(&type, &qualifier) == S_OK && qualifier != APTTYPEQUALIFIER_IMPLICIT_MTA) return;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  done = true;
}

const uint8_t* GlyphStrip() {
  // InitOnceExecuteOnce runs BuildGlyphBitmap at most once even when several threads ask at the
  // same time.
  InitOnceExecuteOnce(&g_glyphsOnce, BuildGlyphBitmap, nullptr, nullptr);
  return g_glyphs;
}

void* GlobalAllocLocked(SIZE_T bytes) {
  // The block is moveable and zero-filled; its locked pointer is what callers keep, and
  // GlobalFreeLocked turns it back into the handle.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) GlobalFree(h);
  return p;
}

// Clears the caller's pointer so a second call does nothing; null in either level is ignored and
// the result is always 0.
int GlobalFreeLocked(void** p) {
  if (p && *p) {
    HGLOBAL h = GlobalHandle(*p);
    GlobalUnlock(h);
    GlobalFree(h);
    *p = nullptr;
  }
  return 0;
}

BOOL WriteIniInt(const char* path, const char* section, const char* key, long value) {
  // 24 characters hold any long's decimal text with its sign and terminator.
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  return WritePrivateProfileStringA(section, key, text, path);
}

int ReadIniInt(const char* path, const char* section, const char* key, long* value, long fallback) {
  char fallbackText[24];
  char text[20];
  snprintf(fallbackText, sizeof fallbackText, "%ld", fallback);
  // An absent key or file copies the fallback's text, which has at least one digit, so 0 comes
  // back only for a key present with an empty value; text past 19 characters is cut off before
  // atol.
  if (GetPrivateProfileStringA(section, key, fallbackText, text, sizeof text, path) >= 1) {
    *value = atol(text);
    return 1;
  }
  *value = fallback;
  return 0;
}

}  // namespace tyvcap

using namespace tyvcap;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      // The module handle is kept here so TYVCAP_OpenDisplayWnd can create windows of the class
      // registered below under this instance.
      g_module = instance;
      // The frame lock is set up before the class is registered, so it exists whenever the library
      // is loaded at all.
      InitializeCriticalSection(&g_frames.lock);
      WNDCLASSA wc = {};
      wc.style = CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = DisplayWndProc;
      wc.hInstance = instance;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      wc.lpszClassName = kDisplayClass;
      // A failed registration returns FALSE, which makes the load itself fail, so the display
      // window's class always exists while the library is loaded.
      return RegisterClassA(&wc) != 0;
    }
    case DLL_PROCESS_DETACH:
      // Frees the glyph strip if GlyphStrip ever built it; the pointer is set to null.
      GlobalFreeLocked(reinterpret_cast<void**>(&g_glyphs));
      // Classes of a library outlive it; a later load would find the name taken.
      UnregisterClassA(kDisplayClass, instance);
      break;
  }
  return TRUE;
}

extern "C" {

int TYVCAP_CALL TYVCAP_OpenDisplayWnd(HWND parent, int x, int y, int width, int height) {
  g_displayWnd = CreateWindowExA(0, kDisplayClass, nullptr, WS_CHILD | WS_VISIBLE, x, y, width, height,
                                 parent, nullptr, g_module, nullptr);
  return g_displayWnd != nullptr;
}

int TYVCAP_CALL TYVCAP_CloseDisplayWnd(void) {
  // WM_CLOSE reaches DefWindowProcA through DisplayWndProc, which destroys the window.
  SendMessageA(g_displayWnd, WM_CLOSE, 0, 0);
  return 1;
}

HWND TYVCAP_CALL TYVCAP_GetDisplayWnd(void) { return g_displayWnd; }

int TYVCAP_CALL TYVCAP_SetDisplayWndPos(int x, int y, int width, int height) {
  SetWindowPos(g_displayWnd, nullptr, x, y, width, height, SWP_NOZORDER);
  // Called here as well as on WM_SIZE, which is sent only when the size changes, so a move alone
  // also refits.
  FitVideoWindow();
  return 1;
}

BOOL TYVCAP_CALL TYVCAP_SetDisplayWndOnTop(void) {
  return SetWindowPos(g_displayWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int TYVCAP_CALL TYVCAP_TestDXVersion(void) {
  HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
  if (!ddraw) return 0;
  using DirectDrawCreateFn = HRESULT(WINAPI*)(GUID*, IUnknown**, IUnknown*);
  auto create = reinterpret_cast<DirectDrawCreateFn>(
      reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  IUnknown* dd = nullptr;
  // DirectDraw must load and create an object first; otherwise the answer is 0 without looking
  // further.
  if (!create || FAILED(create(nullptr, &dd, nullptr))) {
    FreeLibrary(ddraw);
    return 0;
  }
  dd->Release();
  static const struct {
    const char* library;
    int version;
  } kProbes[] = {{"D3D8.DLL", 0x800}, {"dpnhpast.dll", 0x801}, {"dpnet.dll", 0x802}, {"D3D9.DLL", 0x900}};
  // The probes run in list order, so the last library that loads sets the version; every entry is
  // at least 0x800, so the result is 1 when any of the four loads.
  int version = 0;
  for (const auto& probe : kProbes) {
    if (HMODULE m = LoadLibraryA(probe.library)) {
      version = probe.version;
      FreeLibrary(m);
    }
  }
  FreeLibrary(ddraw);
  return version >= 0x800;
}

int TYVCAP_CALL TYVCAP_AllocWcharArray(wchar_t*** table, int count, int length) {
  if (!table) return 0;
  *table = nullptr;
  // The product is taken in 64 bits and capped at 2^28 characters; a null table, a zero or
  // negative count or length gives 0 with *table null.
  if (count <= 0 || length <= 0 || static_cast<long long>(count) * length > (1LL << 28)) return 0;
  auto* header = static_cast<WideTableHeader*>(
      GlobalAllocLocked(sizeof(WideTableHeader) + sizeof(wchar_t*) * static_cast<size_t>(count)));
  if (!header) return 0;
  auto* strings = static_cast<wchar_t*>(
      GlobalAllocLocked(sizeof(wchar_t) * static_cast<size_t>(count) * static_cast<size_t>(length)));
  if (!strings) {
    GlobalFreeLocked(reinterpret_cast<void**>(&header));
    return 0;
  }
  *header = WideTableHeader{kWideTableMagic, count, length, 0};
  wchar_t** rows = reinterpret_cast<wchar_t**>(header + 1);
  // Rows are consecutive slices of `length` characters: with count 3 and length 64, row 2 starts
  // at character 128, and row 0 is the block's start, which TYVCAP_FreeWcharArray frees through
  // table[0].
  for (int i = 0; i < count; ++i) rows[i] = strings + static_cast<size_t>(i) * length;
  *table = rows;
  return 1;
}

int TYVCAP_CALL TYVCAP_FreeWcharArray(wchar_t** table) {
  WideTableHeader* header = HeaderOf(table);
  if (!header) return 0;
  void* strings = table[0];
  GlobalFreeLocked(&strings);
  // The mark is cleared so HeaderOf no longer accepts this block as a table.
  header->magic = 0;
  GlobalFreeLocked(reinterpret_cast<void**>(&header));
  // Returns 0 whether or not a table was freed.
  return 0;
}

wchar_t* TYVCAP_CALL TYVCAP_StrToWchar(wchar_t* dst, const char* src) {
  if (!dst || !src) return dst;
  // The length counts the terminator, so dst must hold n wide characters: "abc" gives n = 4 and
  // writes L"abc" with its null.
  const int n = static_cast<int>(strlen(src)) + 1;
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, src, n, dst, n) == 0) {
    static const struct {
      DWORD error;
      const char* text;
    } kErrors[] = {{ERROR_INVALID_PARAMETER, "MultiByteToWideChar: invalid parameter!"},
                   {ERROR_INSUFFICIENT_BUFFER, "MultiByteToWideChar: not enough buffer!"},
                   {ERROR_INVALID_FLAGS, "MultiByteToWideChar: invalid flags!"},
                   {ERROR_NO_UNICODE_TRANSLATION, "MultiByteToWideChar: no unicode!"}};
    const DWORD error = GetLastError();
    // Error codes not in the list are not reported; dst is returned either way.
    for (const auto& e : kErrors)
      if (e.error == error) ReportError(e.text);
  }
  return dst;
}

}  // extern "C"

namespace tyvcap {
// Rows and row length of a table made by TYVCAP_AllocWcharArray (0 when it is not one).
void WideTableShape(wchar_t** table, int* count, int* length) {
  // A pointer not made by TYVCAP_AllocWcharArray gives a shape of 0 rows of length 0.
  WideTableHeader* header = HeaderOf(table);
  *count = header ? header->count : 0;
  *length = header ? header->length : 0;
}
}  // namespace tyvcap
