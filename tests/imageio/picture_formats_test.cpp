// Extensions, the names of the metadata and the local file time stamp.
#include "imageio/picture_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// FormatOfExtension ignores case and accepts at most one leading dot; a doubled dot, extra
// letters, a trailing space, an empty string, a lone dot or a byte outside ASCII all give Unknown.
TEST(PictureFormats, ExtensionsInAnyCaseWithOrWithoutDot) {
  struct Case {
    const char* extension;
    PictureFormat format;
  };
  for (const Case& c : {Case{"BMP", PictureFormat::Bmp},        Case{".bmp", PictureFormat::Bmp},
                        Case{"gif", PictureFormat::Gif},        Case{"JPG", PictureFormat::Jpeg},
                        Case{".Jpeg", PictureFormat::Jpeg},     Case{"pcx", PictureFormat::Pcx},
                        Case{"Tiff", PictureFormat::Tiff},      Case{".tif", PictureFormat::Tiff},
                        Case{".fts", PictureFormat::Fits},      Case{"FTS", PictureFormat::Fits},
                        Case{"fit", PictureFormat::Fits},       Case{"FITS", PictureFormat::Fits},
                        Case{"im", PictureFormat::RawBitmap},   Case{"PPM", PictureFormat::Ppm},
                        Case{".png", PictureFormat::Png},       Case{"avi", PictureFormat::Avi},
                        Case{"xyz", PictureFormat::Unknown},    Case{"", PictureFormat::Unknown},
                        Case{".", PictureFormat::Unknown},      Case{"..bmp", PictureFormat::Unknown},
                        Case{"bmpx", PictureFormat::Unknown},   Case{"fit ", PictureFormat::Unknown},
                        Case{"J\xC4PG", PictureFormat::Unknown}}) {
    // The extension is printed between quotes so that a trailing space shows in a failure message.
    EXPECT_EQ(c.format, FormatOfExtension(c.extension)) << "'" << c.extension << "'";
  }
  // A null extension gives Unknown instead of being dereferenced.
  EXPECT_EQ(PictureFormat::Unknown, FormatOfExtension(nullptr));
}

// Only the text after the last dot counts: "serie.001.png" is known but "archiv.fts.gz" is not,
// and a name with no dot at all is taken whole, so "tiff" counts as known while "ohne" does not.
TEST(PictureFormats, ImageFileNamesByTheirLastExtension) {
  struct Case {
    const char* name;
    int known;
  };
  for (const Case& c : {Case{"C:\\bilder\\mond.BMP", 1}, Case{"saturn.fits", 1}, Case{"serie.001.png", 1},
                        Case{"jupiter.avi", 1}, Case{"roh.im", 1}, Case{"notiz.txt", 0}, Case{"archiv.fts.gz", 0},
                        Case{"tiff", 1}, Case{"ohne", 0}, Case{"", 0}}) {
    EXPECT_EQ(c.known, IsImageFileName(c.name)) << c.name;
  }
  // A null name counts as not an image.
  EXPECT_EQ(0, IsImageFileName(nullptr));
}

TEST(PictureMetadata, FileNameAfterTheLastSeparator) {
  struct Case {
    const char* given;
    const char* name;
  };
  // The name starts after the last backslash, slash or drive colon; a path ending in a separator
  // gives an empty name.
  for (const Case& c : {Case{"C:\\bilder\\mond.bmp", "mond.bmp"}, Case{"D:mond.fts", "mond.fts"},
                        Case{"mond.png", "mond.png"}, Case{"C:/bilder/mond.png", "mond.png"},
                        Case{"C:\\bilder\\", ""}}) {
    char out[1024];
    MetadataFileName(out, sizeof out, c.given);
    EXPECT_STREQ(c.name, out) << c.given;
  }
}

// The path comes from the current directory, whatever folder the name gives.
TEST(PictureMetadata, PathFromTheCurrentDirectory) {
  struct Case {
    const char* directory;
    const char* given;
    const char* path;
  };
  // The given name's own drive and folder are dropped, the directory's drive letter comes out
  // upper case, and a directory that already ends in a backslash gets no second one.
  for (const Case& c : {Case{"C:\\bilder", "mond.bmp", "C:\\bilder\\mond.bmp"},
                        Case{"d:\\a\\b", "E:\\x\\mond.bmp", "D:\\a\\b\\mond.bmp"},
                        Case{"C:\\", "mond.bmp", "C:\\mond.bmp"}}) {
    char out[1024];
    MetadataPath(out, sizeof out, c.directory, c.given);
    EXPECT_STREQ(c.path, out) << c.directory << " + " << c.given;
  }
}

// Copies into the 1024-character fields stop at their end.
TEST(PictureMetadata, LongNamesAreCutToTheField) {
  // Both strings are longer than the 1024-character fields, so each copy must be cut.
  const std::string longName = "C:\\" + std::string(3000, 'n') + ".fts";
  const std::string longDirectory = "C:\\" + std::string(2000, 'd');
  ImageMetadata md;
  InitImageMetadata(&md);
  // Filling the path with 'x' first means a copy that left out its terminator would be caught;
  // strnlen is bounded by the field so the check itself never reads past it.
  std::memset(md.path, 'x', sizeof md.path);
  MetadataFileName(md.fileName, sizeof md.fileName, longName.c_str());
  MetadataPath(md.path, sizeof md.path, longDirectory.c_str(), longName.c_str());
  // 1023 characters plus the terminator fill the field exactly.
  EXPECT_EQ(1023u, std::strlen(md.fileName));
  EXPECT_EQ(1023u, strnlen(md.path, sizeof md.path));
  // The cut drops the end of the path and keeps its start.
  EXPECT_EQ(0, std::strncmp(md.path, "C:\\ddd", 6));
}

// Value-initialising the record leaves every field not set here at zero; each argument is narrowed
// to int16_t.
DateTimeRecord Utc(int year, int month, int day, int hour, int minute, int second, int ms) {
  DateTimeRecord t{};
  t.year = int16_t(year);
  t.month = int16_t(month);
  t.day = int16_t(day);
  t.hour = int16_t(hour);
  t.minute = int16_t(minute);
  t.second = int16_t(second);
  t.millisecond = int16_t(ms);
  return t;
}

// Bias in minutes as the platform gives it: UTC = local + bias.
TEST(PictureMetadata, LocalStampOfTheLastWrite) {
  // Local time is UTC minus the bias, so -120 adds two hours: 2023-12-31 23:30:15.250 becomes
  // 2024-01-01 01:30:15.250, and the day, month and year all roll over.
  struct Case {
    const char* what;
    DateTimeRecord utc;
    int32_t bias;
    int day, month, year, hour, minute, second, ms;
    const char* weekday;
  };
  for (const Case& c : {
           Case{"summer time in Berlin", Utc(2024, 7, 3, 12, 0, 0, 0), -120, 3, 7, 2024, 14, 0, 0, 0, "Mittwoch"},
           Case{"standard time in Berlin", Utc(2024, 1, 3, 12, 0, 0, 0), -60, 3, 1, 2024, 13, 0, 0, 0, "Mittwoch"},
           Case{"over midnight and the year", Utc(2023, 12, 31, 23, 30, 15, 250), -120, 1, 1, 2024, 1, 30, 15, 250,
                "Montag"},
           Case{"west of Greenwich", Utc(2024, 3, 1, 2, 0, 0, 999), 300, 29, 2, 2024, 21, 0, 0, 999, "Donnerstag"},
           Case{"no zone", Utc(2000, 1, 1, 12, 0, 0, 0), 0, 1, 1, 2000, 12, 0, 0, 0, "Samstag"},
       }) {
    const DateTimeRecord s = LocalFileStamp(c.utc, c.bias);
    EXPECT_EQ(c.day, s.day) << c.what;
    EXPECT_EQ(c.month, s.month) << c.what;
    EXPECT_EQ(c.year, s.year) << c.what;
    EXPECT_EQ(c.hour, s.hour) << c.what;
    EXPECT_EQ(c.minute, s.minute) << c.what;
    EXPECT_EQ(c.second, s.second) << c.what;
    EXPECT_EQ(c.ms, s.millisecond) << c.what;
    // The local stamp always carries a zone of 0.
    EXPECT_EQ(0, s.zone) << c.what;
    EXPECT_STREQ(c.weekday, s.weekday) << c.what;
  }
  // The day count is that of the local time.
  const double jd = LocalFileStamp(Utc(2000, 1, 1, 12, 0, 0, 0), -60).julianDay;
  // 2451545.0 is the day count of 2000-01-01 12:00; a bias of -60 makes the local time one hour
  // later, which adds 1/24.
  EXPECT_NEAR(2451545.0 + 1.0 / 24, jd, 1e-9);
  // A zone moves whole minutes: seconds and milliseconds stay as written.
  std::mt19937 random(7);
  // The fixed seed makes the 20000 stamps repeatable, and days up to 28 keep every date valid in
  // any month.
  for (int i = 0; i < 20000; ++i) {
    const int second = int(random() % 60), ms = int(random() % 1000);
    const DateTimeRecord utc = Utc(1980 + int(random() % 60), 1 + int(random() % 12), 1 + int(random() % 28),
                                   int(random() % 24), int(random() % 60), second, ms);
    const DateTimeRecord s = LocalFileStamp(utc, -60);
    // Breaking at the first mismatch reports one failure instead of thousands.
    if (s.second != second || s.millisecond != ms) {
      ADD_FAILURE() << second << "." << ms << " s stamped as " << s.second << "." << s.millisecond;
      break;
    }
  }
}

}  // namespace
