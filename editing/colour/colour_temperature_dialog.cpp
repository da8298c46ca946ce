/*
 * Adjusts the levels of the three channels, the saturation, the colour angle, the temperature and
 * an optional noise filter of the source buffer's colour picture, and previews a section of it as
 * the bars move. The bars and the check box write straight into the program settings through
 * kTable. Changes come back through Changed, which sets the noise controls and recomputes the
 * preview. Correct is the one function both the preview and Apply call, so the preview and the
 * installed picture use the same parameters. Open sets up the frame and the pane before it takes
 * the section; Refresh does nothing until a section exists.
 */
#include "editing/colour/colour_temperature_dialog.h"

#include <cstdio>

#include "editing/colour/colour_temperature_ids.h"
#include "imagelib/colour_space.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/dialogkit/dialog_kit.h"
#include "shell/dialogkit/section_preview.h"
#include "shell/message_box.h"
#include "shell/settings.h"

namespace {

// kFrameNeedsColour lets the frame turn down a grey source with the last string, in the way the
// separation dialog reports an empty buffer by its name.
constexpr DialogFrameSpec kSpec = {
    kNoHotKeyEntry, "Tonwert und Farbtemperatur von %s einstellen", kSectionColortemp, IDC_CT_TARGET_A,
    IDC_CT_APPLY,   kFrameNeedsColour | kFrameUndoTarget, nullptr, "Der %s ist kein Farbbild !",
};
constexpr PreviewPaneSpec kPane = {IDC_CT_PREVIEW, IDC_CT_HSCROLL, IDC_CT_VSCROLL,
                                   IDC_CT_MINUS,   IDC_CT_PLUS,    IDC_CT_STATUS};
#define FIELD(member) KIT_FIELD(ProgramState, member)
// Each entry ties a scroll bar and its value text to one settings field; the range, step, mapping,
// factor and format decide how a thumb position becomes the stored value and what text is printed.
constexpr BarSpec kBars[] = {
    {IDC_CT_RED_BAR, IDC_CT_RED_VALUE, -100, 100, 10, BarMap::kLinear, 1.0, BarText::kLong, "%ld", FIELD(Red)},
    {IDC_CT_GREEN_BAR, IDC_CT_GREEN_VALUE, -100, 100, 10, BarMap::kLinear, 1.0, BarText::kLong, "%ld", FIELD(Green)},
    {IDC_CT_BLUE_BAR, IDC_CT_BLUE_VALUE, -100, 100, 10, BarMap::kLinear, 1.0, BarText::kLong, "%ld", FIELD(Blue)},
    {IDC_CT_SATURATION_BAR, IDC_CT_SATURATION_VALUE, 1, 190, 10, BarMap::kStrength, 1.0, BarText::kDouble, "%5.2lf",
     FIELD(Saturation)},
    {IDC_CT_ANGLE_BAR, IDC_CT_ANGLE_VALUE, -180, 180, 5, BarMap::kLinear, 0.017453292519943295, BarText::kPosition,
     "%ld °", FIELD(Colorangle)},
    {IDC_CT_TEMPERATURE_BAR, IDC_CT_TEMPERATURE_VALUE, 25, 100, 5, BarMap::kLinear, 100.0, BarText::kDouble,
     "%1.0lf K", FIELD(Temperature)},
    {IDC_CT_NOISE_BAR, IDC_CT_NOISE_VALUE, 1, 4, 1, BarMap::kLinear, 1.0, BarText::kLong, "%ld", FIELD(Noiseradius)},
};
// While this box is off, Correct passes a noise radius of 0 and EnableNoise greys out the radius
// bar and its label.
constexpr CheckSpec kChecks[] = {{IDC_CT_NOISE, FIELD(Noisefilter), false}};
#undef FIELD
constexpr ControlTable kTable = {kBars, {}, kChecks, {}};
// Taken by position, so the noise bar must stay the seventh entry of kBars.
constexpr const BarSpec& kNoiseBar = kBars[6];

// The labels of the three channel bars, painted in their colours.
struct ChannelLabel {
  int x, y;
  COLORREF colour;
  const char* text;
};
// COLORREF is laid out 0x00BBGGRR, so 0x0000FF paints red and 0xFF0000 blue; x and y are client
// coordinates of the dialog.
constexpr ChannelLabel kLabels[] = {
    {18, 4, 0x0000FF, "Rotkanal"}, {18, 54, 0x00C000, "Grünkanal"}, {18, 104, 0xFF0000, "Blaukanal"}};

DialogFrame gFrame;
PreviewPane gPane;
// Handed to InitPreviewPane by address, so the pane's reduction outlives the dialog.
int32_t gReduction = 1;     // kept between openings
SectionPreview gView;

ProgramState* State() { return &gProgramState; }
const int16_t* Source() { return GetSlotPixels(State()->SourceBuffer, State()); }

// The preview and Apply both use this function; it reads every parameter from the settings at the
// time of the call, so a refresh after any bar move uses the new value.
ImageResult Correct(const int16_t* source, int16_t* result, const ImageHeader* header) {
  const ProgramState* ps = State();
  return CorrectColourTemperature(source, result, header, ps->Red, ps->Green, ps->Blue, ps->Saturation,
                                  ps->Colorangle, ps->Temperature, ps->Noisefilter ? ps->Noiseradius : 0, nullptr);
}

void Refresh() {
  // Idle before a section has been taken or once the frame has closed, so control messages during
  // setup cause no work.
  if (gFrame.open && gView.section) ShowCorrectedSection(&gPane, &gView, Source(), Correct);
}

void EnableNoise(HWND dialog) {
  const bool on = State()->Noisefilter != 0;
  EnableWindow(GetDlgItem(dialog, IDC_CT_NOISE_LABEL), on);
  EnableBar(dialog, kNoiseBar, on);
}

void PaintLabels(HWND dialog) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  // The dialog's own font is selected so that the labels match the other controls; the previous
  // font goes back in before EndPaint.
  const HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  for (const ChannelLabel& l : kLabels) {
    SetTextColor(dc, l.colour);
    TextOutA(dc, l.x, l.y, l.text, lstrlenA(l.text));
  }
  SelectObject(dc, font);
  EndPaint(dialog, &paint);
}

// A failed correction leaves its block unwritten: it is never installed.
ApplyOutcome Apply(DialogFrame* frame, void*) { return InstallCorrectedPicture(frame, &gView, Correct); }

// false when the dialog stays open without a picture (focus on cancel).
INT_PTR Open(HWND dialog) {
  ProgramState* ps = State();
  const FrameSource source = OpenDialogFrame(&gFrame, &kSpec, dialog);
  ClampTableFields(kTable, ps);
  ShowControlTable(dialog, kTable, ps);
  char text[32];
  // Written after ShowControlTable, so on opening the saturation shows three decimals instead of
  // the two in the bar's format.
  std::snprintf(text, sizeof text, "%5.3lf", ps->Saturation);
  SetDlgItemTextA(dialog, IDC_CT_SATURATION_VALUE, text);
  EnableNoise(dialog);
  // The pane is set up and handed to the frame before the picture check, so the frame owns it on
  // both paths.
  InitPreviewPane(&gPane, &kPane, dialog, &gReduction);
  DialogFrameOwnPane(&gFrame, &gPane);
  // Returning FALSE from the init message keeps the focus just set on cancel, instead of letting
  // Windows choose a control.
  if (source != FrameSource::kOk) {
    SetFocus(GetDlgItem(dialog, IDC_CT_CANCEL));
    return FALSE;
  }
  if (!TakeSectionPreview(&gFrame, &gPane, &gView)) return TRUE;
  Refresh();
  return TRUE;
}

void Changed(HWND dialog) {
  EnableNoise(dialog);
  Refresh();
}

INT_PTR Paint(HWND dialog, UINT message, WPARAM, LPARAM) {
  // Only WM_PAINT is claimed; every other message goes on to the kit.
  if (message != WM_PAINT) return FALSE;
  PaintLabels(dialog);
  return TRUE;
}

const EditDialog kDialog = {.frame = &gFrame, .pane = &gPane, .table = &kTable, .applyId = IDC_CT_APPLY,
                            .apply = Apply, .cancelId = IDC_CT_CANCEL, .open = Open, .refresh = Refresh,
                            .changed = Changed, .message = Paint};

}  // namespace

INT_PTR CALLBACK ColourTemperatureDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditDialogMessage(kDialog, dialog, message, wParam, lParam);
}
