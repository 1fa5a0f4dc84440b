#include "host/frame_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/png.h"

namespace ironbars::host {
namespace {

TEST(FrameWriter, NamesFramesInOrderAndReplacesOnlyEarlierFrames) {
  const auto dir = std::filesystem::temp_directory_path() / "ironbars-frame-writer-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "frame-000007.png") << "old";
  std::ofstream(dir / "notes.txt") << "mine";

  FrameWriter writer;
  ASSERT_EQ(writer.Open(dir), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "frame-000007.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));

  platform::Picture picture;
  for (uint8_t colour = 0; colour < 3; ++colour) {
    picture.pixels.fill(colour);
    picture.dac.fill(colour);
    writer.ScanOut(picture);
  }
  EXPECT_EQ(writer.written(), 3u);
  EXPECT_EQ(writer.error(), "");
  std::string error;
  const auto last = ReadIndexedPng(dir / "frame-000002.png", error);
  ASSERT_TRUE(last) << error;
  EXPECT_EQ(last->pixels[123], 2);
  EXPECT_EQ(FrameWriter::FrameName(1234567), "frame-1234567.png");
  std::filesystem::remove_all(dir);
}

TEST(FrameWriter, ADirectoryThatCannotBeMadeIsAnError) {
  const auto file = std::filesystem::temp_directory_path() / "ironbars-frame-writer-file";
  std::ofstream(file) << "x";
  FrameWriter writer;
  EXPECT_NE(writer.Open(file / "sub").find("cannot create"), std::string::npos);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace ironbars::host
