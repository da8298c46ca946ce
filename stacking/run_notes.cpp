/*
 * Collects failure notes from single frames under one mutex. Add keeps the text with the lowest
 * order and a set of distinct pictures; Show reports them and then clears them.
 */
#include "stacking/run_notes.h"

#include <cstdio>

void RunNotes::Add(const char* text, int64_t order, int64_t picture) {
  std::lock_guard<std::mutex> guard(lock_);
  const bool first = pictures_.empty();
  pictures_.insert(picture);
  // The strict comparison keeps the earlier text when orders are equal.
  if (first || order < order_) {
    std::snprintf(first_, sizeof first_, "%s", text ? text : "");
    order_ = order;
  }
}

int32_t RunNotes::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return int32_t(pictures_.size());
}

void RunNotes::Show(StackHost* host) {
  char text[sizeof first_ + 96];
  {
    std::lock_guard<std::mutex> guard(lock_);
    const size_t count = pictures_.size();
    if (count == 0) return;
    if (count == 1)
      std::snprintf(text, sizeof text, "%s", first_);
    else
      std::snprintf(text, sizeof text, "%s\n(%ld Bilder betroffen)", first_, long(count));
    // Clearing lets a later run start with no notes.
    pictures_.clear();
    first_[0] = '\0';
  }
  if (host) host->Message(HostMessage::kNote, text);
}
