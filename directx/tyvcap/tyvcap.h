// tyvcap: the capture library of tyvorn. Live video, AVI recording with file
// change, frame stamps and hand-off, video-file decoding, the DirectX probe,
// wide-string helpers and a few Direct3D 9 routines.
//
// Every export is stdcall (decorated on 32-bit builds, plain on 64-bit ones).
// Integers are 32 bits; HRESULT-returning calls give 0 for success.
#pragma once

#include <windows.h>
#include <oleauto.h>   // BSTR

#define TYVCAP_CALL __stdcall

// Results -------------------------------------------------------------------

// The library's own failures; each call below says which it gives. The
// others are the platform's (DirectShow's VFW_E_..., the system's).
#define TYVCAP_E_TRIAL_NOT_STARTED ((HRESULT)0x80040A01L)   // tyvtrial.exe could not run
#define TYVCAP_E_FILE_LIMIT ((HRESULT)0x80040A02L)          // a recording's file is as large as it may grow
#define TYVCAP_E_WRITE_STALLED ((HRESULT)0x80040A03L)       // no frame reaches a recording's file
#define TYVCAP_E_TRIAL_CRASHED ((HRESULT)0x80040A04L)       // a video brought tyvtrial.exe down
#define TYVCAP_E_TRIAL_ENDED_BY_APC ((HRESULT)0x80040A05L)  // an APC ended the wait for tyvtrial.exe

#ifdef __cplusplus
extern "C" {
#endif

// Display window, probe and strings -------------------------------------------

// Creates the child window (class "DisplayWnd") that hosts the live picture; 1/0.
int TYVCAP_CALL TYVCAP_OpenDisplayWnd(HWND parent, int x, int y, int width, int height);
int TYVCAP_CALL TYVCAP_CloseDisplayWnd(void);
HWND TYVCAP_CALL TYVCAP_GetDisplayWnd(void);
// Moves the display window in its parent and fits the live picture to it; 1.
int TYVCAP_CALL TYVCAP_SetDisplayWndPos(int x, int y, int width, int height);
BOOL TYVCAP_CALL TYVCAP_SetDisplayWndOnTop(void);
// 1 when DirectX 8 or newer is there.
int TYVCAP_CALL TYVCAP_TestDXVersion(void);
// A table of `count` zeroed wide strings of `length` characters each, back to
// back; entry 0 is the start of the string block. 1, or 0 (table null) when
// memory fails.
int TYVCAP_CALL TYVCAP_AllocWcharArray(wchar_t*** table, int count, int length);
int TYVCAP_CALL TYVCAP_FreeWcharArray(wchar_t** table);   // 0
// ANSI -> UTF-16 including the terminator; dst holds strlen(src) + 1. Returns dst.
wchar_t* TYVCAP_CALL TYVCAP_StrToWchar(wchar_t* dst, const char* src);

// Capture graph and recording -------------------------------------------------

// Fills the rows of a table made by TYVCAP_AllocWcharArray with the names of
// the working video input devices (at most 20, cut to the row length); count.
int TYVCAP_CALL TYVCAP_EnumCaptureDevices(wchar_t** names);
// Binds the named device and runs its live picture; iniDirectory holds "tyvcap.ini".
HRESULT TYVCAP_CALL TYVCAP_InitCapture(const wchar_t* deviceFriendlyName, const char* iniDirectory);
void TYVCAP_CALL TYVCAP_GetVideoInfo(int* width, int* height, int* bitCount);
int TYVCAP_CALL TYVCAP_IsCrossbar(void);
HRESULT TYVCAP_CALL TYVCAP_SetupVideoformat(HWND owner, const wchar_t* caption);
HRESULT TYVCAP_CALL TYVCAP_SetupVideoquali(HWND owner, const wchar_t* caption);
HRESULT TYVCAP_CALL TYVCAP_SetupCrossbar(HWND owner, const wchar_t* caption);
// Starts recording into the AVI file; frameCount is not used.
HRESULT TYVCAP_CALL TYVCAP_CaptureVideo(int frameCount, const wchar_t* aviFileName);
// framesDropped is TYVCAP_RECORDING_ENDED_EARLY once the recording ended
// early: a write into its file failed (a full disk), the file reached its
// size limit below 2 GB, past which Wine's multiplexer cannot write
// (TYVCAP_E_FILE_LIMIT), or no frame reached it for several seconds
// (TYVCAP_E_WRITE_STALLED). The recording
// is over (TYVCAP_StopCapture says why), the files keep every frame that
// reached the disk, and callbackFrames stops counting; after
// TYVCAP_StopCapture it is the number of frames the files hold (0: the file
// was removed, as it kept none). At the size limit the frames wait for
// TYVCAP_RenameCapVideo, which goes on in the next file.
#define TYVCAP_RECORDING_ENDED_EARLY (-1)
void TYVCAP_CALL TYVCAP_GetCaptureState(int* framesCaptured, int* framesDropped, DWORD* elapsedMs,
                                        int* callbackFrames, int* newFrame);
// 1 while every file of the running (or last) recording is a whole AVI at
// every moment, so that a crash of the program leaves every whole frame
// readable; 0 once one is not (its multiplexer writes in an order that
// cannot be kept whole, or its format cannot be laid out): the recording
// goes on as the multiplexer writes it. Exported by its number only: the library's named
// interface stays as it is.
int TYVCAP_CALL TYVCAP_IsRecordingCrashSafe(void);
// Continues the running recording in another file.
HRESULT TYVCAP_CALL TYVCAP_RenameCapVideo(const wchar_t* newFileName);
// Ends the recording (the file is complete) and returns to the live picture.
// After an early end the result is its cause, the live picture back.
HRESULT TYVCAP_CALL TYVCAP_StopCapture(void);
// Stops and releases everything, a recording or a decoding session included.
int TYVCAP_CALL TYVCAP_CloseCapture(void);

// Frame grabber -----------------------------------------------------------------

int TYVCAP_CALL TYVCAP_SetTimemarker(int on);
int TYVCAP_CALL TYVCAP_SetPositionmarker(double longitude, double latitude, double altitudeMetres, int on);
// The getters wait for a frame newer than the last one handed out, then copy
// it: B,G,R rows of width x 3 bytes, bottom-up, width x height x 3 bytes at
// most (TYVCAP_GetVideoInfo's size). 0 when no graph runs or dst is null.
int TYVCAP_CALL TYVCAP_GetFrame(BYTE* dst);
// One byte per pixel: 0 luminance, 1 red, 2 green, 3 blue, 4 (b + 2g + r) / 4.
int TYVCAP_CALL TYVCAP_GetFrameChannel(BYTE* dst, unsigned channel);
// One sample per frame byte, byte << 7.
int TYVCAP_CALL TYVCAP_GetStandardFrame(short* dst);
// The library's own copy of the latest frame, valid until the next call of this getter.
int TYVCAP_CALL TYVCAP_GetFramePointer(BYTE** frame, int* length);

// Video-file decoding -----------------------------------------------------------

// Opens a video for decoding; 0x80040216 for a missing file, 0x80040248 for
// one that cannot be decoded. The outputs are 0 after any failure.
HRESULT TYVCAP_CALL TYVCAP_InitAVIDecoder2(const wchar_t* fileName, int* frames, int* width, int* height,
                                           int* bitCount);
// Frame frameIndex (0-based) as B,G,R rows of width x 3 bytes, bottom-up;
// 0x8004022B when the file holds no picture for it (an empty chunk where a
// recording dropped the frame, or one cut short): dst is then left as it was.
HRESULT TYVCAP_CALL TYVCAP_GetAVIFrame2(BYTE* dst, int frameIndex);
int TYVCAP_CALL TYVCAP_ExitAVIDecoder2(void);
// The same through the media detector (which this platform may not serve).
HRESULT TYVCAP_CALL TYVCAP_InitAVIDecoder(BSTR fileName, int* frames, int* width, int* height, int* bitCount);
HRESULT TYVCAP_CALL TYVCAP_GetAVIFrame(BYTE* dst, int frameIndex);
int TYVCAP_CALL TYVCAP_ExitAVIDecoder(void);

// A compressed video is first opened in tyvtrial.exe (beside this library),
// once per file as long as the file stays as it is. TYVCAP_InitAVIDecoder2
// refuses the video with TYVCAP_E_TRIAL_CRASHED when the video brought that
// process down (any end but its own verdict), with TYVCAP_E_TRIAL_NOT_STARTED
// when it could not run, E_OUTOFMEMORY when its memory ran short and
// 0x8004022E when the parser stalled or the trial did not end within a
// minute. The wait for the trial is alertable: any APC queued to the
// waiting thread ends the trial, and the opening fails with
// TYVCAP_E_TRIAL_ENDED_BY_APC. Only an opening, a refusal and a crash are
// kept for the file; the others are tried again at the next opening. A
// trial ends with this process.
// Run by tyvtrial.exe only (exported by its number, not by name): connects
// the video's source to a grabber in that process and lets go again; the
// connection's result.
HRESULT TYVCAP_CALL TYVCAP_TrialConnectVideoW(const wchar_t* fileName);

// Direct3D 9 --------------------------------------------------------------------

HRESULT TYVCAP_CALL TYVGPU_InitD3D(HWND window);
int TYVCAP_CALL TYVGPU_Cleanup(void);
HRESULT TYVCAP_CALL TYVGPU_Render(void);
int TYVCAP_CALL TYVGPU_GetStreamingCaps(int* maxStreams, int* pixelShaderVersion, int* vertexShaderVersion);
// 1 when the device has more than 3 streams and pixel and vertex shaders 3.0.
int TYVCAP_CALL TYVGPU_CheckStreamingComputing(void);

#ifdef __cplusplus
}
#endif
