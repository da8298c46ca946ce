// The walk over the frames of a series, written once for every job that
// treats frame after frame (the stacking passes, re-centring, picture
// selection, the time lapse, AVI splitting): a pass says how item k is read
// and what is done with it, an executor runs the items, between them
// keeping the program alive, holding on pause and stopping on abort through
// the host. The single-threaded executor runs items in order on the calling
// thread; a threaded one (frame_pool.h) runs the same pass on a pool, so
// both give the same result. Platform-free; win_walk_host.h is the host of
// the Windows dialogs.
#pragma once

#include <cstdint>

#include "imagelib/frame_buffer.h"
#include "shell/walk/walk_host.h"

// Room for a frame's file name, as for every path of the program.
constexpr int kFrameNameSize = 1024;
// Room for a step text: a file's name with words around it.
constexpr int kStepTextSize = kFrameNameSize + 128;

// What one thread of a walk keeps from item to item.
struct WalkWorkspace {
  FrameBuffer frame;
  FrameBuffer field;            // one field of an interlaced frame
  FrameBuffer secondField;
  FrameWorkspace work;          // enlarged frame, colour alignment
  char currentName[kFrameNameSize] = "";
};

enum class ItemResult {
  kDone,       // read and treated
  kSkipped,    // not usable (unreadable, not centred); the walk goes on
  kFailed,     // the walk stops (memory, a picture that cannot be saved)
};

class FramePass {
 public:
  virtual ~FramePass() = default;
  // Before the first item and after the last (with the walk's outcome).
  virtual bool Prepare() { return true; }
  virtual void Finish(bool /*completed*/) {}
  // The step text shown while item k is treated; an empty one leaves the
  // step line to the pass.
  virtual void StepText(int32_t k, char* text, size_t capacity) = 0;
  // Loads item k's frame into ws->frame and its file name into
  // ws->currentName, and touches nothing else of ws. Runs on a worker only
  // when ReadsOnAnyThread, else on the thread that called the walk (for
  // videos the thread that opened them).
  virtual ItemResult Read(int32_t k, WalkWorkspace* ws) = 0;
  virtual bool ReadsOnAnyThread() const { return false; }
  // Where item k's frame lies in the series. A threaded executor, whose
  // items may finish in any order anyway, reads the items it reads on one
  // thread in this order: a video then plays on instead of seeking.
  virtual int64_t ReadPosition(int32_t k) const { return k; }
  // Treats the frame read into ws. Must touch only ws, the pass's own
  // record of item k and what the pass shares under its own locks.
  virtual ItemResult Work(int32_t k, WalkWorkspace* ws) = 0;
};

enum class WalkResult {
  kCompleted,
  kAborted,
  kFailed,
  kNotOpened,   // the source could not be opened (the pass has said why)
};

// A pass over a source it must open to know its items (a video, a picture
// series): opened before the walk, closed after it on every path.
class SourcePass : public FramePass {
 public:
  // 1 with the number of items; 0 after the pass has said why.
  virtual bool Open(int32_t* count) = 0;
  virtual void Close() = 0;
};

class FrameExecutor {
 public:
  virtual ~FrameExecutor() = default;
  // Items begin..end - 1 of the pass.
  virtual WalkResult Run(FramePass* pass, int32_t begin, int32_t end, WalkHost* host) = 0;
  // Items of one walk may run at the same time and finish in any order.
  virtual bool Threaded() const { return false; }
};

// Item after item on the calling thread, one workspace for all; before each
// item the host is polled (pause, abort) and the step text shown.
class SerialExecutor : public FrameExecutor {
 public:
  WalkResult Run(FramePass* pass, int32_t begin, int32_t end, WalkHost* host) override;
  WalkWorkspace* workspace() { return &ws_; }

 private:
  WalkWorkspace ws_;
};

// Prepare, the items 0..count - 1, Finish.
WalkResult WalkFrames(FrameExecutor* executor, FramePass* pass, int32_t count, WalkHost* host);
// Open, then as WalkFrames over every item, then Close.
WalkResult WalkSource(FrameExecutor* executor, SourcePass* pass, WalkHost* host);
