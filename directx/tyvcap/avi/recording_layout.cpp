#include "directx/tyvcap/avi/recording_layout.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tyvcap {

using avi::Is;
using avi::kChunkHeadBytes;
using avi::kListHeadBytes;
using avi::Put32;
using avi::U32;

namespace {

void Tag(std::vector<uint8_t>* b, size_t at, const char* t) { std::memcpy(&(*b)[at], t, 4); }

}  // namespace

ProvisionalHeader ProvisionalAviHeader(const std::vector<uint8_t>& format, int64_t frameDuration) {
  ProvisionalHeader h;
  if (format.size() < 40 || U32(format.data()) < 40 || format.size() > 0x7FFF0000) return h;
  if (frameDuration <= 0 || frameDuration > 0xFFFFFFFF) frameDuration = kStandInFrameDuration;
  const uint32_t width = U32(&format[4]);
  const int32_t height = static_cast<int32_t>(U32(&format[8]));
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -int64_t{height} : height);
  const uint32_t formatBytes = static_cast<uint32_t>(format.size());
  const uint32_t formatRoom = formatBytes + (formatBytes & 1);   // a pad byte after an odd format
  // RIFF AVI, LIST hdrl { avih, LIST strl { strh, strf }, LIST odml { dmlh } }, LIST movi.
  const size_t odml = 172 + formatRoom;
  std::vector<uint8_t>& b = h.bytes;
  b.assign(odml + 268 + 12, 0);
  Tag(&b, 0, "RIFF");
  Tag(&b, 8, "AVI ");
  Tag(&b, 12, "LIST");
  Put32(&b[16], static_cast<uint32_t>(odml + 268 - 20));
  Tag(&b, 20, "hdrl");
  Tag(&b, 24, "avih");
  Put32(&b[28], 56);
  constexpr uint32_t kTrustChunkTypes = 0x800;
  Put32(&b[32], static_cast<uint32_t>(frameDuration / 10));   // microseconds a frame
  Put32(&b[44], kTrustChunkTypes);
  Put32(&b[56], 1);   // streams
  Put32(&b[64], width);
  Put32(&b[68], rows);
  Tag(&b, 88, "LIST");
  Put32(&b[92], 76 + formatRoom);
  Tag(&b, 96, "strl");
  Tag(&b, 100, "strh");
  Put32(&b[104], 56);
  Tag(&b, 108, "vids");
  Put32(&b[128], static_cast<uint32_t>(frameDuration));   // scale
  Put32(&b[132], 10000000);                                // rate
  Put32(&b[148], 0xffffffffu);                             // quality
  Put32(&b[160], width | rows << 16);                      // frame rectangle
  Tag(&b, 164, "strf");
  Put32(&b[168], formatBytes);
  std::memcpy(&b[172], format.data(), formatBytes);
  Tag(&b, odml, "LIST");
  Put32(&b[odml + 4], 4 + 256);
  Tag(&b, odml + 8, "odml");
  Tag(&b, odml + 12, "dmlh");
  Put32(&b[odml + 16], 248);
  Tag(&b, odml + 268, "LIST");
  Tag(&b, odml + 276, "movi");
  h.totalFramesAt = 48;
  h.lengthAt = 140;
  h.grandFramesAt = odml + 20;
  return h;
}

ProvisionalSizes ProvisionalAviSizes(uint64_t end, uint64_t frameList) {
  ProvisionalSizes sizes;
  if (end < frameList + 8 || end - 8 > UINT32_MAX) return sizes;
  sizes.riff = static_cast<uint32_t>(end - 8);
  sizes.frameList = static_cast<uint32_t>(end - frameList - 8);
  return sizes;
}

namespace {

bool Write32(const WriteAt& write, uint64_t at, uint32_t value) {
  uint8_t b[4];
  Put32(b, value);
  return write(at, b, 4);
}

// Chunks the multiplexer writes into a frame list: a stream's data
// ("00db", "01wb"), an index ("ix00", "idx1"), room ("JUNK"), a list or a
// further part. Where a chunk taken as whole says the next one begins, one
// of these must stand, or its size was no size.
bool PlausibleId(const uint8_t* id) {
  auto letter = [](uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  if (avi::StreamOf(id) >= 0 && letter(id[2]) && letter(id[3])) return true;
  if (id[0] == 'i' && id[1] == 'x' && digit(id[2]) && digit(id[3])) return true;
  for (const char* known : {"idx1", "JUNK", "LIST", "RIFF"})
    if (Is(id, known)) return true;
  return false;
}

}  // namespace

bool RecordingLayout::Begin(const ProvisionalHeader& header, uint64_t roomEnd, const ReadAt& read,
                            const WriteAt& write) {
  *this = RecordingLayout(patience_);
  read_ = read;
  write_ = write;
  const std::vector<uint8_t>& b = header.bytes;
  if (b.size() < 24 || b.size() % 2 || !Is(&b[b.size() - 12], "LIST") || !Is(&b[b.size() - 4], "movi") ||
      roomEnd < b.size() + 8)
    return true;
  frameList_ = b.size() - 12;
  first_ = junk_ = high_ = b.size();
  room_ = roomEnd;
  countsAt_[0] = header.totalFramesAt;
  countsAt_[1] = header.lengthAt;
  countsAt_[2] = header.grandFramesAt;
  header_.assign(b.size(), 0);
  headerMask_.assign(b.size(), 0);
  // Until the first write the sizes say "to the end": a file that ends
  // before it is one cut short, not a complete one of no frames.
  if (!write_(0, b.data(), b.size())) return false;
  held_[junk_] = Held();
  if (!Lay(junk_, room_ & ~uint64_t{1})) return false;
  active_ = safe_ = true;
  return true;
}

// Our JUNK head at `at`, its chunk reaching to `next`.
bool RecordingLayout::Lay(uint64_t at, uint64_t next) {
  uint8_t junk[8] = {'J', 'U', 'N', 'K'};
  Put32(junk + 4, static_cast<uint32_t>(std::min<uint64_t>(next - at - 8, UINT32_MAX)));
  return write_(at, junk, sizeof junk);
}

// Our JUNK head at `at` over what the multiplexer wrote there, which is
// held. A file that cannot be read there is handed back.
bool RecordingLayout::HoldAndLay(uint64_t at, uint64_t next) {
  Held held;
  if (!HeldAt(at, &held)) return GiveUp();
  held_[at] = held;
  return Lay(at, next);
}

bool RecordingLayout::PutBack(uint64_t at, const Held& held) {
  for (unsigned i = 0; i < 8;) {
    if (!(held.mask & (1u << i))) {
      ++i;
      continue;
    }
    unsigned run = i;
    while (run < 8 && (held.mask & (1u << run))) ++run;
    if (!write_(at + i, held.bytes + i, run - i)) return false;
    i = run;
  }
  return true;
}

// What the multiplexer wrote at the 8 bytes from `at`. Where it wrote
// none (our last JUNK head, moved on after every whole frame, as a rule)
// nothing is read.
bool RecordingLayout::HeldAt(uint64_t at, Held* held) const {
  *held = Held();
  for (unsigned i = 0; i < 8; ++i)
    if (Covered(at + i, at + i + 1)) held->mask = static_cast<uint8_t>(held->mask | 1u << i);
  return !held->mask || ReadMux(at, held->bytes, 8);
}

bool RecordingLayout::ReadMux(uint64_t at, uint8_t* out, size_t n) const {
  const uint64_t end = at + n;
  if (writeData_ && at >= writeAt_ && end <= writeAt_ + writeBytes_) {
    std::memcpy(out, writeData_ + (at - writeAt_), n);
    return true;
  }
  if (!read_ || !read_(at, out, n)) return false;
  MuxView(at, out, n);
  if (writeData_) {
    const uint64_t from = std::max(at, writeAt_), to = std::min(end, writeAt_ + writeBytes_);
    if (from < to) std::memcpy(out + (from - at), writeData_ + (from - writeAt_), to - from);
  }
  return true;
}

void RecordingLayout::MuxView(uint64_t at, uint8_t* data, size_t n) const {
  const uint64_t end = at + n;
  for (uint64_t p = at; p < end && p < header_.size(); ++p)
    if (headerMask_[p]) data[p - at] = header_[p];
  for (auto it = held_.lower_bound(at >= 7 ? at - 7 : 0); it != held_.end() && it->first < end; ++it)
    for (unsigned i = 0; i < 8; ++i) {
      const uint64_t p = it->first + i;
      if (p >= at && p < end && (it->second.mask & (1u << i))) data[p - at] = it->second.bytes[i];
    }
}

bool RecordingLayout::Covered(uint64_t from, uint64_t to) const {
  auto it = written_.upper_bound(from);
  if (it == written_.begin()) return false;
  --it;
  return it->first <= from && it->second >= to;
}

bool RecordingLayout::AnyWritten(uint64_t from, uint64_t to) const {
  auto it = written_.upper_bound(from);
  if (it != written_.end() && it->first < to) return true;
  return it != written_.begin() && std::prev(it)->second > from;
}

uint64_t RecordingLayout::NextWritten(uint64_t from) const {
  auto it = written_.upper_bound(from);
  if (it != written_.begin() && std::prev(it)->second > from) return from;
  return it == written_.end() ? UINT64_MAX : it->first;
}

// Every write comes here, most of them right after the last or inside
// what is written: the range they touch grows in place, no new one is made.
void RecordingLayout::MarkWritten(uint64_t from, uint64_t to) {
  if (from >= to) return;
  auto it = written_.upper_bound(from);
  if (it != written_.begin() && std::prev(it)->second >= from)
    --it;
  else
    it = written_.emplace_hint(it, from, from);
  it->second = std::max(it->second, to);
  for (auto next = std::next(it); next != written_.end() && next->first <= it->second;) {
    it->second = std::max(it->second, next->second);
    next = written_.erase(next);
  }
}

bool RecordingLayout::Plausible(uint64_t at) const {
  uint8_t id[4];
  return ReadMux(at, id, 4) && PlausibleId(id);
}

// Where the frame list of the multiplexer's own header begins its chunks,
// once it wrote that header (a multiplexer that writes it first).
bool RecordingLayout::MuxMoviEnd(uint64_t* end) const {
  uint8_t head[kListHeadBytes];
  if (!Covered(0, kListHeadBytes) || !ReadMux(0, head, kListHeadBytes) || !Is(head, "RIFF") ||
      !Is(head + kChunkHeadBytes, "AVI "))
    return false;
  uint64_t at = kListHeadBytes;
  for (int step = 0; step < 64 && Covered(at, at + kListHeadBytes) && ReadMux(at, head, kListHeadBytes); ++step) {
    if (!avi::IsChunkId(head)) return false;
    if (Is(head, "LIST") && Is(head + kChunkHeadBytes, "movi")) {
      *end = at + kListHeadBytes;
      return true;
    }
    at = avi::ChunkOfHead(head, at).next();
  }
  return false;
}

// The chunk at `at`, once what it needs is written: a frame's every byte,
// another chunk's head; a room the multiplexer skipped once it wrote past
// it. False while it is not (or what stands there is no chunk).
bool RecordingLayout::NextLink(uint64_t at, Link* link) const {
  const uint64_t room = room_ & ~uint64_t{1};
  if (at + 8 > room) return false;
  // The multiplexer's own header, written past ours: its frame list begins later.
  uint64_t moviEnd = 0;
  if (at == first_ && chain_.empty() && AnyWritten(at, at + 8) && MuxMoviEnd(&moviEnd) && moviEnd >= at + 8 &&
      (moviEnd - at) % 2 == 0 && moviEnd + 8 <= room) {
    *link = Link{at, moviEnd, kHole, false};
    return true;
  }
  if (!Covered(at, at + 8)) {
    if (AnyWritten(at, at + 8)) return false;
    // Room skipped, for an index to come: a JUNK chunk of its size.
    const uint64_t written = NextWritten(at);
    if (written == UINT64_MAX || written - at < 8 || (written - at) % 2 || written + 8 > room) return false;
    *link = Link{at, written, kHole, false};
    return true;
  }
  uint8_t head[kListHeadBytes];
  if (!ReadMux(at, head, kChunkHeadBytes) || !avi::IsChunkId(head)) return false;
  const avi::Chunk chunk = avi::ChunkOfHead(head, at);
  const uint64_t size = chunk.size;
  uint64_t next = chunk.next();
  Kind kind = kCovered;
  if (avi::IsListKind(head)) {
    if (!Covered(chunk.data, chunk.data + 4) || !ReadMux(chunk.data, head + kChunkHeadBytes, 4)) return false;
    // The lists a walk steps into: their chunks follow.
    if (avi::StepsInto(head)) {
      next = at + kListHeadBytes;
      kind = kList;
    }
  }
  if (kind != kList && avi::StreamOf(head) >= 0) {
    if (!Covered(chunk.data, chunk.data + size)) return false;
    kind = kData;
  }
  if (next + 8 > room) return false;
  // Where the next chunk's kind is written, it must be one.
  if (Covered(next, next + 4) && !Plausible(next)) return false;
  // An empty chunk (a dropped frame, or one whose size is not written
  // yet) counts once what follows it shows which: the next chunk, or bytes
  // past room skipped after it.
  if (kind == kData && size == 0 && !Covered(next, next + 4) &&
      (AnyWritten(next, next + 4) || NextWritten(next) == UINT64_MAX))
    return false;
  *link = Link{at, next, kind, kind == kData && avi::IsFrameChunk(head, 0)};
  return true;
}

// The chain's chunk i counted: a frame, in the first RIFF part while no
// further part began.
void RecordingLayout::Count(size_t i) {
  if (FrameOf(i)) {
    ++frames_;
    if (inFirstPart_) ++firstPartFrames_;
  }
  uint8_t id[4];
  if (KindOf(i) == kList && ReadMux(AtOf(i), id, 4) && Is(id, "RIFF")) inFirstPart_ = false;
}

// Takes every chunk that is whole into the frame list: the new last JUNK
// head goes down first, then the heads of the chunks after the old one,
// and only then the chunk at the old one is shown, so a crash between any
// two writes finds a whole file.
bool RecordingLayout::Advance() {
  const uint64_t old = junk_;
  const size_t before = chain_.size();
  Link link;
  while (NextLink(junk_, &link)) {
    chain_.push_back(Pack(link));
    junk_ = link.next;
    Count(chain_.size() - 1);
    if (link.kind == kData) {
      largest_ = std::max(largest_, link.next - link.at);
      // A pad byte the multiplexer seeks over is the chunk's own.
      MarkWritten(link.next - 1, link.next);
    }
  }
  if (junk_ == old) {
    // What stands where the last chunk said the next one begins is no
    // chunk: its size was a guess, to be written again.
    if (!chain_.empty() && KindOf(chain_.size() - 1) != kHole && Covered(junk_, junk_ + 4) && !Plausible(junk_))
      return Retract(chain_.size() - 1);
    return true;
  }
  if (!HoldAndLay(junk_, room_ & ~uint64_t{1})) return false;
  for (size_t i = chain_.size(); i-- > before + 1 && active_;) {
    const Kind kind = KindOf(i);
    if ((kind == kHole || kind == kCovered) && !HoldAndLay(AtOf(i), NextOf(i))) return false;
  }
  if (!active_) return true;
  const Kind kind = KindOf(before);
  if (kind == kHole || kind == kCovered) return Lay(old, NextOf(before));
  const Held held = held_[old];
  held_.erase(old);
  return PutBack(old, held);
}

// The frame list goes back to the chunk `link`: the counts first, then our
// last JUNK head stands on it, and what the multiplexer wrote under the
// JUNK heads after it goes in place.
bool RecordingLayout::Retract(size_t link) {
  const uint64_t at = AtOf(link);
  frames_ = firstPartFrames_ = 0;
  inFirstPart_ = true;
  for (size_t i = 0; i < link; ++i) Count(i);
  if (!WriteCounts()) return false;
  if (!held_.count(at)) {
    Held held;
    if (!HeldAt(at, &held)) return GiveUp();
    held_[at] = held;
  }
  if (!Lay(at, room_ & ~uint64_t{1})) return false;
  for (auto it = held_.upper_bound(at); it != held_.end(); it = held_.erase(it))
    if (!PutBack(it->first, it->second)) return false;
  chain_.resize(link);
  junk_ = at;
  return true;
}

// A write that changes the head of a chunk taken as whole (its kind or
// size; a list's size may change, its chunks stay) takes the frame list
// back to that chunk before it lands.
bool RecordingLayout::RetractForChangedHeads(uint64_t at, const uint8_t* data, size_t n) {
  const uint64_t end = at + n;
  auto first = std::lower_bound(chain_.begin(), chain_.end(), (at >= 11 ? at - 11 : 0) << 3);
  for (size_t i = static_cast<size_t>(first - chain_.begin()); i < chain_.size() && AtOf(i) < end; ++i) {
    const Kind kind = KindOf(i);
    if (kind == kHole) continue;
    const uint64_t head = AtOf(i);
    uint8_t old[kListHeadBytes];
    const size_t headBytes = kind == kList ? kListHeadBytes : kChunkHeadBytes;
    if (!ReadMux(head, old, headBytes)) return GiveUp();
    for (size_t k = 0; k < headBytes; ++k) {
      const uint64_t p = head + k;
      if (p < at || p >= end || (kind == kList && k >= 4 && k < 8)) continue;
      if (data[p - at] != old[k]) return Retract(i);
    }
  }
  return true;
}

bool RecordingLayout::WriteCounts() {
  const uint32_t counts[3] = {firstPartFrames_, frames_, frames_};
  for (int i = 0; i < 3; ++i) {
    if (counts[i] == counted_[i]) continue;
    if (!Write32(write_, countsAt_[i], counts[i])) return false;
    counted_[i] = counts[i];
  }
  return true;
}

bool RecordingLayout::WriteSizes() {
  if (!shown_) return true;
  const ProvisionalSizes sizes = ProvisionalAviSizes(room_ & ~uint64_t{1}, frameList_);
  if (sizes.riff == sized_.riff && sizes.frameList == sized_.frameList) return true;
  sized_ = sizes;
  return Write32(write_, 4, sizes.riff) && Write32(write_, frameList_ + 4, sizes.frameList);
}

bool RecordingLayout::Room(uint64_t roomEnd) {
  // The JUNK head and the sizes follow the room as it grows.
  const uint64_t was = room_;
  const bool grown = roomEnd != room_;
  room_ = roomEnd;
  if (!active_ || !grown) return true;
  const uint64_t end = room_ & ~uint64_t{1};
  // A file made smaller than its whole chunks is the multiplexer's.
  if (junk_ + 8 > end) return GiveUp();
  // The new room is a JUNK chunk of its own before the sizes take it in,
  // and joins the last one only then: a crash between any two of these
  // writes leaves the RIFF chunk whole, at worst with a whole JUNK chunk
  // behind it. Where the room grew by less than a chunk head, the last
  // JUNK chunk grows first, and a crash before the sizes follow leaves it
  // running past them.
  const bool bridged = was % 2 == 0 && end >= was + 8 && junk_ + 8 <= was && !AnyWritten(was, was + 8);
  if (bridged) return Lay(was, end) && WriteSizes() && Lay(junk_, end) && Advance() && WriteCounts();
  return Lay(junk_, end) && WriteSizes() && Advance() && WriteCounts();
}

bool RecordingLayout::Write(uint64_t at, const uint8_t* data, size_t n) {
  if (!active_) return write_(at, data, n);
  const uint64_t end = at + n;
  if (at < junk_ && !RetractForChangedHeads(at, data, n)) return false;
  if (!active_) return write_(at, data, n);
  // The bytes that fall on our header and JUNK heads are held; the rest go
  // to the disk as they come.
  for (uint64_t p = at; p < end && p < first_; ++p) {
    header_[p] = data[p - at];
    headerMask_[p] = 1;
  }
  uint64_t from = std::max(at, first_);
  for (auto it = held_.lower_bound(at >= 7 ? at - 7 : 0); it != held_.end() && it->first < end; ++it) {
    for (unsigned i = 0; i < 8; ++i) {
      const uint64_t p = it->first + i;
      if (p < at || p >= end) continue;
      it->second.bytes[i] = data[p - at];
      it->second.mask = static_cast<uint8_t>(it->second.mask | 1u << i);
    }
    const uint64_t stop = std::min(std::max(it->first, from), end);
    if (stop > from && !write_(from, data + (from - at), static_cast<size_t>(stop - from))) return false;
    from = std::max(from, std::min(it->first + 8, end));
  }
  if (from < end && !write_(from, data + (from - at), static_cast<size_t>(end - from))) return false;
  // The multiplexer writing its own header after its frames completes the file.
  if (at < 4 && !chain_.empty()) completed_ = true;
  MarkWritten(at, end);
  high_ = std::max(high_, end);
  writeAt_ = at;
  writeData_ = data;
  writeBytes_ = n;
  bool ok = Advance() && WriteCounts();
  if (ok && !shown_) {
    shown_ = true;
    ok = WriteSizes();
  }
  writeData_ = nullptr;
  // Written far past a chunk that never gets whole: a write order this
  // layout cannot follow. The file is the multiplexer's from now on.
  if (ok && active_ && high_ > junk_ && high_ - junk_ > patience_ + 8 * largest_) ok = GiveUp();
  return ok;
}

bool RecordingLayout::GiveUp() {
  safe_ = false;
  return Release();
}

bool RecordingLayout::Release() {
  if (!active_) return true;
  active_ = false;
  for (const auto& h : held_)
    if (!PutBack(h.first, h.second)) return false;
  held_.clear();
  for (uint64_t p = 0; p < header_.size();) {
    if (!headerMask_[p]) {
      ++p;
      continue;
    }
    uint64_t run = p;
    while (run < header_.size() && headerMask_[run]) ++run;
    if (!write_(p, &header_[p], static_cast<size_t>(run - p))) return false;
    p = run;
  }
  // All of it stands on the disk now, and what the multiplexer writes from
  // now on goes there as it comes: nothing is held for it to read back.
  header_.clear();
  headerMask_.clear();
  return true;
}

}  // namespace tyvcap
