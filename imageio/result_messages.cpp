/*
 * Turns a result code from the capture library, or from the decoder under it, into the German
 * texts shown to the user, using one table keyed by where the result arose. TextOf scans only the
 * rows of that place. It returns an exact match at once and otherwise falls back to the place's
 * catch-all row. The public lookups each fix the place and copy out the columns they need. Every
 * disk-full code is first folded into one value, so one row per place covers all of them.
 */
#include "result_messages.h"

#include <vfwmsgs.h>

#include "directx/tyvcap/tyvcap.h"

namespace {

// The situation a result is reported from. Each row belongs to exactly one, so the same code can
// read differently when opening and when recording.
enum class Where { kOpening, kRecordingEnd, kRecordingStart };

// Stands for every disk-full result, and in a Where's last row for any
// other result.
constexpr HRESULT kDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
constexpr HRESULT kAnyOther = S_OK;

// One table row: message is the main text, status the short status-line text and hint an optional
// line of advice. Opening rows carry only a message.
struct ResultText {
  Where where;
  HRESULT result;
  const char* message;
  const char* status;
  const char* hint;
};

// Rows of one Where stand together. Both recording groups end in a kAnyOther row. Opening has
// none, so an unknown opening result finds no row at all.
constexpr ResultText kTexts[] = {
    {Where::kOpening, VFW_E_NOT_FOUND, "AVI-Datei nicht gefunden !", nullptr, nullptr},
    {Where::kOpening, VFW_E_INVALID_MEDIA_TYPE, "AVI-Format unbekannt !", nullptr, nullptr},
    {Where::kOpening, VFW_E_FILE_TOO_SHORT, "AVI-Datei unvollständig !", nullptr, nullptr},
    {Where::kOpening, VFW_E_TIMEOUT, "AVI-Datei nicht rechtzeitig geöffnet !", nullptr, nullptr},
    {Where::kOpening, TYVCAP_E_TRIAL_NOT_STARTED, "AVI-Prüfprogramm tyvtrial.exe nicht startbar !", nullptr, nullptr},
    {Where::kOpening, TYVCAP_E_TRIAL_CRASHED, "AVI-Decoder an dieser Datei abgestürzt !", nullptr, nullptr},
    {Where::kOpening, TYVCAP_E_TRIAL_ENDED_BY_APC, "AVI-Prüfprogramm abgebrochen !", nullptr, nullptr},
    {Where::kOpening, E_OUTOFMEMORY, "Zuwenig Speicher zum Öffnen der AVI-Datei !", nullptr, nullptr},

    {Where::kRecordingEnd, kDiskFull, "Schreibfehler: Datenträger voll ! Aufnahme beendet.", "Schreibfehler !",
     nullptr},
    {Where::kRecordingEnd, TYVCAP_E_FILE_LIMIT,
     "Die AVI-Datei hat ihre Größengrenze von 2 GB erreicht ! Aufnahme beendet.", "Dateigrenze !",
     "Längere Aufnahmen: \"Endlosaufnahme\" mit \"2 GB\" teilt sie in Dateien unter 2 GB."},
    {Where::kRecordingEnd, TYVCAP_E_WRITE_STALLED, "Kein Bild erreicht mehr die AVI-Datei ! Aufnahme beendet.",
     "Aufnahme stockt !", nullptr},
    {Where::kRecordingEnd, kAnyOther, "Schreibfehler ! Aufnahme beendet.", "Schreibfehler !", nullptr},

    {Where::kRecordingStart, kDiskFull, "Schreibfehler: Datenträger voll ! Die Aufnahme läßt sich nicht starten.",
     "Aufnahme nicht gestartet: Datenträger voll !", nullptr},
    {Where::kRecordingStart, kAnyOther, "Die Aufnahme läßt sich nicht starten.", "Aufnahme nicht gestartet !",
     nullptr},
};

// The row for the result; null when there is none.
const ResultText* TextOf(Where where, HRESULT hr) {
  // STG_E_MEDIUMFULL at recording end, for example, becomes kDiskFull here and finds the
  // "Datenträger voll" row. At opening there is no such row, so it yields null.
  if (DiskFullResult(hr)) hr = kDiskFull;
  const ResultText* other = nullptr;
  for (const ResultText& t : kTexts) {
    if (t.where != where) continue;
    // An exact row wins wherever it stands. The catch-all is only remembered, so its place within
    // the group does not change the answer.
    if (t.result == hr) return &t;
    if (t.result == kAnyOther) other = &t;
  }
  return other;
}

}  // namespace

const char kNotCrashSafeNotice[] = "Aufnahme nicht absturzsicher !";

bool DiskFullResult(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL) ||
         hr == STG_E_MEDIUMFULL;
}

const char* VideoOpeningMessage(HRESULT hr) {
  const ResultText* t = TextOf(Where::kOpening, hr);
  return t ? t->message : nullptr;
}

// t cannot be null here: each kRecordingEnd cause either matches a row or falls back to that
// group's kAnyOther row.
RecordingEndText RecordingEndOf(HRESULT cause) {
  const ResultText* t = TextOf(Where::kRecordingEnd, cause);
  return {t->message, t->status, t->hint};
}

// As with the end text, the kAnyOther row of the start group guarantees a row. The hint column is
// not passed on, and every start row leaves it null.
RecordingStartText RecordingStartFailureOf(HRESULT cause) {
  const ResultText* t = TextOf(Where::kRecordingStart, cause);
  return {t->message, t->status};
}
