// The batch and batch-resume dialogs opened through the program's menu under
// Wine, with real stacking runs: jobs defined for several series at once
// through the one-page dialog, a batch of three run to the end (and the
// shutdown asked for through the seam), "&Pause" after the first job and a
// resume that finishes the others with the same results, "&Abbruch" in the
// middle, broken "batch.tmp" files and results that would replace raw frames.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "shell/menu_ids.h"
#include "stack_test_host.h"
#include "stacking/batch/batch_dialogs.h"
#include "stacking/batch/batch_ids.h"
#include "stacking/setup/setup_ids.h"
#include "synthetic_series.h"
#include "tests/app/app_fixture.h"
#include "tests/imageio/picture_fixtures.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/dialog_driver.h"
#include "tests/shell/testkit/dialog_resource.h"
#include "tests/shell/testkit/message_script.h"

namespace {

namespace fs = std::filesystem;
using stacktest::FileBytes;

constexpr char kBatchTitle[] = "Stapelverarbeitung zum Überlagern von Bildserien";
constexpr char kResumeTitle[] = "Stapelverarbeitung zum Überlagern von Bildserien fortsetzen";
constexpr char kClassicTitle[] = "Überlagern von Bildserien";
constexpr char kWizardTitle[] = "Überlagern von Bildserien, Schritt für Schritt";
constexpr char kFinished[] = "Batch fertig abgearbeitet !";

int gShutdowns = 0;
void CountShutdown(ProgramState*) { ++gShutdowns; }

// LB_GETCOUNT returns the number of lines in the batch list. A fresh dialog that has only just
// been defined holds one line per job.
int ListCount(HWND dlg) { return int(SendDlgItemMessageA(dlg, IDC_BATCH_LIST, LB_GETCOUNT, 0, 0)); }
// LB_GETTEXT takes no buffer length, so the buffer must be large enough for the longest line the
// list can hold. Each line reads "source -> target", as the tests compare it.
std::string ListLine(HWND dlg, int i) {
  char line[2200] = "";
  SendDlgItemMessageA(dlg, IDC_BATCH_LIST, LB_GETTEXT, WPARAM(i), LPARAM(line));
  return line;
}

// Each test starts with three numbered five-frame series in a scratch folder. The global settings
// are set so that a job stacks a whole series to a PNG with one worker, and the shutdown seam is
// redirected to a counter.
class BatchDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    synth::SeriesSpec spec;
    spec.width = 96;
    spec.height = 72;
    spec.radius = 20;
    spec.frames = 5;
    spec.maxShift = 8;
    spec.lowContrastFrame = -1;
    // The seed is raised before each series, so a_, b_ and c_ hold different frames. The check
    // that the results of a_ and b_ differ depends on this.
    for (const char* prefix : {"a_", "b_", "c_"}) {
      spec.seed += 3;
      const synth::Series s = synth::MakeSeries(spec);
      // Numbering starts at 1, which gives the names "a_001.fts" to "a_005.fts" that Series() and
      // the choosers expect.
      synth::WriteNumbered(s, dir_ / prefix, ".fts", 1);
    }
    // The whole settings block is copied byte for byte before anything in it is changed.
    saved_ = std::make_unique<ProgramState>();
    std::memcpy(saved_.get(), &gProgramState, sizeof gProgramState);
    ProgramState& ps = gProgramState;
    ps.WorkerLimit = 1;
    ps.Addpicsource = 2;
    ps.FitMethod = 1;
    ps.CheckMethod = 2;
    ps.Qualitycheck = 1;
    ps.CheckSelection = 0.6;
    ps.Checkmix = 0.5;
    ps.Checkarea = 0.5;
    ps.Interlace = ps.Superres = ps.Subpixelfactor = ps.SubpixPart = ps.SubpixOrigsize = 0;
    ps.IsDarkcurrent = ps.IsFlatfield = ps.IsNoisefilter = ps.RGBCorrection = ps.FitImageEqualizing = 0;
    ps.HotPixelList.RemoveHotPixel = 0;
    ps.Safetycopy = 0;
    ps.Protokoll = 0;
    // With Classicbatch set, "&Job definieren ..." and "&Einzeljob definieren ..." open the
    // one-page dialog (kClassicTitle). The test that clears it gets the step-by-step dialog
    // instead.
    ps.Classicbatch = 1;
    ps.RecenterFormat = 5;   // PNG in the shared list
    ps.Scalefactor = 1.0;
    // Points the program at the scratch folder that holds the series.
    std::snprintf(ps.CurrentPath, sizeof ps.CurrentPath, "%s", dir_.path().string().c_str());
    gShutdowns = 0;
    // Every shutdown that a batch asks for now only increments gShutdowns, which was reset just
    // above.
    SetShutdownRequest(CountShutdown);
  }
  void TearDown() override {
    // The seam is cleared before the base teardown, and WorkerLimit is taken back from the copy
    // made in SetUp.
    SetShutdownRequest(nullptr);
    gProgramState.WorkerLimit = saved_->WorkerLimit;
    AppTest::TearDown();
  }
  // The first frame of a series is the name that a job lists as its source. Result() is the same
  // name with ".png", the target that the batch list shows.
  std::string Series(const char* prefix) const { return dir_ / (std::string(prefix) + "001.fts"); }
  std::string Result(const char* prefix) const { return dir_ / (std::string(prefix) + "001.png"); }
  // ProgramDirectory is joined with a backslash, the same place where the dialogs keep a paused
  // batch.
  std::string BatchFile() const { return std::string(gProgramState.ProgramDirectory) + "\\batch.tmp"; }

  // Runs the batch with shutdown ticked, calling `atJobTwo` from inside it as
  // job 2 starts (job 1's result written): a timer tick may come only after
  // the last job.
  void RunStoppingAtJobTwo(HWND dlg, const std::function<void()>& atJobTwo) {
    DialogDriver::Click(dlg, IDC_BATCH_SHUTDOWN);
    // The watch sees every text the target label takes. It ignores the first job's target and acts
    // only once b_'s result is named, which means job 2 has begun.
    const TextWatch watch(GetDlgItem(dlg, IDC_BATCH_TARGET), [&](const std::string& target) {
      if (target != Result("b_")) return;
      EXPECT_TRUE(fs::exists(Result("a_")));
      atJobTwo();
    });
    // The whole batch runs inside this click, so the callback fires before Click returns.
    DialogDriver::Click(dlg, IDC_BATCH_RUN);
  }

  // "&Job definieren ..." for the three series, the one-page dialog confirmed.
  void DefineThree(DialogDriver* driver, ChooserScript* choosers) {
    // The three first frames are queued as the answer to the next multi-select file chooser, which
    // "&Job definieren ..." opens.
    choosers->ChooseFiles(dir_.path().string(), {"a_001.fts", "b_001.fts", "c_001.fts"});
    driver->Then(kBatchTitle, [](HWND dlg) {
      // RecenterFormat 5 from SetUp must show up as the preselected output format.
      EXPECT_EQ("PNG-Format (*.PNG)", DialogDriver::ItemText(dlg, IDC_BATCH_FORMAT));
      DialogDriver::Click(dlg, IDC_BATCH_MULTI);
    });
    driver->Then(kClassicTitle, [](HWND dlg) {
      // In batch mode the one-page dialog shows this status line. Its "&Pause" button then takes
      // the settings as the job definition and goes back to the batch dialog.
      EXPECT_EQ("Einstellung der Batchaufgabe", DialogDriver::ItemText(dlg, IDC_CL_STATUS));
      DialogDriver::Click(dlg, IDC_CL_PAUSE);
    });
  }

  pictures::ScratchDir dir_;
  std::unique_ptr<ProgramState> saved_;
};

TEST_F(BatchDialogTest, TemplatesHoldTheirControls) {
  // Reads the dialog templates straight from the resources, without opening a dialog, and checks
  // their captions and buttons.
  DialogResourceProbe batch("batchprocess");
  ASSERT_TRUE(batch.Ok());
  EXPECT_EQ(kBatchTitle, batch.Title());
  const std::pair<int, const char*> texts[] = {
      {IDC_BATCH_SINGLE, "&Einzeljob definieren ..."}, {IDC_BATCH_MULTI, "&Job definieren ..."},
      {IDC_BATCH_CLEAR, "&Löschen"},                  {IDC_BATCH_CLASSIC, "Classicmodus"},
      {IDC_BATCH_SHUTDOWN, "Nach Abarbeitung Computer runterfahren"}, {IDC_BATCH_RUN, "&Batch abarbeiten"},
      {IDC_BATCH_PAUSE, "&Pause"},                    {IDC_BATCH_CANCEL, "&Abbruch"}};
  for (const auto& t : texts) EXPECT_EQ(t.second, batch.Text(t.first)) << t.first;
  EXPECT_LE(batch.Size().cx, 800);
  EXPECT_LE(batch.Size().cy, 600);
  const auto labels = batch.Texts();
  EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), "Batchliste (maximal 50 Jobs)"));

  DialogResourceProbe resume("batchweiter");
  ASSERT_TRUE(resume.Ok());
  EXPECT_EQ(kResumeTitle, resume.Title());
  // The resume dialog can only run, pause or cancel the jobs that are left. None of the buttons
  // that define or clear jobs, and no format choice, may be in it.
  for (int id : {IDC_BATCH_CLEAR, IDC_BATCH_MULTI, IDC_BATCH_CLASSIC, IDC_BATCH_SINGLE, IDC_BATCH_FORMAT})
    EXPECT_FALSE(resume.Has(id)) << id;
  const auto resumeLabels = resume.Texts();
  EXPECT_NE(resumeLabels.end(), std::find(resumeLabels.begin(), resumeLabels.end(), "Verbleibende Batchliste"));
}

// What a paused batch says before its dialog closes.
constexpr const char* kPausedNote =
    "Der Batch ist angehalten.\n\"Batch wiederaufnehmen\" im Menü \"Bildüberlagern\" setzt ihn fort.";

// Three jobs to the end, then the same batch paused after its first job and
// resumed: the resumed jobs give the same pictures.
TEST_F(BatchDialogTest, ABatchRunsToTheEndAndAPausedOneResumesToTheSameResults) {
  // The script records every message box across all three runs. The counts checked after each
  // block are therefore running totals.
  MessageBoxScript boxes;
  {
    ChooserScript choosers;
    DialogDriver driver(120000);
    DefineThree(&driver, &choosers);
    driver.Then(kBatchTitle, [&](HWND dlg) {
      ASSERT_EQ(3, ListCount(dlg));
      // Row 0 is the a_ job, the first of the three chosen files.
      EXPECT_EQ(Series("a_") + " -> " + Result("a_"), ListLine(dlg, 0));
      DialogDriver::HoldForAShot();
      DialogDriver::Click(dlg, IDC_BATCH_SHUTDOWN);
      DialogDriver::Click(dlg, IDC_BATCH_RUN);
    });
    // Until polls the dialog until the status reads kFinished. At that point the cancel button has
    // become "&Beenden" and the list is empty.
    driver.Until(kBatchTitle, [](HWND dlg) {
      if (DialogDriver::ItemText(dlg, IDC_BATCH_STATUS) != kFinished) return false;
      EXPECT_EQ("&Beenden", DialogDriver::ItemText(dlg, IDC_BATCH_CANCEL));
      EXPECT_EQ(0, ListCount(dlg));
      EXPECT_EQ(1, gShutdowns) << "a finished batch asks for the shutdown once";
      DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
      return true;
    });
    SendCommand(IDM_BATCH);
    EXPECT_TRUE(driver.Done());
  }
  // A clean run shows no box. If one did appear, its text is printed.
  EXPECT_EQ(0u, boxes.Count()) << (boxes.Count() ? boxes.Box(0).text : "");
  // A batch that ran to its end leaves no "batch.tmp" behind.
  EXPECT_FALSE(fs::exists(BatchFile()));
  std::vector<std::vector<uint8_t>> results;
  for (const char* p : {"a_", "b_", "c_"}) {
    results.push_back(FileBytes(Result(p)));
    EXPECT_FALSE(results.back().empty()) << p;
    // The results are removed so that the paused and resumed runs below must write them again
    // before their bytes can be compared.
    fs::remove(Result(p));
  }
  // Different series give different pictures, so the byte comparisons later prove more than a
  // constant output.
  EXPECT_NE(results[0], results[1]);

  gShutdowns = 0;
  {
    ChooserScript choosers;
    DialogDriver driver(120000);
    DefineThree(&driver, &choosers);
    HWND batch = nullptr;
    driver.Then(kBatchTitle, [&](HWND dlg) {
      batch = dlg;
      // The pause is clicked as job 2 starts. Job 1's PNG has already been written and b_'s must
      // not be.
      RunStoppingAtJobTwo(dlg, [&] { DialogDriver::Click(dlg, IDC_BATCH_PAUSE); });
    });
    SendCommand(IDM_BATCH);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(0, DialogDriver::CountWindows(kBatchTitle));
    // Before it closed, the dialog said how the batch goes on.
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ(kPausedNote, boxes.Box(0).text);
    EXPECT_EQ("Programmhinweis", boxes.Box(0).title);
    // The note is owned by the batch dialog itself, not by the main frame.
    EXPECT_EQ(batch, boxes.Box(0).owner);
  }
  // Shutdown was ticked in RunStoppingAtJobTwo, but a paused batch still never calls the seam.
  EXPECT_EQ(0, gShutdowns) << "a pause never shuts down";
  EXPECT_FALSE(fs::exists(Result("b_")));
  const auto file = FileBytes(BatchFile());
  // The saved batch is an 8-byte header followed by all three jobs. The job that is already done
  // is kept too.
  ASSERT_EQ(8 + 3 * kBatchJobBytes, file.size());
  // Byte 0 is the job count, 3. Byte 4 is the index of the next job to run: 1, because job 0 (a_)
  // finished before the pause.
  EXPECT_EQ(3, file[0]);
  EXPECT_EQ(1, file[4]);
  // A saved batch enables "Batch wiederaufnehmen" in the menu.
  EXPECT_EQ(0u, MenuState(IDM_BATCH_RESUME) & MF_GRAYED);

  {
    DialogDriver driver(120000);
    driver.Then(kResumeTitle, [&](HWND dlg) {
      // The resume dialog lists only the jobs from the saved index onwards: b_ and c_.
      ASSERT_EQ(2, ListCount(dlg));
      EXPECT_EQ(Series("b_") + " -> " + Result("b_"), ListLine(dlg, 0));
      DialogDriver::HoldForAShot();
      DialogDriver::Click(dlg, IDC_BATCH_RUN);
    });
    driver.Until(kResumeTitle, [](HWND dlg) {
      if (DialogDriver::ItemText(dlg, IDC_BATCH_STATUS) != kFinished) return false;
      DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
      return true;
    });
    SendCommand(IDM_BATCH_RESUME);
    EXPECT_TRUE(driver.Done());
  }
  // Resuming adds no box to the one pause note from the second run.
  EXPECT_EQ(1u, boxes.Count()) << (boxes.Count() > 1 ? boxes.Box(1).text : "");
  // a_'s PNG comes from the paused run and the other two from the resumed run. All three must
  // match the bytes from the uninterrupted run.
  EXPECT_EQ(results[0], FileBytes(Result("a_")));
  EXPECT_EQ(results[1], FileBytes(Result("b_")));
  EXPECT_EQ(results[2], FileBytes(Result("c_")));
  EXPECT_FALSE(fs::exists(BatchFile()));
  // After a resumed batch ends, the file is gone and the menu item is greyed again.
  EXPECT_TRUE(MenuState(IDM_BATCH_RESUME) & MF_GRAYED);
}

// "&Pause" before the batch runs keeps it whole in "batch.tmp"; the dialog
// says how it goes on before it closes.
TEST_F(BatchDialogTest, APauseBeforeTheRunSaysHowTheBatchGoesOn) {
  MessageBoxScript boxes;
  ChooserScript choosers;
  DialogDriver driver(120000);
  DefineThree(&driver, &choosers);
  HWND batch = nullptr;
  driver.Then(kBatchTitle, [&](HWND dlg) {
    batch = dlg;
    DialogDriver::Click(dlg, IDC_BATCH_PAUSE);
  });
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(0, DialogDriver::CountWindows(kBatchTitle));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ(kPausedNote, boxes.Box(0).text);
  EXPECT_EQ(batch, boxes.Box(0).owner);
  const auto file = FileBytes(BatchFile());
  ASSERT_EQ(8 + 3 * kBatchJobBytes, file.size());
  // The index at byte 4 stays 0 because the pause came before the run, and all three jobs are
  // kept.
  EXPECT_EQ(0, file[4]) << "no job started";
  EXPECT_FALSE(fs::exists(Result("a_")));
}

TEST_F(BatchDialogTest, AbbruchStartsNoFurtherJobAndNeverShutsDown) {
  MessageBoxScript boxes;
  ChooserScript choosers;
  DialogDriver driver(120000);
  DefineThree(&driver, &choosers);
  driver.Then(kBatchTitle, [&](HWND dlg) {
    RunStoppingAtJobTwo(dlg, [&] {
      // Abbruch only asks the running job to stop. The dialog is checked from inside the job,
      // before the click's effect has unwound.
      DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
      EXPECT_TRUE(IsWindow(dlg)) << "open until the running job has stopped";
    });
  });
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(0, DialogDriver::CountWindows(kBatchTitle));
  // Job 2 was stopped before it could write its result, and job 3 never began.
  EXPECT_FALSE(fs::exists(Result("b_")));
  EXPECT_FALSE(fs::exists(Result("c_")));
  EXPECT_EQ(0, gShutdowns);
  // Unlike a pause, an abort saves no batch to resume.
  EXPECT_FALSE(fs::exists(BatchFile()));
  // The stopped batch leaves the global settings as SetUp set them.
  EXPECT_DOUBLE_EQ(0.6, gProgramState.CheckSelection);
}

// A job whose result cannot be saved is not done: the run says why, the
// batch goes on with the next job and its end names the failed one.
TEST_F(BatchDialogTest, AJobWithoutItsResultIsCountedAsFailed) {
  // A folder with a file in it where the second job's result would go.
  fs::create_directories(fs::path(Result("b_")) / "drin");
  MessageBoxScript boxes;
  ChooserScript choosers;
  DialogDriver driver(120000);
  DefineThree(&driver, &choosers);
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_RUN); });
  driver.Until(kBatchTitle, [](HWND dlg) {
    const std::string status = DialogDriver::ItemText(dlg, IDC_BATCH_STATUS);
    // rfind with position 0 tests whether the status starts with "Batch ". That matches both the
    // success and the failure summary, so the wait ends whichever one comes.
    if (status.rfind("Batch ", 0) != 0) return false;
    // 1 of 3: only b_ failed. The batch did not stop at b_, because c_'s result exists.
    EXPECT_EQ("Batch abgearbeitet, 1 von 3 Jobs fehlgeschlagen !", status);
    DialogDriver::HoldForAShot();
    DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
    return true;
  });
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(fs::exists(Result("a_")));
  EXPECT_TRUE(fs::exists(Result("c_")));
  // One box for the failed save, the saver's.
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Bild " + Result("b_") + "\n im PNG-Format nicht zu speichern !", boxes.Box(0).text);
}

TEST_F(BatchDialogTest, BrokenBatchFilesAreRefused) {
  // Builds a zero-filled file image with the count and the index in its first 8 bytes, room for
  // the given number of jobs, and any extra bytes after them.
  const auto head = [](int32_t count, int32_t index, size_t jobs, size_t extra) {
    std::vector<uint8_t> b(8 + jobs * kBatchJobBytes + extra, 0);
    std::memcpy(&b[0], &count, 4);
    std::memcpy(&b[4], &index, 4);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short", {1, 0}},
      {"wrong count", head(3, 0, 2, 0)},
      {"index past the end", head(2, 3, 2, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Each case overwrites the batch file in the program directory before the resume command
      // reads it.
      FILE* f = std::fopen(BatchFile().c_str(), "wb");
      ASSERT_NE(nullptr, f);
      std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
      std::fclose(f);
    }
    // No batch ran, so the resume item is enabled by hand to let the command through.
    EnableMenuItem(GetMenu(Frame()), IDM_BATCH_RESUME, MF_BYCOMMAND | MF_ENABLED);
    // Declared inside the loop, so each case counts its own boxes from zero.
    MessageBoxScript boxes;
    SendCommand(IDM_BATCH_RESUME);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_NE(std::string::npos, boxes.Box(0).text.find("beschädigt"));
    EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
    EXPECT_EQ(0, DialogDriver::CountWindows(kResumeTitle));
    // A refused file is neither deleted nor rewritten.
    EXPECT_EQ(c.bytes, FileBytes(BatchFile())) << "the file is left for a look";
  }
}

// A result named like a raw frame is no job: "mars0001.bmp" stacked into
// BMP would replace the series' first picture.
TEST_F(BatchDialogTest, AResultThatWouldReplaceARawFrameIsRefused) {
  // With FITS output, a_'s result would be named "a_001.fts", the series' own first frame.
  gProgramState.RecenterFormat = 1;   // FITS, as the series
  const auto before = FileBytes(Series("a_"));
  MessageBoxScript boxes;
  ChooserScript choosers;
  // Three chooser answers in order: the file selection for the multi job, the source of the single
  // job, and then its target b_003.fts, an existing frame.
  choosers.ChooseFiles(dir_.path().string(), {"a_001.fts"});
  choosers.Choose(Series("b_"));
  choosers.Choose(dir_ / "b_003.fts");
  DialogDriver driver(60000);
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_MULTI); });
  driver.Then(kBatchTitle, [](HWND dlg) {
    // The multi job was refused, so nothing was added.
    EXPECT_EQ(0, ListCount(dlg));
    DialogDriver::Click(dlg, IDC_BATCH_SINGLE);
  });
  driver.Then(kClassicTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CL_PAUSE); });
  driver.Then(kBatchTitle, [](HWND dlg) {
    // The single job with a raw frame as its target was refused too.
    EXPECT_EQ(0, ListCount(dlg));
    // An empty list runs nothing.
    DialogDriver::Click(dlg, IDC_BATCH_RUN);
    // Running an empty list does not report a finished batch.
    EXPECT_NE(kFinished, DialogDriver::ItemText(dlg, IDC_BATCH_STATUS));
    DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
  });
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  // The save chooser asks before it names an existing file.
  ASSERT_EQ(3u, boxes.Count());
  // Boxes 0 and 2 are the two refusals, for the multi and the single job. Box 1 is the chooser's
  // own question about the existing file.
  for (size_t i : {0u, 2u}) EXPECT_NE(std::string::npos, boxes.Box(i).text.find("Rohbild")) << i;
  // Neither refusal touched the first frame.
  EXPECT_EQ(before, FileBytes(Series("a_")));
}

// "&Einzeljob definieren ..." while the settings still hold a video source:
// a picture makes its job a numbered series, a video a video job, and the
// step-by-step set-up shows that in step 1. The video here cannot be read:
// the batch says that one of its two jobs failed and keeps that one listed.
TEST_F(BatchDialogTest, SingleJobsReadWhatWasChosenAndAFailedJobIsCounted) {
  // Clears Classicbatch so that single jobs open the step-by-step dialog, and sets Addpicsource to
  // 0 so the settings hold a video source.
  gProgramState.Classicbatch = 0;
  gProgramState.Addpicsource = 0;
  const std::string broken = dir_ / "kaputt.avi";
  // 3000 bytes of 'x', a file with an ".avi" name that the video reader cannot read.
  pictures::WriteBytes(broken, pictures::Bytes(3000, 'x'));
  MessageBoxScript boxes;
  ChooserScript choosers;
  // Four chooser answers in order: the source and target of the picture job, then the source and
  // target of the video job.
  choosers.Choose(Series("a_")).Choose(Result("a_")).Choose(broken).Choose(dir_ / "kaputt.png");
  const auto defineWith = [](const char* line1) {
    return [line1](HWND dlg) {
      EXPECT_EQ(line1, DialogDriver::ItemText(dlg, IDC_WZ_LINE1));
      DialogDriver::HoldForAShot();
      // Going back must leave step 1 as it was before "&Pause" takes the job.
      DialogDriver::Click(dlg, IDC_WZ_PREVIOUS);
      EXPECT_EQ(line1, DialogDriver::ItemText(dlg, IDC_WZ_LINE1));
      DialogDriver::Click(dlg, IDC_WZ_PAUSE);
    };
  };
  std::string status;
  std::vector<std::string> left;
  DialogDriver driver(120000);
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_SINGLE); });
  driver.Then(kWizardTitle, defineWith("1. Bilder mit aufsteigender Endnummer, Vollbildmodus"));
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_SINGLE); });
  driver.Then(kWizardTitle, defineWith("1. Bilder aus AVI, Vollbildmodus"));
  driver.Then(kBatchTitle, [&](HWND dlg) {
    ASSERT_EQ(2, ListCount(dlg));
    DialogDriver::Click(dlg, IDC_BATCH_RUN);
    // The batch ran inside the click, so the status and the remaining list are read right after
    // it.
    status = DialogDriver::ItemText(dlg, IDC_BATCH_STATUS);
    for (int i = 0; i < ListCount(dlg); ++i) left.push_back(ListLine(dlg, i));
    DialogDriver::HoldForAShot();
    DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
  });
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  EXPECT_FALSE(FileBytes(Result("a_")).empty());
  EXPECT_EQ("Batch abgearbeitet, 1 von 2 Jobs fehlgeschlagen !", status);
  // Only the failed video job stays in the list. The picture job that succeeded was taken out.
  EXPECT_EQ(std::vector<std::string>{broken + " -> " + dir_ / "kaputt.png"}, left);
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("AVI-Format unbekannt !", boxes.Box(0).text);
}

TEST_F(BatchDialogTest, AtFiftyJobsNoMoreAreAdded) {
  MessageBoxScript boxes;
  ChooserScript choosers;
  std::vector<std::string> names;
  // 49 names for one multi job. The frames are not on disk, but defining a job only records the
  // names.
  for (int i = 0; i < 49; ++i) names.push_back("x" + std::to_string(i) + "_001.fts");
  choosers.ChooseFiles(dir_.path().string(), names);
  // The next multi selection offers three series where only one free place is left.
  choosers.ChooseFiles(dir_.path().string(), {"a_001.fts", "b_001.fts", "c_001.fts"});
  DialogDriver driver(60000);
  driver.Then(kBatchTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_BATCH_MULTI); });
  driver.Then(kClassicTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CL_PAUSE); });
  driver.Then(kBatchTitle, [](HWND dlg) {
    EXPECT_EQ(49, ListCount(dlg));
    DialogDriver::Click(dlg, IDC_BATCH_MULTI);
  });
  driver.Then(kClassicTitle, [](HWND dlg) { DialogDriver::Click(dlg, IDC_CL_PAUSE); });
  driver.Then(kBatchTitle, [](HWND dlg) {
    // Only one of the three was added, reaching the limit of 50. The other two produced a single
    // box.
    EXPECT_EQ(50, ListCount(dlg));
    // At 50 jobs, "&Einzeljob definieren ..." gives the second box and opens no set-up dialog.
    // That is why no further Then step follows.
    DialogDriver::Click(dlg, IDC_BATCH_SINGLE);
    DialogDriver::Click(dlg, IDC_BATCH_CANCEL);
  });
  SendCommand(IDM_BATCH);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(2u, boxes.Count());
  EXPECT_EQ("Mehr als 50 Einzeljobs geht nicht.", boxes.Box(0).text);
  EXPECT_EQ("Programmhinweis", boxes.Box(0).title);
  EXPECT_EQ("Mehr als 50 Einzeljobs geht nicht.", boxes.Box(1).text);
}

}  // namespace
