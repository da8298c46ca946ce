/*
 * Runs three Win32 dialogs: a modeless GPS dialog that shows averaged receiver fixes and can apply
 * the position and time, a modal location dialog for typed coordinates, and a modeless climate
 * dialog polled by a timer. The GPS dialog and the receiver code pass readings back and forth.
 * Each reader thread stops after one reading and posts kGpsReadingMessage, and OnGpsReading shows
 * that reading and starts the next thread. gGps is written by the reader and read here only after
 * that message arrives. gGpsDialog and gClimateDialog are cleared only by the destroy of their own
 * dialog.
 */
#include "gps_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "directx/tyvcap/tyvcap.h"
#include "gps_ids.h"
#include "gps_receiver.h"
#include "gps_texts.h"
#include "serial_port.h"
#include "shell/logs.h"
#include "shell/message_box.h"
#include "shell/program_state.h"

HWND gGpsDialog;
HWND gClimateDialog;

namespace {

constexpr UINT_PTR kClimateTimer = 1;

// Shared with the reader thread, whose reading fields are read here only after its message. dialog
// names the window the reader posts to.
GpsState gGps;
// The last reading the dialog showed: what "Übernehmen" takes.
bool gHaveReading;
// Position and raw receiver time of the reading in the fields, so that the take stores what the
// user saw even if newer readings differ.
GpsPosition gShownPosition;
double gShownTime;

HANDLE gClimatePort;

HINSTANCE InstanceOf(HWND dialog) { return HINSTANCE(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)); }

void ReportClockRefused(HWND dialog) {
  ShowMessageBox(dialog, "Die Systemzeit ist nicht zu setzen !", kTitleError, MB_OK | MB_ICONSTOP);
}

// Reached from take, cancel, close and destroy, so it must stay harmless when the port is already
// closed. Clearing dialog keeps a late reader from posting here.
void CloseGps() {
  if (gGps.port) CloseGpsPort(gGps.port, &gGps);
  gGps.dialog = nullptr;
}

void EndGpsDialog(HWND dialog) {
  CloseGps();
  DestroyWindow(dialog);
}

void OnGpsInit(HWND dialog) {
  ProgramState* ps = &gProgramState;
  // A transfer requested in an earlier session must not fire on this session's first reading.
  InterlockedExchange(reinterpret_cast<volatile LONG*>(&ps->GpsTransferFlag), 0);
  gHaveReading = false;
  gGpsDialog = dialog;
  char port[16];
  // On success gGps holds the open port and port holds its name.
  const bool found = FindGpsReceiver(&gGps, port, sizeof port) != 0;
  if (found) {
    char text[64];
    std::snprintf(text, sizeof text, "GPS ist an %s angeschlossen.", port);
    SetDlgItemTextA(dialog, IDC_GPS_PORT, text);
  }
  gGps.dialog = dialog;
  gGps.sampleCount = 0;
  CheckDlgButton(dialog, IDC_GPS_LOG, ps->GPSLog ? BST_CHECKED : BST_UNCHECKED);
  // The first reader starts here. Each reading it posts starts the next one in OnGpsReading.
  if (found) {
    StartGpsReader(&gGps);
    return;
  }
  // No receiver: the user types the position in the modal dialog, then the posted command ends
  // this dialog as the read-only button does.
  DialogBoxParamA(InstanceOf(dialog), "ortseingabe", GetWindow(dialog, GW_OWNER), LocationDlgProc, 0);
  PostMessageA(dialog, WM_COMMAND, IDC_GPS_READ_ONLY, 0);
}

void OnGpsReading(HWND dialog) {
  if (!gGps.port) return;   // a reading that was under way when the port closed
  const GpsReadout r{{gGps.longitude, gGps.latitude, gGps.altitude}, gGps.satellites, gGps.time.hour,
                     gGps.time.minute, gGps.time.second, gGps.samplesUsed};
  GpsReadoutTexts texts;
  FormatGpsReadout(r, &texts);
  SetDlgItemTextA(dialog, IDC_GPS_TIME, texts.time);
  SetDlgItemTextA(dialog, IDC_GPS_INTEGRATION, texts.integration);
  SetDlgItemTextA(dialog, IDC_GPS_LONGITUDE, texts.longitude);
  SetDlgItemTextA(dialog, IDC_GPS_LATITUDE, texts.latitude);
  SetDlgItemTextA(dialog, IDC_GPS_ALTITUDE, texts.altitude);
  SetDlgItemTextA(dialog, IDC_GPS_SATELLITES, texts.satellites);
  if (gProgramState.GPSLog) WriteGpsLog(texts.logLine);
  gHaveReading = true;
  gShownPosition = r.position;
  gShownTime = gGps.last.utcTime;
  // Read before the reader restarts, since the next TakeReading resets clockResult to 0.
  const bool clockRefused = gGps.clockResult < 0;
  // The next reader starts before the modal box below, so readings go on while it is shown.
  StartGpsReader(&gGps);
  if (clockRefused) ReportClockRefused(dialog);
}

// Takes the position and time last shown. Before the first reading there
// is nothing to take: the dialog says so and stays open.
void OnGpsTake(HWND dialog) {
  if (!gHaveReading) {
    ShowMessageBox(dialog,
                   "Noch keine GPS-Position empfangen !\nBitte warten, bis Koordinaten und Zeit angezeigt werden.",
                   kTitleNote, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ProgramState* ps = &gProgramState;
  // A refused clock is reported, but the position is still taken.
  if (!SetClockFromGps(gShownTime)) ReportClockRefused(dialog);
  ps->Longitude = gShownPosition.longitude;
  ps->Latitude = gShownPosition.latitude;
  ps->GeoHeight = gShownPosition.altitude;
  // The port closes before the dialog goes, so no reading arrives between taking and destroying.
  CloseGps();
  TYVCAP_SetPositionmarker(ps->Longitude, ps->Latitude, ps->GeoHeight, ps->GrabbPlaceMarker);
  DestroyWindow(dialog);
}

void OnGpsCommand(HWND dialog, int id) {
  ProgramState* ps = &gProgramState;
  switch (id) {
    case IDC_GPS_TAKE:
      OnGpsTake(dialog);
      break;
    case IDC_GPS_RESET:
      // The reader reads the flag at its next reading and restarts the average from one sample.
      // The init sentence resends the stored position and date.
      InterlockedExchange(&gGps.restart, 1);
      SendGpsInit(&gGps);
      break;
    case IDC_GPS_READ_ONLY:
    case IDCANCEL:
      EndGpsDialog(dialog);
      break;
    case IDC_GPS_LOG:
      ps->GPSLog = !ps->GPSLog;
      CheckDlgButton(dialog, IDC_GPS_LOG, ps->GPSLog ? BST_CHECKED : BST_UNCHECKED);
      break;
    case IDC_GPS_SYNC:
      // The reader consumes this at its next reading, which then sets the system clock and places
      // the position marker once.
      InterlockedExchange(reinterpret_cast<volatile LONG*>(&ps->GpsTransferFlag), 1);
      break;
  }
}

// A number typed into a field, blanks around it allowed; false for
// anything else.
bool ReadNumber(HWND dialog, int id, double* value) {
  char text[80];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text) return false;
  while (*end == ' ') ++end;
  // strtod skips leading blanks and only trailing spaces pass. " 12.5 " gives 12.5, while "12a"
  // and "inf" give false.
  if (*end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// The typed position, or the field to correct after its message.
bool TakeLocation(HWND dialog) {
  // Longitude must lie within ±180 and latitude within ±90. The height only has to be a number.
  static const struct {
    int id;
    double limit;
    const char* name;
  } kFields[] = {{IDC_LOCATION_LONGITUDE, 180, "Die geografische Länge"},
                 {IDC_LOCATION_LATITUDE, 90, "Die geografische Breite"},
                 {IDC_LOCATION_HEIGHT, HUGE_VAL, "Die Höhe über NN"}};
  double values[3];
  for (int i = 0; i < 3; ++i) {
    const auto& f = kFields[i];
    const bool number = ReadNumber(dialog, f.id, &values[i]);
    // Latitude 95, for example, gives "Die geografische Breite muss zwischen -90 und 90 Grad
    // liegen !".
    if (!number || std::fabs(values[i]) > f.limit) {
      if (!number)
        ShowMessageBoxF(dialog, kTitleError, MB_OK | MB_ICONSTOP, "%s ist keine Zahl !", f.name);
      else
        ShowMessageBoxF(dialog, kTitleError, MB_OK | MB_ICONSTOP, "%s muss zwischen -%.0f und %.0f Grad liegen !",
                        f.name, f.limit, f.limit);
      SetFocus(GetDlgItem(dialog, f.id));
      SendDlgItemMessageA(dialog, f.id, EM_SETSEL, 0, -1);
      return false;
    }
  }
  // Reached only when all three fields pass, so the state is never half updated.
  ProgramState* ps = &gProgramState;
  ps->Longitude = values[0];
  ps->Latitude = values[1];
  ps->GeoHeight = values[2];
  return true;
}

void ShowLocation(HWND dialog) {
  const ProgramState* ps = &gProgramState;
  const struct {
    int id;
    double value;
  } kFields[] = {{IDC_LOCATION_LONGITUDE, ps->Longitude},
                 {IDC_LOCATION_LATITUDE, ps->Latitude},
                 {IDC_LOCATION_HEIGHT, ps->GeoHeight}};
  for (const auto& f : kFields) {
    char text[64];
    // %lf prints six decimals: 13.4 shows as 13.400000.
    std::snprintf(text, sizeof text, "%lf", f.value);
    SetDlgItemTextA(dialog, f.id, text);
  }
}

void OnClimateTimer(HWND dialog) {
  double temperature, humidity;
  // A failed read leaves the previous values shown.
  if (!ReadClimateSensor(gClimatePort, &temperature, &humidity)) return;
  char text[48];
  std::snprintf(text, sizeof text, "%3.1lf °C", temperature);
  SetDlgItemTextA(dialog, IDC_CLIMATE_TEMPERATURE, text);
  std::snprintf(text, sizeof text, "%3.1lf %%", humidity);
  SetDlgItemTextA(dialog, IDC_CLIMATE_HUMIDITY, text);
}

}  // namespace

INT_PTR CALLBACK GpsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnGpsInit(dialog);
      return TRUE;
    case kGpsReadingMessage:
      OnGpsReading(dialog);
      return TRUE;
    case WM_COMMAND:
      OnGpsCommand(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndGpsDialog(dialog);
      return TRUE;
    case WM_DESTROY:
      // Also when the frame goes first: no reader may outlive the dialog.
      CloseGps();
      // Cleared only if it still names this dialog, so a newer dialog's handle is kept.
      if (gGpsDialog == dialog) gGpsDialog = nullptr;
      return TRUE;
  }
  return FALSE;
}

// The state is backed up on entry, committed when the typed values pass and restored on cancel. A
// rejected field keeps the dialog open.
INT_PTR CALLBACK LocationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      BackupProgramState(&gProgramState);
      ShowLocation(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_LOCATION_TAKE:
        case IDOK:
          if (TakeLocation(dialog)) {
            CommitProgramState(&gProgramState);
            EndDialog(dialog, 1);
          }
          return TRUE;
        case IDC_LOCATION_CANCEL:
        case IDCANCEL:
          RestoreProgramState(&gProgramState);
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// Polls a sensor on COM1 at 4800 baud, 8N1, once a second.
INT_PTR CALLBACK ClimateSensorDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      gClimateDialog = dialog;
      gClimatePort = OpenSerialPort("COM1", 4800, 8, 'N', 1.0);
      SetTimer(dialog, kClimateTimer, 1000, nullptr);
      return TRUE;
    case WM_TIMER:
      OnClimateTimer(dialog);
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      // The timer stops before the port closes, so no tick reads a closed port.
      KillTimer(dialog, kClimateTimer);
      CloseSerialPort(gClimatePort);
      gClimatePort = nullptr;
      if (gClimateDialog == dialog) gClimateDialog = nullptr;
      return TRUE;
  }
  return FALSE;
}
