// Video frames as pictures, over the capture library's file decoder, which
// holds one open video at a time.
#pragma once

#include <cstdint>

#include "imagelib/image.h"

// 1 when the decoder can open the video, its frame count in *frameCount;
// the decoder is closed again either way. Date and time stamping go off.
int ProbeAviFile(const char* fileName, int32_t* frameCount);
// The same on a worker thread of the caller's: COM is set up for the probe
// and released again, so that the thread ends as it began. An APC queued
// to the thread while it waits for a compressed video's trial ends the
// trial and the probe (0).
int ProbeAviFileOnWorker(const char* fileName, int32_t* frameCount);
// Opens the video with date and time stamping switched off. The header gets
// its size, grey with 8 source bits for videos of up to 8 bits per pixel and
// colour with 24 otherwise, pixel aspect (width x 4) / (height x 3), pixel
// scales 8 x aspect and 8.0, and else the reader header. Failure closes the
// decoder; with showErrors it names the reason (result_messages.h): a
// missing file, an unknown format, a file cut short, a video whose parser
// stalled or whose trial did not end within a minute, a video that could
// not be tried because tyvtrial.exe did not start, a trial ended by an
// APC, a lack of memory and a video that brought the trial down. 1/0. A video
// the platform's parser reads only in part (a compressed file cut inside a
// later part) opens with the frames it reads, and with showErrors the user
// is told, once per file as it stands, how many of the frames the file
// holds those are ("AVI-Datei unvollständig: %d von %u Bildern lesbar !").
int OpenAviFile(const char* fileName, int32_t* frameCount, ImageHeader* header, int showErrors);
// Frame frameIndex (from 0) of the open video into samples of the header's
// size, the video's (0 for other sides), and colour type (grey takes the
// blue byte). 1/0. Where AviFramesReadOnAnyThread says so, several threads
// may call it at once.
int ReadAviFrame(int16_t* samples, const ImageHeader* header, int32_t frameIndex);
// 1 when the open video's frames are uncompressed pictures that
// ReadAviFrame reads straight from the file by their offsets, through one
// handle without a file position: on any thread, several at once.
int AviFramesReadOnAnyThread();
// Closes the decoder and the video's file; 1.
int CloseAviFile();

// Reader of the picture contract for "AVI": frame AviFrameIndex of the
// global state; stores the video's frame count in AviFrameCount. The
// buffer has 32 spare rows.
int ReadAviFrameImage(const char* fileName, int16_t** samples, ImageHeader* header);
