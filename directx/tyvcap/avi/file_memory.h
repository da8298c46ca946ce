// What was learnt of the last few files met, each as it stood then: a file
// is known by its name, its size and the time it was last written, so one
// changed since is another file. The capture library keeps its trial's
// verdicts so, the program the videos it told were incomplete: a preview,
// a load and every pass of a stacking run open the same video again. Names
// are compared as the platform compares them (file_identity.h). Safe for
// several threads. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace tyvcap {

struct FileIdentity {
  std::wstring name;
  uint64_t size = 0;
  uint64_t written = 0;   // the time of the last write, in the platform's units
};

template <class Fact>
class FileMemory {
 public:
  static constexpr size_t kKept = 32;
  using SameName = bool (*)(const std::wstring& a, const std::wstring& b);

  explicit FileMemory(SameName sameName) : sameName_(sameName) {}

  // What was learnt of the file as it stands; false when nothing was.
  bool Recall(const FileIdentity& file, Fact* fact) const {
    const std::lock_guard<std::mutex> hold(lock_);
    for (const Known& known : known_)
      if (Same(known.file, file)) {
        *fact = known.fact;
        return true;
      }
    return false;
  }

  // Keeps what was learnt of the file, in place of what was before; the
  // file met longest ago is forgotten beyond kKept. Short of memory, it is
  // not kept.
  void Keep(const FileIdentity& file, const Fact& fact) {
    const std::lock_guard<std::mutex> hold(lock_);
    for (auto it = known_.begin(); it != known_.end(); ++it)
      if (Same(it->file, file)) {
        known_.erase(it);
        break;
      }
    Add(file, fact);
  }

  // Keeps the fact only for a file of which nothing was learnt; whether
  // nothing was.
  bool KeepIfNew(const FileIdentity& file, const Fact& fact) {
    const std::lock_guard<std::mutex> hold(lock_);
    for (const Known& known : known_)
      if (Same(known.file, file)) return false;
    Add(file, fact);
    return true;
  }

 private:
  struct Known {
    FileIdentity file;
    Fact fact;
  };
  void Add(const FileIdentity& file, const Fact& fact) {
    if (known_.size() == kKept) known_.erase(known_.begin());
    try {
      known_.push_back(Known{file, fact});
    } catch (const std::bad_alloc&) {
    }
  }
  bool Same(const FileIdentity& a, const FileIdentity& b) const {
    return a.size == b.size && a.written == b.written && sameName_(a.name, b.name);
  }

  SameName sameName_;
  mutable std::mutex lock_;
  std::vector<Known> known_;
};

}  // namespace tyvcap
