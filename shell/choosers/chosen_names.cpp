/*
 * Platform-free string and geometry helpers for the file choosers. Every text result goes through
 * CopyCut, which stops at the given length, at the source's NUL or at capacity - 1, and terminates
 * out whenever capacity is nonzero. Offsets into a path are limited by its length or its NUL
 * before use. FitPicturePreview returns the bands to paint and the picture's rectangle in one
 * struct.
 */
#include "chosen_names.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void CopyCut(char* out, size_t capacity, const char* text, size_t length) {
  if (!out || capacity == 0) return;
  size_t n = 0;
  if (text)
    while (n < length && n + 1 < capacity && text[n]) ++n;
  // memmove is used, so out may overlap text.
  if (n) std::memmove(out, text, n);
  out[n] = '\0';
}

void ChosenDirectory(char* out, size_t capacity, const char* path, unsigned nameOffset) {
  CopyCut(out, capacity, path, nameOffset);
}

void ChosenName(char* out, size_t capacity, const char* path, unsigned nameOffset) {
  const size_t length = path ? std::strlen(path) : 0;
  // An offset past the end gives an empty name instead of reading beyond the NUL.
  if (nameOffset > length) nameOffset = unsigned(length);
  CopyCut(out, capacity, path ? path + nameOffset : nullptr, length - nameOffset);
}

void ChosenExtension(char* out, size_t capacity, const char* path, unsigned extensionOffset) {
  const size_t length = path ? std::strlen(path) : 0;
  if (extensionOffset == 0 || extensionOffset >= length) {
    CopyCut(out, capacity, nullptr, 0);
    return;
  }
  CopyCut(out, capacity, path + extensionOffset, length - extensionOffset);
}

char ChosenDrive(const char* path) {
  const char c = path ? path[0] : '\0';
  // Only a..z are folded; any other first character comes back unchanged, and a null path gives
  // '\0'.
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

void FoldToLower(char* text) {
  if (!text) return;
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

int CutSaveProposal(char* path) {
  if (!path) return 0;
  const size_t length = std::strlen(path);
  // A shorter proposal has no fourth-last character to look at.
  if (length < 4 || path[length - 4] != '.') return 0;
  path[length - 4] = '\0';
  return 1;
}

const char* FilterPattern(const char* filter, unsigned index) {
  if (!filter || index == 0) return nullptr;
  // Pairs of strings, the list ended by an empty one.
  for (unsigned pair = 1; *filter; ++pair) {
    const char* pattern = filter + std::strlen(filter) + 1;
    if (!*pattern) return nullptr;
    if (pair == index) return pattern;
    filter = pattern + std::strlen(pattern) + 1;
  }
  return nullptr;
}

void PatternExtension(char* out, size_t capacity, const char* pattern, bool withDot) {
  const char* dot = pattern ? std::strrchr(pattern, '.') : nullptr;
  // The wildcard test looks only at the text after the last dot, which rejects "*.*".
  if (!dot || std::strpbrk(dot, "*?")) {
    CopyCut(out, capacity, nullptr, 0);
    return;
  }
  if (!withDot) ++dot;
  CopyCut(out, capacity, dot, std::strlen(dot));
}

bool TypedExtensionGiven(const char* typed) {
  const char* dot = nullptr;
  for (const char* p = typed; p && *p; ++p) {
    // A backslash or space forgets any earlier dot; a trailing dot as in "bild." gives false
    // because dot[1] is NUL.
    if (*p == '\\' || *p == ' ')
      dot = nullptr;
    else if (*p == '.')
      dot = p;
  }
  return dot && dot[1];
}

void SaveExtension(char* out, size_t capacity, const char* defaultExtension, const char* filter, unsigned index) {
  if (defaultExtension && defaultExtension[0] == '.')
    CopyCut(out, capacity, defaultExtension, std::strlen(defaultExtension));
  else
    PatternExtension(out, capacity, FilterPattern(filter, index), true);
}

void ChosenListDirectory(char* out, size_t capacity, const char* list, unsigned nameOffset) {
  CopyCut(out, capacity, list, nameOffset);
}

int32_t ClampFrameIndex(int32_t index, int32_t frameCount) {
  if (frameCount < 1 || index < 0) return 0;
  return index >= frameCount ? frameCount - 1 : index;
}

namespace {

// Rounds halves up: 2.5 becomes 3.
int32_t Round(double v) { return int32_t(std::floor(v + 0.5)); }

void AddBand(PicturePreviewFit* f, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Nothing checks bandCount, but the unscaled path adds at most four bands and the scaled path
  // two, matching bands[4].
  f->bands[f->bandCount++] = PlotRect{left, top, right, bottom};
}

}  // namespace

PicturePreviewFit FitPicturePreview(int32_t areaW, int32_t areaH, int32_t w, int32_t h, bool original) {
  PicturePreviewFit f{};
  if (areaW < 1 || areaH < 1 || w < 1 || h < 1) return f;
  f.draw = true;
  const int32_t innerW = areaW - 2, innerH = areaH - 2;
  if (original && w <= innerW && h <= innerH) {
    f.unscaled = true;
    f.reduction = 1;
    // Example: areaW 202, so innerW 200, and w 150 give x = 25, with bands over 0..26 and
    // 174..202.
    f.x = (innerW - w) / 2;
    f.y = (innerH - h) / 2;
    f.width = w;
    f.height = h;
    if (w < innerW) {
      AddBand(&f, 0, 0, f.x + 1, areaH);
      AddBand(&f, innerW - f.x - 1, 0, areaW, areaH);
    }
    if (h < innerH) {
      AddBand(&f, 0, 0, areaW, f.y + 1);
      AddBand(&f, 0, innerH - f.y - 1, areaW, areaH);
    }
    return f;
  }
  // The side whose aspect exceeds the area's fills it. Example: area 200 x 100, picture 800 x 200:
  // reduction 4, height 50, y 25, bands up to 27 and from 73, overlapping the picture by 2 pixels.
  if (double(w) / h > double(areaW) / areaH) {
    f.reduction = w / areaW;
    f.width = areaW;
    f.height = Round(double(h) * areaW / w);
    f.y = (areaH - f.height) / 2;
    AddBand(&f, -1, -1, areaW + 1, f.y + 2);
    AddBand(&f, -1, f.y + f.height - 2, areaW + 1, areaH + 1);
  } else {
    f.reduction = h / areaH;
    f.height = areaH;
    f.width = Round(double(w) * areaH / h);
    f.x = (areaW - f.width) / 2;
    AddBand(&f, -1, -1, f.x + 2, areaH + 1);
    AddBand(&f, f.x + f.width - 2, -1, areaW + 1, areaH + 1);
  }
  // A picture smaller than the area gives an integer reduction of 0, raised to 1 here.
  if (f.reduction < 1) f.reduction = 1;
  return f;
}

std::string TypedPath(const std::string& folder, const std::string& name) {
  if (name.size() >= 2 && name[1] == ':') return name;
  // folder.substr(0, 2) is the folder's drive, such as "C:".
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return folder.substr(0, 2) + name;
  // An empty folder gives "\" plus the name.
  return folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + name;
}

size_t TypedPathLength(const char* folder, const char* typed) {
  // typed is indexed directly, so it must not be null.
  if (typed[0] != '"') return TypedPath(folder, typed).size();
  size_t longest = 0;
  // The search resumes after each closing quote, so text between quoted names is skipped; an
  // unclosed quote runs to the end of the text.
  for (const char* p = typed; (p = std::strchr(p, '"')) != nullptr;) {
    const char* end = std::strchr(p + 1, '"');
    const size_t length = end ? size_t(end - p - 1) : std::strlen(p + 1);
    longest = std::max(longest, TypedPath(folder, std::string(p + 1, length)).size());
    if (!end) break;
    p = end + 1;
  }
  return longest;
}
