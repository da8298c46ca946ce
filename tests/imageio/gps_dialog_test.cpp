// The GPS dialog from the menu of the real frame, with a receiver played by
// gps_feeder.py on COM3 (COM1 and COM2 stay silent); the typed location;
// the climate readout on COM1.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imageio/gps/gps_dialog.h"
#include "imageio/gps/gps_ids.h"
#include "imageio/gps/gps_receiver.h"
#include "imageio/gps/serial_port.h"
#include "shell/menu_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/imageio/fixed_clock.h"
#include "tests/imageio/serial_feeder.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// Title the window count below looks for, so a second menu command can be shown to reuse the open
// dialog rather than make another.
constexpr const char* kGpsTitle = "GPS-Koordinaten und GPS-Zeit";
// DialogDriver waits for a window with exactly this title before it runs a step, so the title has
// to match the resource word for word.
constexpr const char* kLocationTitle = "Manuelle Ortseingabe im Format: Grad.Gradbruchteil";

// Handles this thread's messages until done returns true or ms milliseconds pass. The default done
// never finishes early, so PumpFor(1500) simply keeps the dialog running for 1.5 s. The unsigned
// DWORD subtraction still measures the elapsed time correctly when GetTickCount wraps.
void PumpFor(DWORD ms, const std::function<bool()>& done = [] { return false; }) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < ms) {
    MSG msg;
    // Every pending message is dispatched before done is asked again, because the dialogs were
    // made on this thread and only update while it pumps.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

std::string Text(HWND dialog, int id) { return DialogDriver::ItemText(dialog, id); }

// The search goes on from at + 1, so matches may overlap: "aa" occurs 3 times in "aaaa". An empty
// part is found at every position, giving text.size() + 1.
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The log and other program files sit in the program directory, joined with a Windows backslash.
std::string ProgramFile(const char* name) { return std::string(gProgramState.ProgramDirectory) + "\\" + name; }

class GpsDialogTest : public AppTest {
 protected:
  // Every test starts from the fixed clock and the location 1, 2, 3 with logging off. These marker
  // values show later whether a dialog took a position or left the settings alone.
  void SetUp() override {
    AppTest::SetUp();
    // An assertion here ends the test before anything opens a port when the feeder is not running.
    ASSERT_FALSE(feeder::Directory().empty()) << "runs under gps_feeder.py only";
    fixedclock::Install();
    fixedclock::At(2024, 1, 1, 6, 0, 0);
    ProgramState* ps = &gProgramState;
    ps->Longitude = 1;
    ps->Latitude = 2;
    ps->GeoHeight = 3;
    ps->GPSLog = 0;
    DeleteFileA(ProgramFile("GPS.log").c_str());
    // Forgets what each port was sent before, so feeder::Received sees only this test's traffic.
    for (int port = 1; port <= 3; ++port) feeder::Forget(port);
  }
  // Closes any dialog a failed test left open, and frees its port, before the real clock comes
  // back.
  void TearDown() override {
    if (IsWindow(gGpsDialog)) SendMessageA(gGpsDialog, WM_COMMAND, IDC_GPS_READ_ONLY, 0);
    if (IsWindow(gClimateDialog)) SendMessageA(gClimateDialog, WM_CLOSE, 0, 0);
    fixedclock::Remove();
    AppTest::TearDown();
  }
  // Opens the dialog from the menu; it has found the receiver on COM3.
  HWND OpenWithReceiver() {
    // The port label proves the dialog searched the ports and settled on COM3.
    SendCommand(IDM_GPS);
    const HWND dialog = gGpsDialog;
    EXPECT_TRUE(IsWindow(dialog));
    if (dialog) {
      EXPECT_EQ("GPS ist an COM3 angeschlossen.", Text(dialog, IDC_GPS_PORT));
    }
    return dialog;
  }
};

TEST_F(GpsDialogTest, ShowsReadingsAndTakesTheWeightedMeanAndTimeAcrossMidnight) {
  struct Clock {
    int year, month, day, hour, minute, second;
  };
  const struct {
    const char* scenario;
    Clock now;
    BOOL clockTakes;
    const char* lastTime;
    Clock set;
  } cases[] = {
      // The computer is still before midnight, the receiver past it.
      {"midnight-before", {2023, 12, 31, 23, 59, 59}, TRUE, "0 : 00 : 01", {2024, 1, 1, 0, 0, 1}},
      // The computer is past midnight, the receiver not yet.
      {"midnight-after", {2024, 3, 1, 0, 0, 1}, TRUE, "23 : 59 : 59", {2024, 2, 29, 23, 59, 59}},
      // A clock that refuses is reported; the position is taken all the same.
      {"midnight-after", {2024, 3, 1, 0, 0, 1}, FALSE, "23 : 59 : 59", {2024, 2, 29, 23, 59, 59}},
  };
  // A reference to the log of every attempt to set the system clock; it is cleared for each case.
  std::vector<SYSTEMTIME>& clockSet = fixedclock::Settings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The 500 ms on the computer's clock must not reach the clock setting, which expects 0 ms.
    fixedclock::At(c.now.year, c.now.month, c.now.day, c.now.hour, c.now.minute, c.now.second, 500);
    clockSet.clear();
    // Decides whether the fixed clock accepts a setting; FALSE makes it refuse.
    fixedclock::Takes() = c.clockTakes;
    gProgramState.GPSLog = 1;
    DeleteFileA(ProgramFile("GPS.log").c_str());
    ASSERT_TRUE(feeder::Play(3, c.scenario));
    const HWND dialog = OpenWithReceiver();
    ASSERT_TRUE(dialog);
    const std::vector<feeder::Expected> expected = feeder::ExpectedReadings(3);
    // The mean and the time below need at least three readings.
    ASSERT_GE(expected.size(), 3u);
    // Waits up to 15 s for the last reading's time to appear.
    PumpFor(15000, [&] { return Text(dialog, IDC_GPS_TIME) == c.lastTime; });
    ASSERT_EQ(c.lastTime, Text(dialog, IDC_GPS_TIME));
    EXPECT_EQ(std::to_string(expected.back().satellites), Text(dialog, IDC_GPS_SATELLITES));
    // The average spans the readings of 4 satellites or more before the last.
    int averaged = 0;
    for (const feeder::Expected& e : expected) averaged += e.satellites >= 4;
    // The integration field counts seconds from the first averaged reading, so 4 averaged readings
    // show "0d 0 : 00 : 03 ". The built string only fits when that count is below 10.
    EXPECT_EQ("0d 0 : 00 : 0" + std::to_string(averaged - 1) + " ", Text(dialog, IDC_GPS_INTEGRATION));
    // Reading alone never sets the clock.
    EXPECT_TRUE(clockSet.empty());

    // Collects every message box shown from here on, so the refused-clock box can be checked.
    MessageBoxScript boxes;
    DialogDriver::Click(dialog, IDC_GPS_TAKE);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(nullptr, gGpsDialog);

    // Each reading weighs its satellites minus 3, so 4 satellites count once and 7 count four
    // times. For latitudes 50.0 with 5 satellites and 50.3 with 4, the mean is (2·50.0 + 50.3) / 3
    // = 50.1. The feeder's longitude enters with its sign flipped.
    double w = 0, lat = 0, lon = 0, alt = 0;
    for (const feeder::Expected& e : expected) {
      if (e.satellites < 4) continue;
      w += e.satellites - 3;
      lat += (e.satellites - 3) * e.latitude;
      lon += (e.satellites - 3) * -e.longitude;
      alt += (e.satellites - 3) * e.altitude;
    }
    EXPECT_NEAR(lat / w, gProgramState.Latitude, 1e-6);
    EXPECT_NEAR(lon / w, gProgramState.Longitude, 1e-6);
    EXPECT_NEAR(alt / w, gProgramState.GeoHeight, 1e-9);

    // Taking sets the clock once to the receiver's time, with the date moved across midnight: a
    // computer at 2023-12-31 23:59:59 and a receiver at 0:00:01 give 2024-01-01. A computer at
    // 2024-03-01 00:00:01 and a receiver at 23:59:59 give the leap day 2024-02-29.
    ASSERT_EQ(1u, clockSet.size());
    const SYSTEMTIME& s = clockSet[0];
    EXPECT_EQ(c.set.year, s.wYear);
    EXPECT_EQ(c.set.month, s.wMonth);
    EXPECT_EQ(c.set.day, s.wDay);
    EXPECT_EQ(c.set.hour, s.wHour);
    EXPECT_EQ(c.set.minute, s.wMinute);
    EXPECT_EQ(c.set.second, s.wSecond);
    EXPECT_EQ(0, s.wMilliseconds);
    // The position was checked above in all cases; only the box tells the refused clock apart.
    if (c.clockTakes) {
      EXPECT_EQ(0u, boxes.Count());
    } else {
      ASSERT_EQ(1u, boxes.Count());
      EXPECT_EQ("Die Systemzeit ist nicht zu setzen !", boxes.Box(0).text);
      EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
    }

    // One log line a reading, the last one as the dialog showed it.
    const std::string log = feeder::ReadAll(ProgramFile("GPS.log"));
    // Counts newlines: the log holds one line per reading sent.
    size_t lines = 0;
    for (char ch : log) lines += ch == '\n';
    EXPECT_EQ(expected.size(), lines);
    EXPECT_NE(std::string::npos, log.find(std::string(c.lastTime) + "  ")) << log;
  }
}

TEST_F(GpsDialogTest, MenuBringsBackTheOpenDialogAndItsButtonsWork) {
  ASSERT_TRUE(feeder::Play(3, "steady"));
  const HWND dialog = OpenWithReceiver();
  ASSERT_TRUE(dialog);
  // A second menu command brings back the dialog that is already open instead of creating a new
  // one.
  SendCommand(IDM_GPS);
  EXPECT_EQ(dialog, gGpsDialog);
  EXPECT_EQ(1, DialogDriver::CountWindows(kGpsTitle));

  // "GPS.log" switches the setting.
  DialogDriver::Click(dialog, IDC_GPS_LOG);
  // Each click flips both the setting and the checkbox.
  EXPECT_EQ(1, gProgramState.GPSLog);
  EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(dialog, IDC_GPS_LOG));
  DialogDriver::Click(dialog, IDC_GPS_LOG);
  EXPECT_EQ(0, gProgramState.GPSLog);

  // "Sychronisieren" has the next reading set the clock.
  PumpFor(5000, [&] { return !Text(dialog, IDC_GPS_TIME).empty(); });
  DialogDriver::Click(dialog, IDC_GPS_SYNC);
  // The flag stays set until the next reading has set the clock, then it is cleared.
  EXPECT_EQ(1, gProgramState.GpsTransferFlag);
  PumpFor(5000, [] { return !fixedclock::Settings().empty(); });
  ASSERT_EQ(1u, fixedclock::Settings().size());
  EXPECT_EQ(0, gProgramState.GpsTransferFlag);
  EXPECT_EQ(12, fixedclock::Settings()[0].wHour);
  EXPECT_EQ(1, fixedclock::Settings()[0].wDay);

  // "Reset" sends the initialisation sentence once more and starts the average anew.
  PumpFor(3000, [&] { return Text(dialog, IDC_GPS_INTEGRATION) != "0d 0 : 00 : 00 "; });
  DialogDriver::Click(dialog, IDC_GPS_RESET);
  PumpFor(3000, [&] { return Text(dialog, IDC_GPS_INTEGRATION) == "0d 0 : 00 : 00 "; });
  EXPECT_EQ("0d 0 : 00 : 00 ", Text(dialog, IDC_GPS_INTEGRATION));
  const std::string sent = feeder::Received(3);
  // One initialisation sentence is sent when the dialog opens and one by the reset.
  EXPECT_EQ(2, CountOf(sent, "$PSRF104")) << sent;

  // "Nur lesen" takes nothing and frees the port.
  DialogDriver::Click(dialog, IDC_GPS_READ_ONLY);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, gGpsDialog);
  // The location keeps its marker value, and the only clock setting is the one from
  // Sychronisieren.
  EXPECT_EQ(1, gProgramState.Longitude);
  EXPECT_EQ(1u, fixedclock::Settings().size());
  // Reopening COM3 succeeds only if the dialog closed its handle.
  const HANDLE port = OpenSerialPort("COM3", 4800, 8, 'N', 1.0);
  EXPECT_TRUE(port);
  CloseSerialPort(port);
}

// A receiver without a fix: "Übernehmen" has nothing to take, says so and
// leaves the dialog open, the settings and the clock as they were.
TEST_F(GpsDialogTest, TakeBeforeTheFirstReadingSaysSoAndKeepsTheDialog) {
  ASSERT_TRUE(feeder::Play(3, "no-fix"));
  const HWND dialog = OpenWithReceiver();
  ASSERT_TRUE(dialog);
  // No time appears while the receiver has no fix.
  PumpFor(1500);
  ASSERT_EQ("", Text(dialog, IDC_GPS_TIME));
  MessageBoxScript boxes;
  DialogDriver::Click(dialog, IDC_GPS_TAKE);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(dialog, gGpsDialog);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Noch keine GPS-Position empfangen !\nBitte warten, bis Koordinaten und Zeit angezeigt werden.",
            boxes.Box(0).text);
  EXPECT_EQ("Programmhinweis", boxes.Box(0).title);
  // The box belongs to the GPS dialog, which stays open behind it.
  EXPECT_EQ(dialog, boxes.Box(0).owner);
  EXPECT_EQ(1, gProgramState.Longitude);
  EXPECT_EQ(2, gProgramState.Latitude);
  EXPECT_EQ(3, gProgramState.GeoHeight);
  EXPECT_TRUE(fixedclock::Settings().empty());
  // The reader goes on; "Nur lesen" still closes and frees the port.
  PumpFor(600);
  DialogDriver::Click(dialog, IDC_GPS_READ_ONLY);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, gGpsDialog);
  const HANDLE port = OpenSerialPort("COM3", 4800, 8, 'N', 1.0);
  EXPECT_TRUE(port);
  CloseSerialPort(port);
}

// No scenario plays, so no port answers and the menu opens the typed location instead of the GPS
// dialog.
TEST_F(GpsDialogTest, WithoutReceiverTheLocationIsTyped) {
  DialogDriver driver;
  driver.Then(kLocationTitle, [](HWND d) {
    // The fields start from the current settings with six decimals.
    EXPECT_EQ("1.000000", Text(d, IDC_LOCATION_LONGITUDE));
    EXPECT_EQ("2.000000", Text(d, IDC_LOCATION_LATITUDE));
    EXPECT_EQ("3.000000", Text(d, IDC_LOCATION_HEIGHT));
    DialogDriver::SetItemText(d, IDC_LOCATION_LONGITUDE, "-7.1");
    DialogDriver::SetItemText(d, IDC_LOCATION_LATITUDE, "50.8");
    DialogDriver::SetItemText(d, IDC_LOCATION_HEIGHT, "120");
    DialogDriver::Click(d, IDC_LOCATION_TAKE);
  });
  SendCommand(IDM_GPS);
  // Done shows the step ran; the location window was actually opened.
  EXPECT_TRUE(driver.Done());
  // The GPS dialog closes itself once a typed location is taken.
  PumpFor(2000, [] { return !IsWindow(gGpsDialog); });
  EXPECT_FALSE(IsWindow(gGpsDialog));
  EXPECT_EQ(nullptr, gGpsDialog);
  EXPECT_DOUBLE_EQ(-7.1, gProgramState.Longitude);
  EXPECT_DOUBLE_EQ(50.8, gProgramState.Latitude);
  EXPECT_DOUBLE_EQ(120, gProgramState.GeoHeight);
  // Nothing was sent to the silent ports.
  for (int port = 1; port <= 3; ++port) EXPECT_EQ("", feeder::Received(port)) << port;
}

TEST_F(GpsDialogTest, LocationRefusesWhatIsNoPosition) {
  const struct {
    const char *longitude, *latitude, *height;
    const char* box;
  } cases[] = {
      {" -7.1 ", "50.8", "120", nullptr},
      {"-180", "-90", "1e3", nullptr},
      {"abc", "50.8", "120", "Die geografische Länge ist keine Zahl !"},
      {"7,1", "50.8", "120", "Die geografische Länge ist keine Zahl !"},
      {"180.5", "50.8", "120", "Die geografische Länge muss zwischen -180 und 180 Grad liegen !"},
      {"7.1", "-91", "120", "Die geografische Breite muss zwischen -90 und 90 Grad liegen !"},
      {"7.1", "", "120", "Die geografische Breite ist keine Zahl !"},
      {"7.1", "50.8", "inf", "Die Höhe über NN ist keine Zahl !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longitude + std::string(" ") + c.latitude + " " + c.height);
    gProgramState.Longitude = 1;
    gProgramState.Latitude = 2;
    gProgramState.GeoHeight = 3;
    gProgramState.Scale = 4.5;
    MessageBoxScript boxes;
    DialogDriver driver;
    driver.Then(kLocationTitle, [&](HWND d) {
      DialogDriver::SetItemText(d, IDC_LOCATION_LONGITUDE, c.longitude);
      DialogDriver::SetItemText(d, IDC_LOCATION_LATITUDE, c.latitude);
      DialogDriver::SetItemText(d, IDC_LOCATION_HEIGHT, c.height);
      // Changed inside the dialog, so the assertion below can show that cancelling restores every
      // setting, not only the three typed ones.
      gProgramState.Scale = 9;   // anything the dialog's cancel must undo
      DialogDriver::Click(d, IDC_LOCATION_TAKE);
    });
    // After an error box the dialog stays open, so a second step cancels it.
    if (c.box) driver.Then(kLocationTitle, [](HWND d) { DialogDriver::Click(d, IDC_LOCATION_CANCEL); });
    // Run modally with the frame as owner; the result is 1 when taken and 0 when cancelled.
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "ortseingabe", Frame(), LocationDlgProc, 0);
    EXPECT_TRUE(driver.Done());
    if (!c.box) {
      EXPECT_EQ(1, result);
      EXPECT_EQ(0u, boxes.Count());
      // strtod skips leading blanks and stops at trailing ones, so " -7.1 " gives -7.1.
      EXPECT_DOUBLE_EQ(std::strtod(c.longitude, nullptr), gProgramState.Longitude);
      EXPECT_DOUBLE_EQ(std::strtod(c.latitude, nullptr), gProgramState.Latitude);
      EXPECT_DOUBLE_EQ(std::strtod(c.height, nullptr), gProgramState.GeoHeight);
      continue;
    }
    EXPECT_EQ(0, result);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(c.box, boxes.Box(0).text);
    EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
    // Cancelled: every setting as before the dialog opened.
    EXPECT_EQ(1, gProgramState.Longitude);
    EXPECT_EQ(2, gProgramState.Latitude);
    EXPECT_EQ(3, gProgramState.GeoHeight);
    EXPECT_EQ(4.5, gProgramState.Scale);
  }
}

TEST_F(GpsDialogTest, ClimateReadoutShowsTheSensorAndFreesThePort) {
  ASSERT_TRUE(feeder::Play(1, "climate"));
  const HWND dialog =
      CreateDialogParamA(GetModuleHandleA(nullptr), "KLIMAWERTE", Frame(), ClimateSensorDlgProc, 0);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog, gClimateDialog);
  EXPECT_EQ("Klimawerte am Beobachtungsort", DialogDriver::Title(dialog));
  // Waits up to 10 s for the sensor's first humidity value.
  PumpFor(10000, [&] { return !Text(dialog, IDC_CLIMATE_HUMIDITY).empty(); });
  EXPECT_EQ("-1.0 °C", Text(dialog, IDC_CLIMATE_TEMPERATURE));
  EXPECT_EQ("50.0 %", Text(dialog, IDC_CLIMATE_HUMIDITY));
  // WM_CLOSE destroys the dialog synchronously and clears gClimateDialog.
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, gClimateDialog);
  // Opening COM1 succeeds only if the readout released it.
  const HANDLE port = OpenSerialPort("COM1", 4800, 8, 'N', 1.0);
  EXPECT_TRUE(port);
  CloseSerialPort(port);
}

TEST_F(GpsDialogTest, ClimateReadoutWithoutItsPort) {
  // The unplugged scenario makes COM1 fail to open, and the box appears while the dialog is still
  // being created.
  ASSERT_TRUE(feeder::Play(1, "unplug"));
  MessageBoxScript boxes;
  const HWND dialog =
      CreateDialogParamA(GetModuleHandleA(nullptr), "KLIMAWERTE", Frame(), ClimateSensorDlgProc, 0);
  // The dialog is created all the same, without a port.
  ASSERT_TRUE(dialog);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Serieller Port COM1 ist nicht zu öffnen !", boxes.Box(0).text);
  PumpFor(1500);   // its timer reads nothing
  EXPECT_EQ("", Text(dialog, IDC_CLIMATE_TEMPERATURE));
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, gClimateDialog);
  // Plugs COM1 back in so later tests can open it.
  EXPECT_TRUE(feeder::Play(1, "plug"));
}

}  // namespace
