/*
 * Runs one stacking pass over a series for the program and puts the result into the target buffer.
 * The pass runs either on the calling thread or with a worker pool. Settings are copied out of
 * ProgramState before the run, and the changed ones are written back afterwards.
 */
#include "stacking/win32/run_stacking.h"

#include "shell/buffers/buffer_slots.h"
#include "shell/walk/frame_pool.h"
#include "shell/walk/win_worker_threads.h"
#include "shell/workers.h"
#include "stacking/run/stacking_run.h"
#include "stacking/win32/win_frame_sources.h"
#include "stacking/win32/win_stack_host.h"

namespace {

int RunInProgram(HWND progress, char* seriesName, const char* targetFile, ProgramState* ps, int fullRun,
                 FrameExecutor* executor) {
  // Cleared before the run so that a stop left over from an earlier run cannot end this one at
  // once. It is set again after the run if an abort was requested.
  WorkerStopFlag = 0;
  ps->ProgressWindow = progress;
  WinStackHost host(ps, progress);
  WinSeriesServices win(ps, &host);
  StackSettings settings = StackSettingsOf(ps);
  StackRunInputs in;
  in.settings = &settings;
  in.seriesName = seriesName;
  in.targetFile = targetFile;
  in.fullRun = fullRun;
  in.programDirectory = ps->ProgramDirectory;
  in.services = win.services;
  // The dark and flat fields are passed by address, while the pattern is passed as the current
  // pointer.
  in.darkFrame = &ps->DarkFrameSamples;
  in.flatField = &ps->FlatFieldSamples;
  in.pattern = ps->PatternSamples;
  in.executor = executor;
  StackRunResult result;
  const int ok = RunStacking(in, &result);
  if (ps->AbortRequested) WorkerStopFlag = 1;
  StoreRunSettings(settings, ps);
  // InstallImage takes the samples only on success; otherwise they are freed here.
  if (result.samples && !InstallImage(ps->TargetBuffer, ps, result.samples, &result.header, &result.metadata))
    FreeMem(&result.samples);
  // The pattern is prepared again before every run.
  host.ReleaseBuffer(&ps->PatternSamples);
  return ok;
}

}  // namespace

int RunStackingSingle(HWND progress, char* seriesName, const char* targetFile, ProgramState* ps, int fullRun) {
  if (!seriesName || !ps) return 0;
  return RunInProgram(progress, seriesName, targetFile, ps, fullRun, nullptr);
}

int RunStackingThreaded(HWND progress, char* seriesName, const char* targetFile, ProgramState* ps, int fullRun) {
  if (!seriesName || !ps) return 0;
  WinWorkerThreads threads(ps);
  // At most WorkerLimit workers are used; RunStackingSingle passes a null executor instead of a
  // pool.
  PoolExecutor pool(ps->WorkerLimit, &threads);
  return RunInProgram(progress, seriesName, targetFile, ps, fullRun, &pool);
}
