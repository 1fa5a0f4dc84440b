/*
 * Checks how pictures become numbered PNG files in a directory that one run holds at a time. A
 * path is resolved and opened as an OutputDirectory, the writer is started on it, and each picture
 * handed to ScanOut becomes the next file. Directory and writer share one TemporaryFiles record,
 * which must count nothing once the frames are written.
 */
#include "host/frame_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/png.h"
#include "host/scratch_dir.h"

namespace ironbars::host {
namespace {

class FrameWriterTest : public ScratchDir {
 protected:
  FrameWriterTest() : ScratchDir("frame-writer") {}

  // Gives null with the reason in error whichever step fails; a path that resolves first resets
  // error to empty.
  std::unique_ptr<OutputDirectory> OpenFrames(const std::filesystem::path& path, std::string& error) {
    OutputTarget target;
    error = ResolveOutput(path.string(), OutputShape::kDirectory, target);
    return error.empty() ? OutputDirectory::Open(target, "frame directory", true, ours, error) : nullptr;
  }

  TemporaryFiles ours;
};

TEST_F(FrameWriterTest, NamesFramesInOrderAndReplacesOnlyEarlierFramesWithTheFirst) {
  // Number 7 lies beyond the three frames written below (0 to 2), so this file can vanish only by
  // removal, not by being overwritten.
  std::ofstream(dir / "frame-000007.png") << "old";
  std::ofstream(dir / "frame-000007.png.part") << "a file of the user's";
  std::ofstream(dir / "notes.txt") << "mine";

  std::string error;
  auto frames = OpenFrames(dir, error);
  ASSERT_TRUE(frames) << error;
  EXPECT_TRUE(std::filesystem::exists(dir / "frame-000007.png")) << "opening removes nothing";
  FrameWriter writer;
  writer.Start(*frames, ours);
  EXPECT_TRUE(std::filesystem::exists(dir / "frame-000007.png")) << "a run that writes no frame removes none";

  platform::Picture picture;
  for (uint8_t colour = 0; colour < 3; ++colour) {
    // Frame n is filled with index n, so any pixel of frame-000002.png must read back as 2.
    picture.pixels.fill(colour);
    picture.dac.fill(colour);
    writer.ScanOut(picture);
    if (colour == 0) {
      EXPECT_FALSE(std::filesystem::exists(dir / "frame-000007.png")) << "gone with the first frame";
    }
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "frame-000007.png.part"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
  EXPECT_EQ(writer.written(), 3u);
  EXPECT_EQ(writer.error(), "");
  EXPECT_EQ(ours.count(), 0u) << "no temporary is left";
  const auto last = ReadIndexedPng(dir / "frame-000002.png", error);
  ASSERT_TRUE(last) << error;
  EXPECT_EQ(last->pixels[123], 2);
  // Six digits are the least, not the most: all seven of 1234567 are kept, and the pattern must
  // match them too.
  EXPECT_EQ(FrameWriter::FrameName(1234567), "frame-1234567.png");
  EXPECT_TRUE(std::regex_match(FrameWriter::FrameName(1234567), FrameWriter::FramePattern()));
}

TEST_F(FrameWriterTest, ADirectoryThatCannotBeMadeIsAnError) {
  // A regular file stands where the parent directory would be, so "sub" cannot be created.
  std::ofstream(dir / "file") << "x";
  std::string error;
  EXPECT_FALSE(OpenFrames(dir / "file" / "sub", error));
  EXPECT_NE(error.find("cannot"), std::string::npos) << error;
}

TEST_F(FrameWriterTest, ASecondRunOnTheSameDirectoryIsTurnedAway) {
  std::string error;
  auto first = OpenFrames(dir, error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(OpenFrames(dir, error));
  EXPECT_EQ(error, "the frame directory " + dir.string() + " is in use by another run");
  // Destroying the OutputDirectory gives up the claim on the path.
  first.reset();
  EXPECT_TRUE(OpenFrames(dir, error)) << "free again once the first has ended";
}

}  // namespace
}  // namespace ironbars::host
