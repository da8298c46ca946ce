/*
 * Forwards the test's settings for the test camera to the fixture DLL tyvtestcam.dll, which is
 * loaded on first use and kept for the process. Each setter looks its export up by name and
 * quietly does nothing when the DLL or the export is missing. Register and Unregister call the
 * DLL's COM registration exports, and only Register reports whether that worked.
 */
#include "tests/tyvcap/graph/testcam.h"

namespace testcam {
namespace {

// The static is set once, so a failed load stays null and is never retried; every later call then
// finds no export.
HMODULE Fixture() {
  static HMODULE module = LoadLibraryA("tyvtestcam.dll");
  return module;
}

// False when the DLL did not load, the export is absent, or the export returns a failing HRESULT.
bool CallExport(const char* name) {
  HMODULE m = Fixture();
  if (!m) return false;
  using Fn = HRESULT(WINAPI*)();
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  return fn && SUCCEEDED(fn());
}

}  // namespace

bool Register() { return CallExport("DllRegisterServer"); }

void CountFrames(bool on) {
  using Fn = void(WINAPI*)(BOOL);
  // A missing export makes the setting a no-op rather than an error, as in each setter below.
  if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Fixture(), "TestCameraCountsFrames"))))
    fn(on);
}
void StallDelivery(int ms) {
  using Fn = void(WINAPI*)(DWORD);
  if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Fixture(), "TestCameraStall"))))
    fn(static_cast<DWORD>(ms));
}

void LiveClock(bool on) {
  using Fn = void(WINAPI*)(BOOL);
  if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Fixture(), "TestCameraLiveClock"))))
    fn(on);
}

void Burst(bool on) {
  using Fn = void(WINAPI*)(BOOL);
  if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Fixture(), "TestCameraBurst")))) fn(on);
}

void HoldCapture(bool on) {
  using Fn = void(WINAPI*)(BOOL);
  if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Fixture(), "TestCameraHoldCapture"))))
    fn(on);
}

void SetFormat(const Format& format) {
  using Fn = void(WINAPI*)(const Format*);
  if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Fixture(), "TestCameraSetFormat"))))
    fn(&format);
}

// The result is dropped, unlike Register's.
void Unregister() { CallExport("DllUnregisterServer"); }

}  // namespace testcam
