/*
 * Builds the one-line summary shown for each wizard step from a StackSettings record.
 * FormatStepText clears the buffer and picks a builder by step number. Every builder appends
 * through Append, which cuts at the buffer's end, so a long text is shortened instead of
 * overrunning. Out-of-range method and result values fall back to the first text of their table.
 */
#include "stacking/series/series_naming.h"
#include "stacking/setup/step_texts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Appends formatted text, cutting at the end of the buffer.
template <typename... Args>
void Append(char* out, size_t capacity, const char* format, Args... args) {
  // A full buffer is left as it is: with capacity 10 and 9 characters used, there is room only for
  // the zero. Otherwise snprintf cuts the new text to fit.
  const size_t used = std::strlen(out);
  if (used + 1 >= capacity) return;
  std::snprintf(out + used, capacity - used, format, args...);
}
// The text goes through "%s", so a percent sign in it is never read as a format.
void Append(char* out, size_t capacity, const char* text) { Append(out, capacity, "%s", text); }

void SourceText(const StackSettings& s, char* out, size_t capacity) {
  if (s.Addpicsource == kSeriesDirectory) {
    Append(out, capacity, "1. Alle Bilder aus einem Verzeichnis");
  } else if (s.Addpicsource == kSeriesNumbered) {
    Append(out, capacity, "1. Bilder mit aufsteigender Endnummer");
  } else {
    Append(out, capacity, "1. Bilder aus AVI");
    // For example, FitNthPic 3 appends ", jedes 3. Bild"; a value of 1 or less appends nothing.
    if (s.FitNthPic > 1) Append(out, capacity, ", jedes %ld. Bild", long(s.FitNthPic));
  }
  Append(out, capacity, s.Interlace == 1 ? ", Interlacemodus" : ", Vollbildmodus");
}

void PretreatmentText(const StackSettings& s, char* out, size_t capacity) {
  // Each item begins with ", ", and list + 2 drops the first separator. With ExcludeBorder and
  // IsFlatfield the result is "2. Ohne Rand, Flatfield".
  char list[kStepTextSize * 2] = "";
  const size_t n = sizeof list;
  if (s.ExcludeBorder) Append(list, n, ", Ohne Rand");
  if (s.FitImageEqualizing) {
    Append(list, n, ", Preamp");
    switch (s.Gaintype) {
      case 1: Append(list, n, " (log"); break;
      case 2: Append(list, n, " (2*log"); break;
      // With Gaingamma 2.2 this appends " (Gamma = 2.2"; the closing bracket follows below.
      case 3: Append(list, n, " (Gamma = %3.1lf", s.Gaingamma); break;
      default: Append(list, n, " (lin"); break;
    }
    Append(list, n, s.Gainauto == 1 ? " - Untergrund)" : ")");
  }
  if (s.IsDarkcurrent) Append(list, n, ", Dunkelstrom");
  if (s.IsFlatfield) Append(list, n, ", Flatfield");
  if (s.IsNoisefilter) Append(list, n, ", Rauschfilter");
  if (s.RGBCorrection) Append(list, n, ", RGB-Korrektur");
  if (s.hotPixels.on) Append(list, n, ", Hotpixelmaske");
  if (!list[0])
    Append(out, capacity, "2. Keine Verarbeitung vor der Überlagerung");
  else
    Append(out, capacity, "2. %s", list + 2);
}

constexpr const char* kCentringTexts[] = {
    "3. Starre Überlagerung",           "3. Helligkeitsschwerpunkt bestimmen", "3. Zentrierung auf helle Scheibe",
    "3. Passmustersuche im gesamten Bild", "3. Passmustersuche in Umgebung",    "3. Zwei Passmuster mit Derotation",
    "3. Manuelle Koordinatenangabe",
};

void SubpixelText(const StackSettings& s, char* out, size_t capacity) {
  // Factor 1 means half-pixel and factor 2 quarter-pixel; any other value, 0 included, reads as
  // pixel-exact.
  if (s.Subpixelfactor != 1 && s.Subpixelfactor != 2) {
    Append(out, capacity, "4. Überlagerung auf ein Pixel genau");
    return;
  }
  Append(out, capacity,
         s.Subpixelfactor == 1 ? "4. Überlagerung mit Halbpixelgenauigkeit" : "4. Überlagerung auf viertel Pixel genau");
  if (s.SubpixPart == 1) Append(out, capacity, ", nachher Bildausschnitt");
  if (s.SubpixOrigsize == 1) Append(out, capacity, ", nachher Originalgröße");
}

void QualityText(const StackSettings& s, char* out, size_t capacity) {
  if (s.CheckMethod == kCheckSelection) {
    Append(out, capacity, "5. Bilder werden nach Voransicht und -auswahl überlagert");
  } else if (s.CheckMethod == kCheckAutomatic) {
    // The weight is rounded to whole percent. Checkmix 0.3 gives floor(70.5) = 70, so the text
    // shows (30/70).
    const double w = std::floor(100 - 100 * s.Checkmix + 0.5);
    // A non-finite or huge result prints as weight 0 instead of reaching the long conversion.
    const long weight = std::isfinite(w) && std::fabs(w) < 1e9 ? long(w) : 0;
    Append(out, capacity, "5. Automatische Überlagerung von %3.1lf%%, Gewichtung (%ld/%ld)", 100 * s.CheckSelection,
           100 - weight, weight);
  } else {
    Append(out, capacity, "5. Alle Bilder werden überlagert");
  }
}

constexpr const char* kResultTexts[] = {
    "6. Mittelwert aus allen überlagerten Bildern",
    "6. Hellster Pixel aus allen überlagerten Bildern",
    "6. Bilder aufaddieren bis zur Sättigung",
};

}  // namespace

void FormatStepText(int step, const StackSettings& s, char* out, size_t capacity) {
  // With capacity 0 nothing is written, not even the terminating zero.
  if (!capacity) return;
  out[0] = 0;
  switch (step) {
    case 1: SourceText(s, out, capacity); break;
    case 2: PretreatmentText(s, out, capacity); break;
    case 3: {
      // A FitMethod outside the known range shows the rigid-stacking text.
      const bool known = s.FitMethod >= kFitRigid && s.FitMethod <= kFitCoordinates;
      Append(out, capacity, kCentringTexts[known ? s.FitMethod : kFitRigid]);
      break;
    }
    case 4: SubpixelText(s, out, capacity); break;
    case 5: QualityText(s, out, capacity); break;
    // An Imagetype outside 0..2 shows the mean-value text.
    case 6: Append(out, capacity, kResultTexts[s.Imagetype >= 0 && s.Imagetype <= 2 ? s.Imagetype : 0]); break;
    default: break;
  }
}
