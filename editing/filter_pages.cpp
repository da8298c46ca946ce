/*
 * Drives the pages of the masking and filter dialog: blur, sharpen, Mexican hat, effect filters
 * and noise. Each page is described by a constant ControlTable of bars, radio groups and checks
 * bound to fields of the global program state. One shared message routine, PageProc, lets the
 * dialog kit show and handle a table, then calls the page's optional hooks. The sharpen and hat
 * pages use these hooks to keep inner kernel sizes below the filter size and to enable controls by
 * the current settings. After each change the preview is requested.
 */
#include "filter_pages.h"

#include <initializer_list>

#include "editing/filter_ids.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/dialogkit/noise_filter_controls.h"

namespace {

// Shorthand for the field bindings in the tables below; it is undefined again once they are built.
#define FIELD(member) KIT_FIELD(ProgramState, member)

// Strength of blur and effects 0..100 %, of sharpening 0..2000 %.
constexpr BarSpec kSoftStrength = {IDC_SHEET_STRENGTH, IDC_SHEET_STRENGTH_TEXT, 0, 100, 10, BarMap::kLinear, 0.01,
                                   BarText::kPercent, "%ld %%", FIELD(Maskeffect0)};
// Uses the same bar and text ids as kSoftStrength but another field, so the blur and effect pages
// keep one strength and the sharpen and hat pages another.
constexpr BarSpec kSharpStrength = {IDC_SHEET_STRENGTH, IDC_SHEET_STRENGTH_TEXT, 0, 290, 10, BarMap::kStrength, 1.0,
                                    BarText::kPercent, "%ld %%", FIELD(Maskeffect1)};

// This bar and the colour and coma bars below sit in both the sharpen and the hat table, so both
// pages edit the same settings.
constexpr BarSpec kAstigSize = {IDC_SHEET_ASTIG_SIZE, IDC_SHEET_ASTIG_SIZE_TEXT, 1, 15, 1, BarMap::kLinear, 1.0,
                                BarText::kLong, "%ld", FIELD(Astigsize)};
constexpr BarSpec kAstigAngle = {IDC_SHEET_ASTIG_ANGLE, IDC_SHEET_ASTIG_ANGLE_TEXT, -90, 90, 15, BarMap::kLinear, 1.0,
                                 BarText::kLong, "%ld°", FIELD(Astigposwin)};
constexpr BarSpec kBlue = {IDC_SHEET_BLUE, IDC_SHEET_BLUE_TEXT, 0, 7, 1, BarMap::kEven, 1.0, BarText::kLong, "%ld",
                           FIELD(MaskingBlueRadius)};
constexpr BarSpec kRed = {IDC_SHEET_RED, IDC_SHEET_RED_TEXT, 0, 7, 1, BarMap::kEven, 1.0, BarText::kLong, "%ld",
                          FIELD(RedRadius)};
// Coma: kept and shown nowhere.
constexpr BarSpec kComaSize = {IDC_SHEET_COMA_SIZE, 0, 1, 15, 1, BarMap::kLinear, 1.0, BarText::kNone, nullptr,
                               FIELD(Komasize)};
// Coma bars have no text control and no format; they stay in the tables only so that their fields
// are clamped and set with the rest.
constexpr BarSpec kComaAngle = {IDC_SHEET_COMA_ANGLE, 0, -90, 90, 15, BarMap::kLinear, 1.0, BarText::kNone, nullptr,
                                FIELD(Komaposwin)};

// --- blur
constexpr BarSpec kBlurBars[] = {
    {IDC_BLUR_SIZE, IDC_BLUR_SIZE_TEXT, 1, 22, 1, BarMap::kOdd, 1.0, BarText::kLong, "%ld", FIELD(LowCutoff)},
    kSoftStrength,
};
constexpr RadioSpec kBlurRadios[] = {{IDC_BLUR_MEDIAN, 4, 0, FIELD(Lowpasstype)}};
constexpr ControlTable kBlurTable = {kBlurBars, kBlurRadios, {}, {}};

// --- sharpen; "Rechteckanteil" reaches down to 1, so a filter of 3 keeps one below it
constexpr BarSpec kSharpenSize = {IDC_SHARPEN_SIZE, IDC_SHARPEN_SIZE_TEXT, 1, 22, 1, BarMap::kOdd, 1.0,
                                  BarText::kLong, "%ld", FIELD(HighCutoff)};
constexpr BarSpec kSharpenRect = {IDC_SHARPEN_RECT, IDC_SHARPEN_RECT_TEXT, 0, 21, 1, BarMap::kOdd, 1.0,
                                  BarText::kLong, "%ld", FIELD(HighRectpart)};
constexpr BarSpec kSharpenBars[] = {kSharpenSize, kSharpenRect, kSharpStrength, kAstigSize,
                                    kAstigAngle,  kBlue,        kRed,           kComaSize, kComaAngle};
// Form radios on 135..138 and characteristic radios on 126..129, each starting at value 0.
constexpr RadioSpec kSharpenRadios[] = {{IDC_SHARPEN_FORM_FIRST, 4, 0, FIELD(Highpasstype)},
                                        {IDC_SHARPEN_CHAR_FIRST, 4, 0, FIELD(Highpasschar)}};
// Shared by the sharpen and hat tables; it also holds the adaptive check, which
// UpdateSharpenSheetControls enables only above 100 % strength.
constexpr CheckSpec kCorrectionChecks[] = {{IDC_SHEET_ADAPTIVE, FIELD(IsAdaptiv), false},
                                           {IDC_SHEET_ASTIG, FIELD(Astigmatism), false},
                                           {IDC_SHEET_SPECTRUM, FIELD(SekSpectrum), false},
                                           {IDC_SHEET_COMA, FIELD(Komacorr), false}};
constexpr ControlTable kSharpenTable = {kSharpenBars, kSharpenRadios, kCorrectionChecks, {}};

// --- Mexican hat
constexpr BarSpec kHatSize = {IDC_HAT_SIZE, IDC_HAT_SIZE_TEXT, 2, 22, 1, BarMap::kOdd, 1.0, BarText::kLong, "%ld",
                              FIELD(Bandpassampradius)};
constexpr BarSpec kHatRect = {IDC_HAT_RECT, IDC_HAT_RECT_TEXT, 1, 21, 1, BarMap::kOdd, 1.0, BarText::kLong, "%ld",
                              FIELD(Bandpassrectpart)};
constexpr BarSpec kHatCentre = {IDC_HAT_CENTRE, IDC_HAT_CENTRE_TEXT, 1, 21, 1, BarMap::kOdd, 1.0, BarText::kLong,
                                "%ld", FIELD(Bandpassfiltradius)};
constexpr BarSpec kHatBars[] = {kHatSize, kHatRect, kHatCentre, kSharpStrength, kAstigSize,
                                kAstigAngle, kBlue, kRed,      kComaSize,      kComaAngle};
constexpr RadioSpec kHatRadios[] = {{IDC_HAT_FORM_FIRST, 4, 0, FIELD(Bandpassamptype)},
                                    {IDC_HAT_CHAR_FIRST, 4, 0, FIELD(Bandpasschar)},
                                    {IDC_HAT_CENTRE_GAUSS, 2, 0, FIELD(Bandpassfilttype)}};
constexpr ControlTable kHatTable = {kHatBars, kHatRadios, kCorrectionChecks, {}};

// --- effect filters
constexpr BarSpec kEffectBars[] = {kSoftStrength};
// Ten radios on 139..148 carry EffectFilter values 0..9.
constexpr RadioSpec kEffectRadios[] = {{IDC_EFFECT_FIRST, 10, 0, FIELD(EffectFilter)}};
constexpr CheckSpec kEffectChecks[] = {{IDC_EFFECT_AUTO, FIELD(AutoContrast), false},
                                       {IDC_EFFECT_LOG, FIELD(EffectLog), false}};
constexpr ControlTable kEffectTable = {kEffectBars, kEffectRadios, kEffectChecks, {}};

#undef FIELD

// Every page reads and writes the one global state, so a setting shared by two tables shows the
// same on both pages.
ProgramState* State() { return &gProgramState; }

void EnableIds(HWND page, std::initializer_list<int> ids, bool on) {
  // Ids without a control on this page are skipped, since GetDlgItem gives null for them.
  for (int id : ids)
    if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on);
}

// One bar's setting corrected and shown again.
void Correct(HWND page, const BarSpec& bar, int32_t value) {
  // The write goes to the global state, so a ProgramState pointer taken earlier sees the corrected
  // value at once.
  WriteField(State(), bar.field, value);
  ShowBar(page, bar, State());
}

// The flat part of a kernel stays inside it: inner <= size - 2.
void KeepInnerBelow(HWND page, const BarSpec& inner, int32_t innerValue, int32_t size) {
  // Only values at or above the size are lowered: with size 9, an inner value of 9 becomes 7,
  // while 8 stays.
  if (innerValue >= size) Correct(page, inner, size - 2);
}

// What differs between the pages: their table and the checks after a change.
struct PageKind {
  const ControlTable* table;
  void (*atCreation)(HWND page);   // before the controls are set
  // Called only when the kit reports that a bar moved; bar tells which one.
  void (*afterMove)(HWND page, const BarSpec& bar);
  void (*update)(HWND page);       // enabling after any change
};

// Pages with a null hook skip that step; the table handling and the preview request are common to
// all pages.
INT_PTR PageProc(const PageKind& kind, HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The backup is taken before atCreation corrects anything, so it holds the settings as they
      // came in.
      RenewProgramStateBackup(State());
      if (kind.atCreation) kind.atCreation(page);
      ShowControlTable(page, *kind.table, State());
      if (kind.update) kind.update(page);
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // HandleTableScroll gives the moved bar or null; on null nothing follows, yet the message
      // still counts as handled.
      if (const BarSpec* bar = HandleTableScroll(page, *kind.table, State(), reinterpret_cast<HWND>(lParam), wParam)) {
        if (kind.afterMove) kind.afterMove(page, *bar);
        if (kind.update) kind.update(page);
        RequestPreview(page);
      }
      return TRUE;
    case WM_COMMAND:
      // Commands outside the table return FALSE and are left to the dialog manager.
      if (HandleTableCommand(page, *kind.table, State(), LOWORD(wParam), HIWORD(wParam))) {
        if (kind.update) kind.update(page);
        RequestPreview(page);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// --- sharpen

void SharpenAtCreation(HWND) {
  ProgramState* ps = State();
  // Written straight into the state without redrawing, because ShowControlTable follows:
  // HighCutoff 5 with HighRectpart 5 gives 3.
  if (ps->HighRectpart >= ps->HighCutoff) ps->HighRectpart = ps->HighCutoff - 2;
}

void SharpenAfterMove(HWND page, const BarSpec& bar) {
  const ProgramState* ps = State();
  if (bar.bar == IDC_SHARPEN_RECT || bar.bar == IDC_SHARPEN_SIZE)
    KeepInnerBelow(page, kSharpenRect, ps->HighRectpart, ps->HighCutoff);
}

// --- Mexican hat

void HatAtCreation(HWND) {
  ProgramState* ps = State();
  // Both inner parts, the centre filter and the flat part, are checked against the same outer
  // size.
  if (ps->Bandpassfiltradius >= ps->Bandpassampradius) ps->Bandpassfiltradius = ps->Bandpassampradius - 2;
  if (ps->Bandpassrectpart >= ps->Bandpassampradius) ps->Bandpassrectpart = ps->Bandpassampradius - 2;
}

void HatAfterMove(HWND page, const BarSpec& bar) {
  const ProgramState* ps = State();
  switch (bar.bar) {
    case IDC_HAT_SIZE:
      // The filter does not shrink onto its centre filter; the flat part follows it down.
      if (ps->Bandpassampradius <= ps->Bandpassfiltradius) Correct(page, kHatSize, ps->Bandpassfiltradius + 2);
      KeepInnerBelow(page, kHatRect, ps->Bandpassrectpart, ps->Bandpassampradius);
      break;
    case IDC_HAT_CENTRE:
      KeepInnerBelow(page, kHatCentre, ps->Bandpassfiltradius, ps->Bandpassampradius);
      break;
    case IDC_HAT_RECT:
      KeepInnerBelow(page, kHatRect, ps->Bandpassrectpart, ps->Bandpassampradius);
      break;
  }
}

// Blur, effect and noise pages need no hooks: their table alone covers them.
constexpr PageKind kBlurPage = {&kBlurTable, nullptr, nullptr, nullptr};
constexpr PageKind kSharpenPage = {&kSharpenTable, SharpenAtCreation, SharpenAfterMove, UpdateSharpenSheetControls};
constexpr PageKind kHatPage = {&kHatTable, HatAtCreation, HatAfterMove, UpdateSharpenSheetControls};
constexpr PageKind kEffectPage = {&kEffectTable, nullptr, nullptr, nullptr};
constexpr PageKind kNoisePage = {&kNoiseFilterControls, nullptr, nullptr, nullptr};

}  // namespace

// Shared by the sharpen and hat pages. Reads only the state, re-checks every radio group of the
// chosen table and enables the rectangle, astigmatism, colour and adaptive controls by the
// settings.
void UpdateSharpenSheetControls(HWND page) {
  const ProgramState* ps = State();
  // Masktype 2 selects the hat table; any other value selects the sharpen table.
  const bool hat = ps->Masktype == 2;
  const ControlTable& table = hat ? kHatTable : kSharpenTable;
  for (const RadioSpec& r : table.radios) {
    const int value = int(ReadField(ps, r.field));
    for (int i = 0; i < r.count; ++i)
      CheckDlgButton(page, r.firstId + i, value == r.firstValue + i ? BST_CHECKED : BST_UNCHECKED);
  }
  // The rectangle share applies only to form value 3, the fourth radio.
  EnableBar(page, hat ? kHatRect : kSharpenRect, (hat ? ps->Bandpassamptype : ps->Highpasstype) == 3);
  const bool astig = ps->Astigmatism != 0, spectrum = ps->SekSpectrum != 0;
  CheckDlgButton(page, IDC_SHEET_ASTIG, astig ? BST_CHECKED : BST_UNCHECKED);
  EnableBar(page, kAstigSize, astig);
  EnableBar(page, kAstigAngle, astig);
  EnableIds(page, {IDC_SHEET_ASTIG_SIZE_LABEL, IDC_SHEET_ASTIG_ANGLE_LABEL}, astig);
  CheckDlgButton(page, IDC_SHEET_SPECTRUM, spectrum ? BST_CHECKED : BST_UNCHECKED);
  EnableBar(page, kBlue, spectrum);
  EnableBar(page, kRed, spectrum);
  EnableIds(page, {IDC_SHEET_BLUE_LABEL, IDC_SHEET_RED_LABEL}, spectrum);
  // Adaptive filtering only means something above 100 %; the setting itself stays.
  const bool strong = ps->Maskeffect1 > 1.0;
  EnableIds(page, {IDC_SHEET_ADAPTIVE}, strong);
  // Below 100 % the check is only shown cleared; IsAdaptiv keeps its value for when the strength
  // rises again.
  CheckDlgButton(page, IDC_SHEET_ADAPTIVE, strong && ps->IsAdaptiv ? BST_CHECKED : BST_UNCHECKED);
}

// Adds up what ClampTableFields returns for each of the five tables, the noise page's included.
int ClampFilterSettings(ProgramState* ps) {
  int changed = 0;
  // Fields shared by several tables pass through ClampTableFields more than once.
  for (const ControlTable* t : {&kBlurTable, &kSharpenTable, &kHatTable, &kEffectTable, &kNoiseFilterControls})
    changed += ClampTableFields(*t, ps);
  return changed;
}

INT_PTR CALLBACK BlurSheetDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Each dialog procedure only binds its page's PageKind to PageProc.
  return PageProc(kBlurPage, page, message, wParam, lParam);
}

INT_PTR CALLBACK SharpenSheetDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return PageProc(kSharpenPage, page, message, wParam, lParam);
}

INT_PTR CALLBACK MexicanHatSheetDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return PageProc(kHatPage, page, message, wParam, lParam);
}

INT_PTR CALLBACK EffectSheetDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return PageProc(kEffectPage, page, message, wParam, lParam);
}

INT_PTR CALLBACK NoiseSheetDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return PageProc(kNoisePage, page, message, wParam, lParam);
}
