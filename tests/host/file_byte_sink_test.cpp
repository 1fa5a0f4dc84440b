/*
 * Checks that a FileByteSink builds its output under a partial name and gives it the target's name
 * only on Commit. The tests work in the fixture's scratch directory and read finished files back
 * through a separate binary stream, so the comparison does not rest on the sink's own view of its
 * data.
 */
#include "host/file_byte_sink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/output_file.h"
#include "host/scratch_dir.h"

namespace ironbars::host {
namespace {

class FileSink : public ScratchDir {
 protected:
  FileSink() : ScratchDir("file-sink") {}
  static std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The span owns nothing. A temporary string made from a literal lives until the end of the full
  // expression, which covers the Write call it is passed to.
  static std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
};

TEST_F(FileSink, WritesSeeksAndReadsBackUnderThePartialNameThenCommits) {
  const auto path = dir / "v.mp4";
  std::ofstream(path) << "an older video";
  FileByteSink sink;
  ASSERT_EQ(sink.Open(path), "");
  ASSERT_TRUE(sink.Write(Bytes("header....body")));
  ASSERT_EQ(sink.Seek(6, SEEK_SET), 6);  // as a muxer fills in a size
  ASSERT_TRUE(sink.Write(Bytes("SIZE")));
  // 6 + 4 + 4 = 14: the overwrite in the middle did not lengthen the file.
  EXPECT_EQ(sink.Seek(0, SEEK_END), 14);
  std::array<uint8_t, 8> back{};
  ASSERT_EQ(sink.ReadAt(6, back), 8);
  EXPECT_EQ(std::string(back.begin(), back.end()), "SIZEbody");
  EXPECT_EQ(sink.ReadAt(14, back), 0) << "the end";
  EXPECT_EQ(Contents(path), "an older video") << "untouched until committed";
  ASSERT_EQ(sink.Commit(), "");
  EXPECT_EQ(Contents(path), "headerSIZEbody");
  EXPECT_FALSE(std::filesystem::exists(PartialPath(path)));
}

TEST_F(FileSink, AnUncommittedSinkLeavesNothingAndAnUnwritablePlaceSaysWhy) {
  const auto path = dir / "v.mkv";
  {
    // Goes out of scope without a Commit, and its destruction must remove the partial file.
    FileByteSink sink;
    ASSERT_EQ(sink.Open(path), "");
    ASSERT_TRUE(sink.Write(Bytes("half a video")));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(PartialPath(path)));
  FileByteSink nowhere;
  const std::string error = nowhere.Open(dir / "missing" / "v.mp4");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the system's reason open.
  EXPECT_EQ(error.rfind("cannot write " + (dir / "missing" / "v.mp4.part").string() + ": ", 0), 0u) << error;
}

}  // namespace
}  // namespace ironbars::host
