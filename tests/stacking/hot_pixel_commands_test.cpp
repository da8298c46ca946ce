// Hot-pixel lists in the program: a buffer repaired with a list file, lists
// of another size or broken files refused with their messages, and a list
// loaded into the settings only when it was read whole.
#include "stacking/win32/hot_pixel_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "imagelib/hot_pixels.h"
#include "shell/buffers/buffer_slots.h"
#include "shell/menu_ids.h"
#include "stacking/frame/hot_pixel_file.h"
#include "tests/app/app_fixture.h"
#include "tests/imageio/picture_fixtures.h"
#include "tests/shell/testkit/chooser_script.h"
#include "tests/shell/testkit/message_script.h"

namespace {

// Tests the hot-pixel commands on a 64 x 48 three-sample picture in slot 1, with list files
// written to a scratch directory.
class HotPixelCommands : public AppTest {
 protected:
  // A list of two hot green samples and one red one, learnt on w x h.
  std::string WriteList(int32_t w, int32_t h) {
    const size_t n = 3;
    // The block is the list header followed by n entries of 8 bytes each, four uint16 values per
    // entry.
    std::vector<uint8_t> block(sizeof(HotPixelList) + n * 8);
    auto* list = reinterpret_cast<HotPixelList*>(block.data());
    *list = {{'H', 'P', 'X', 0}, int32_t(n), w, h};
    // The middle two fields of each entry match the pixels the tests make hot: (10,5), (11,5) and
    // (30,20).
    const uint16_t entries[3][4] = {{2, 10, 5, 0}, {2, 11, 5, 0}, {1, 30, 20, 0}};
    std::memcpy(HotPixelEntries(list), entries, sizeof entries);
    const std::string name = dir_ / "liste.hpx";
    // A failed write is reported inside the helper, but the name is still returned.
    EXPECT_EQ(1, WriteHotPixelFile(name.c_str(), list));
    return name;
  }
  int16_t Sample(int x, int y, int c) {
    // Width 64 and three samples per pixel are fixed here, so this helper is only valid for the
    // 64-wide pictures these tests load.
    return GetSlotPixels(1, &gProgramState)[(size_t(y) * 64 + x) * 3 + c];
  }
  pictures::ScratchDir dir_;
};

TEST_F(HotPixelCommands, RepairsTheBufferInPlace) {
  LoadPicture(1, "dunkel.fts", 64, 48, 1);
  int16_t* px = GetSlotPixels(1, &gProgramState);
  // Two neighbouring hot green samples in row 5, at x 10 and 11, form one run to repair.
  px[(5 * 64 + 10) * 3 + 1] = 30000;
  px[(5 * 64 + 11) * 3 + 1] = 30000;
  // The neighbours are read before the repair, which leaves them unchanged.
  const int16_t left = Sample(9, 5, 1), right = Sample(12, 5, 1);
  MessageBoxScript boxes;
  ASSERT_EQ(1, ApplyHotPixelList(1, &gProgramState, WriteList(64, 48).c_str()));
  EXPECT_EQ(0u, boxes.Count());
  // The run is filled one sample at a time: x 10 lies a third of the way from left to right, and x
  // 11 lies halfway from the new x 10 to right. With left 300 and right 900, that gives 500 and
  // then 700, using integer division.
  EXPECT_EQ(left + (right - left) / 3, Sample(10, 5, 1));
  EXPECT_EQ(Sample(10, 5, 1) + (right - Sample(10, 5, 1)) / 2, Sample(11, 5, 1));
}

TEST_F(HotPixelCommands, RefusesWithTheMessages) {
  LoadPicture(1, "dunkel.fts", 64, 48, 1);
  const std::vector<int16_t> before(GetSlotPixels(1, &gProgramState), GetSlotPixels(1, &gProgramState) + 64 * 48 * 3);
  // The header claims 9 entries, but the file ends after the picture size.
  pictures::WriteBytes(dir_ / "kaputt.hpx", {'H', 'P', 'X', 0, 9, 0, 0, 0, 64, 0, 0, 0, 48, 0, 0, 0});
  const struct {
    std::string file;
    const char* text;
  } cases[] = {
      {WriteList(64, 49), "Hotpixelliste paßt nicht zum Bild !"},
      {dir_ / "kaputt.hpx", "Datei ist keine Hotpixelliste !"},
      {dir_ / "fehlt.hpx", "Datei ist nicht zu öffnen !"},
  };
  for (const auto& c : cases) {
    // A fresh script for each case, so each case counts only its own message.
    MessageBoxScript boxes;
    EXPECT_EQ(0, ApplyHotPixelList(1, &gProgramState, c.file.c_str())) << c.text;
    ASSERT_EQ(1u, boxes.Count()) << c.text;
    EXPECT_EQ(c.text, boxes.Box(0).text);
    EXPECT_EQ("Fehlermeldung", boxes.Box(0).title);
    EXPECT_EQ(UINT(MB_ICONSTOP), boxes.Box(0).Icon());
  }
  // None of the refusals touches the buffer.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), GetSlotPixels(1, &gProgramState)));
}

TEST_F(HotPixelCommands, SettingsKeepTheirListUnlessANewOneIsReadWhole) {
  ASSERT_EQ(1, LoadHotPixelListFile(nullptr, &gProgramState, WriteList(640, 480).c_str()));
  HotPixelListBlock& block = gProgramState.HotPixelList;
  EXPECT_EQ(3, block.Count);
  EXPECT_EQ(640, block.Width);
  EXPECT_EQ(480, block.Height);
  // The entry pointer is kept to prove that a failed load does not replace the list.
  const void* entries = block.Entries;
  // Only the tag and a count, with no picture size and no entries.
  pictures::WriteBytes(dir_ / "kurz.hpx", {'H', 'P', 'X', 0, 2, 0, 0, 0});
  MessageBoxScript boxes;
  EXPECT_EQ(0, LoadHotPixelListFile(nullptr, &gProgramState, (dir_ / "kurz.hpx").c_str()));
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Datei ist keine Hotpixelliste !", boxes.Box(0).text);
  EXPECT_EQ(entries, block.Entries);
  EXPECT_EQ(3, block.Count);
  EXPECT_EQ(640, block.Width);
}

TEST_F(HotPixelCommands, MenuCommandAsksForTheListAndRepairsTheActiveBuffer) {
  LoadPicture(1, "dunkel.fts", 64, 48, 1);
  GetSlotPixels(1, &gProgramState)[(20 * 64 + 30) * 3 + 2] = 31000;
  // The current path becomes the chooser's starting directory.
  std::snprintf(gProgramState.CurrentPath, sizeof gProgramState.CurrentPath, "%s", dir_.path().string().c_str());
  ChooserScript choosers;
  choosers.Choose(WriteList(64, 48));
  MessageBoxScript boxes;
  SendCommand(IDM_HOT_PIXEL_APPLY);
  ASSERT_EQ(1u, choosers.Count());
  EXPECT_EQ("Hotpixelliste auswählen ...", choosers.Chooser(0).title);
  EXPECT_EQ((std::vector<std::string>{"Hotpixel-Liste", "*.HPX"}), choosers.Chooser(0).filter);
  EXPECT_EQ(dir_.path().string(), choosers.Chooser(0).initialDirectory);
  EXPECT_EQ("", choosers.Chooser(0).proposal);
  EXPECT_EQ(0u, boxes.Count());
  EXPECT_GT(31000, Sample(30, 20, 2));
  // The repair works in place and leaves no undo copy in slot 5.
  EXPECT_EQ(0, IsSlotLoaded(5, &gProgramState)) << "no undo copy";
}

TEST_F(HotPixelCommands, MenuCommandOnAnEmptyBuffer) {
  ChooserScript choosers;
  MessageBoxScript boxes;
  SendCommand(IDM_HOT_PIXEL_APPLY);
  // On an empty buffer the command stops before asking for a list.
  EXPECT_EQ(0u, choosers.Count());
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_EQ("Nanu Nanu ! Der Puffer A ist leer.", boxes.Box(0).text);
}

TEST_F(HotPixelCommands, SelectedListGoesIntoTheSettings) {
  ChooserScript choosers;
  // The first call gets the list and the second call gets a cancel.
  choosers.Choose(WriteList(320, 240)).Cancel();
  ASSERT_EQ(1, SelectHotPixelList(Frame(), &gProgramState));
  EXPECT_EQ(320, gProgramState.HotPixelList.Width);
  const void* entries = gProgramState.HotPixelList.Entries;
  EXPECT_EQ(0, SelectHotPixelList(Frame(), &gProgramState));   // cancelled: nothing changes
  EXPECT_EQ(entries, gProgramState.HotPixelList.Entries);
}

}  // namespace
