#include "host/output_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/scratch_dir.h"

namespace ironbars::host {
namespace {

class OutputFiles : public ScratchDir {
 protected:
  OutputFiles() : ScratchDir("output") {}

  static std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(OutputFiles, AWholeFileReplacesTheOldOneAndLeavesNoPartialName) {
  const auto path = dir / "trace.txt";
  std::ofstream(path) << "an older, longer run";
  ASSERT_EQ(WriteFileAtomically(path, {'o', 'k', '\n'}), "");
  EXPECT_EQ(Contents(path), "ok\n");
  EXPECT_FALSE(std::filesystem::exists(PartialPath(path)));
  EXPECT_EQ(PartialPath(path), dir / "trace.txt.part");
}

TEST_F(OutputFiles, ARenameThatFailsSaysWhereAndWhyAndRemovesThePartialFile) {
  // A directory stands under the name: the finished file cannot take it.
  const auto path = dir / "taken";
  std::filesystem::create_directories(path / "inside");
  const std::string error = WriteFileAtomically(path, {1, 2, 3});
  EXPECT_EQ(error.rfind("cannot write " + path.string() + ": ", 0), 0u) << error;
  EXPECT_GT(error.size(), ("cannot write " + path.string() + ": ").size()) << "the reason follows";
  EXPECT_FALSE(std::filesystem::exists(PartialPath(path)));
  EXPECT_TRUE(std::filesystem::is_directory(path / "inside")) << "what stood there is left alone";
}

TEST_F(OutputFiles, APartialFileThatCannotBeOpenedIsNamedInTheError) {
  const auto path = dir / "missing" / "song.mod";
  EXPECT_EQ(WriteFileAtomically(path, {1}).rfind("cannot write " + PartialPath(path).string() + ": ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OutputFiles, ADirectoryIsCreatedWithItsParentsOrTheFailureNamesIt) {
  EXPECT_EQ(CreateOutputDirectory(dir / "a" / "b", "frame directory"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b"));
  EXPECT_EQ(CreateOutputDirectory(dir / "a" / "b", "frame directory"), "") << "one that exists will do";

  std::ofstream(dir / "file") << "x";
  const std::string error = CreateOutputDirectory(dir / "file", "directory");
  EXPECT_EQ(error.rfind("cannot create the directory " + (dir / "file").string(), 0), 0u) << error;
}

}  // namespace
}  // namespace ironbars::host
