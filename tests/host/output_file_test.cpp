/*
 * Drives the output layer against the real file system and real devices, checking which names and
 * bytes are left behind. A sink for a regular file collects its bytes in a hidden temporary, which
 * takes the final name at Commit and is removed if the sink is dropped first; a stream is written
 * in place. The opens in a test share the fixture's TemporaryFiles, so a count() of zero
 * afterwards shows that no temporary is still registered. Tests of RemoveAllAndExit run it in a
 * child process, and the parent then looks at the directory.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Lists hidden entries too, which is how a leftover temporary shows up. The iterator gives no
  // fixed order, so the names are sorted before they are compared.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::unique_ptr<OutputSink> Open(const std::string& name, std::string& error,
                                   OutputSink::Completion completion = OutputSink::Completion::kReplaceDurably) {
    return OpenOutput(name, ours, error, completion);
  }
  // The span borrows the characters, so the text must outlive the call it is passed to; string
  // literals do.
  static std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }

  // Being a fixture member, it outlives the sinks and directories that are locals of a test body.
  TemporaryFiles ours;
};

TEST_F(OutputFiles, AFileTakesItsNameOnlyWhenCompleteThroughAHiddenTemporary) {
  const auto path = dir / "trace.txt";
  // These 20 bytes are longer than the 3 that replace them, so writing over the old file without
  // truncating it would leave a visible tail.
  std::ofstream(path) << "an older, longer run";
  // A mode that a new file would not get under a common umask such as 022, so finding it again at
  // the end means it was carried over.
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  std::string error;
  auto sink = Open(path.string(), error);
  ASSERT_TRUE(sink) << error;
  ASSERT_TRUE(sink->Write(Bytes("ok\n")));
  EXPECT_EQ(Contents(path), "an older, longer run") << "the old file stands until the new one is complete";
  const auto names = Names();
  // The old file and the temporary stand side by side until Commit. A dot sorts before a letter,
  // so the temporary is names[0].
  ASSERT_EQ(names.size(), 2u);
  // rfind with position 0 can match at the start only, which makes this a prefix test.
  EXPECT_EQ(names[0].rfind(".trace.txt" + std::string(kTemporaryMark), 0), 0u) << names[0];
  // The name is at least the 10 characters of ".trace.txt", the mark and 16 more.
  EXPECT_GE(names[0].size(), std::string(".trace.txt").size() + kTemporaryMark.size() + 16) << "a random part";
  EXPECT_EQ(sink->Commit(), "");
  EXPECT_EQ(Contents(path), "ok\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"trace.txt"});
  EXPECT_EQ(static_cast<int>(std::filesystem::status(path).permissions()), 0640) << "the replaced file's mode stays";
  EXPECT_EQ(ours.count(), 0u);
}

TEST_F(OutputFiles, NothingWrittenIsAnEmptyFile) {
  std::string error;
  auto sink = Open((dir / "empty.txt").string(), error);
  ASSERT_TRUE(sink) << error;
  // An empty span is a successful write, and Commit must still create the file although no byte
  // ever reached it.
  EXPECT_TRUE(sink->Write({}));
  EXPECT_EQ(sink->Commit(), "");
  EXPECT_EQ(std::filesystem::file_size(dir / "empty.txt"), 0u);
}

TEST_F(OutputFiles, AGivenUpFileLeavesNothingAndTheOldFileStands) {
  std::ofstream(dir / "a.wav") << "old";
  std::string error;
  auto sink = Open((dir / "a.wav").string(), error);
  ASSERT_TRUE(sink) << error;
  ASSERT_TRUE(sink->Write(Bytes("new")));
  // Destroying the sink without Commit is how an output is given up: the temporary goes and the
  // old file is never touched.
  sink.reset();  // never committed
  EXPECT_EQ(Names(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(Contents(dir / "a.wav"), "old");
}

TEST_F(OutputFiles, ALinkAtTheNameIsFollowedAndStaysALink) {
  std::filesystem::create_directories(dir / "real");
  std::ofstream(dir / "real" / "song.mod") << "old";
  // Link targets are relative to the directory that holds the link, so both lead into dir/real.
  // The second names a file that does not exist yet, and writing through it must create that file.
  std::filesystem::create_symlink("real/song.mod", dir / "song.mod");
  std::filesystem::create_symlink("real/new.mod", dir / "dangling.mod");
  for (const auto* name : {"song.mod", "dangling.mod"}) {
    ASSERT_EQ(WriteWholeFile(dir / name, Bytes("new")), "");
    // Renaming a temporary onto the link's own name would put a regular file in its place, so the
    // rename has to happen at the link's target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
    EXPECT_EQ(Contents(dir / name), "new") << name;
  }
  EXPECT_EQ(Contents(dir / "real" / "new.mod"), "new");
}

TEST_F(OutputFiles, APlantedLinkAtTheOldTemporaryNameIsNeverWrittenThrough) {
  std::ofstream(dir / "victim") << "not ours";
  // Both outputs find the guessable name with ".part" already occupied, once by a link to another
  // file and once by a plain file. Neither may be opened, replaced or removed on the way.
  std::filesystem::create_symlink("victim", dir / "a.wav.part");
  std::ofstream(dir / "song.mod.part") << "the user's own";
  for (const auto* name : {"a.wav", "song.mod"}) ASSERT_EQ(WriteWholeFile(dir / name, Bytes("ours")), "");
  EXPECT_EQ(Contents(dir / "victim"), "not ours");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.wav.part"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "a.wav"));
  EXPECT_EQ(Contents(dir / "song.mod.part"), "the user's own");
}

TEST_F(OutputFiles, WhatIsNotARegularFileIsAStreamWrittenInPlace) {
  const auto fifo = dir / "fifo";
  // The fifo is resolved but never opened here: a blocking open for writing would wait for a
  // reader, and there is none.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // All three are streams, but only the null device discards what it gets; keepsNothing tells it
  // from standard output, whose bytes somebody may want.
  for (const auto& [name, keepsNothing] : {std::pair{"/dev/null", true}, {"-", false}, {"/dev/stdout", false}}) {
    OutputTarget target;
    ASSERT_EQ(ResolveOutput(name, OutputShape::kFile, target), "") << name;
    EXPECT_EQ(target.kind, OutputTarget::Kind::kStream) << name;
    EXPECT_EQ(target.keepsNothing, keepsNothing) << name;
  }
  OutputTarget target;
  ASSERT_EQ(ResolveOutput(fifo.string(), OutputShape::kFile, target), "");
  EXPECT_EQ(target.kind, OutputTarget::Kind::kStream);

  std::string error;
  // This device can be opened but fails each write with ENOSPC, so the error first appears at
  // Write. The sink remembers it and Commit returns the same text, so a caller that looks at
  // Commit alone still learns of it.
  auto full = Open("/dev/full", error);
  ASSERT_TRUE(full) << error;
  EXPECT_TRUE(full->IsStream());
  EXPECT_FALSE(full->Seekable());
  EXPECT_FALSE(full->Write(Bytes("x")));
  EXPECT_EQ(full->error(), "cannot write /dev/full: No space left on device");
  EXPECT_EQ(full->Commit(), "cannot write /dev/full: No space left on device");
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is never replaced";
}

// A settle beside the writes is for a file synced when it is complete only;
// what it settled is the file as the completion leaves it.
TEST_F(OutputFiles, OnlyAFileSyncedWhenCompleteSettles) {
  const struct {
    std::string name;
    OutputSink::Completion completion;
    bool settles;
  } cases[] = {
      {(dir / "durable.wav").string(), OutputSink::Completion::kReplaceDurably, true},
      {(dir / "frame.png").string(), OutputSink::Completion::kReplace, false},
      {(dir / "shot.png").string(), OutputSink::Completion::kNewName, false},
      {"/dev/null", OutputSink::Completion::kReplaceDurably, false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto sink = Open(c.name, error, c.completion);
    ASSERT_TRUE(sink) << error;
    // Settles() depends on both the completion and the target: kReplaceDurably on a regular file
    // settles, while the same completion on /dev/null does not.
    EXPECT_EQ(sink->Settles(), c.settles) << c.name;
    ASSERT_TRUE(sink->Write(Bytes("first ")));
    // Called for the sinks that do not settle as well, where it must do no harm. The write that
    // follows has to land behind the first one, giving "first second".
    sink->Settle();
    ASSERT_TRUE(sink->Write(Bytes("second")));
    EXPECT_EQ(sink->Commit(), "") << c.name;
    EXPECT_FALSE(sink->Settles()) << c.name << ": nothing to settle once complete";
    // Nothing can be read back from /dev/null, so only the regular files have their contents
    // compared.
    if (!sink->IsStream()) {
      EXPECT_EQ(Contents(c.name), "first second") << c.name;
    }
  }
}

TEST_F(OutputFiles, ADescriptorNamedByPathKeepsItsPlaceAndSeeksFromThere) {
  // As a standard output redirected into a file after some text: the header
  // a writer fills in afterwards lands after that text, not over it.
  const auto path = dir / "redirected";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Moves the descriptor's offset to 5, which becomes position 0 for the sink.
  ASSERT_EQ(write(fd, "hello", 5), 5);
  std::string error;
  // On Linux, a fresh open of this path for a regular file would start at offset 0 and overwrite
  // "hello". The sink has to continue from the descriptor's own offset instead.
  auto sink = Open("/dev/fd/" + std::to_string(fd), error);
  ASSERT_TRUE(sink) << error;
  EXPECT_TRUE(sink->IsStream());
  ASSERT_TRUE(sink->Seekable());
  ASSERT_TRUE(sink->Write(Bytes("abc")));
  // Sink positions count from where it started. "abc" fills file offsets 5 to 7, seeking to 0 goes
  // back to offset 5, "X" replaces the "a", and the end is 8 - 5 = 3.
  EXPECT_EQ(sink->Seek(0, SEEK_SET), 0);
  ASSERT_TRUE(sink->Write(Bytes("X")));
  EXPECT_EQ(sink->Seek(0, SEEK_END), 3);
  EXPECT_EQ(sink->Commit(), "");
  close(fd);
  EXPECT_EQ(Contents(path), "helloXbc");
}

TEST_F(OutputFiles, AnUnwritablePlaceIsToldWithItsRealReason) {
  std::filesystem::create_directories(dir / "taken");
  struct Case {
    std::string name;
    std::string reason;
  };
  for (const Case& c : {Case{(dir / "taken").string(), "Is a directory"},
                        Case{(dir / "missing" / "song.mod").string(), "No such file or directory"},
                        Case{"/proc/ironbars-no-such-file", ""}}) {
    std::string error;
    EXPECT_FALSE(Open(c.name, error)) << c.name;
    EXPECT_EQ(error.rfind("cannot write " + c.name + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // "Success" is the system's text for error number 0, so finding it would mean the real errno
    // was lost before the message was built.
    EXPECT_EQ(error.find("Success"), std::string::npos) << error;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken")) << "what stood there is left alone";
  EXPECT_EQ(ours.count(), 0u);
}

TEST_F(OutputFiles, ADirectoryThatVanishesFailsTheRenameAndNamesTheFile) {
  std::filesystem::create_directories(dir / "d");
  std::string error;
  auto sink = Open((dir / "d" / "a.wav").string(), error);
  ASSERT_TRUE(sink) << error;
  ASSERT_TRUE(sink->Write(Bytes("abc")));
  // Takes the temporary away with its directory, so Commit has nothing to rename. The message must
  // still give the name the caller asked for, and the failed temporary must leave the registry.
  std::filesystem::remove_all(dir / "d");
  EXPECT_EQ(sink->Commit(), "cannot write " + (dir / "d" / "a.wav").string() + ": No such file or directory");
  EXPECT_EQ(ours.count(), 0u);
}

TEST_F(OutputFiles, ANewNameNeverReplacesAFileThatCameMeanwhile) {
  std::string error;
  auto sink = Open((dir / "shot.png").string(), error, OutputSink::Completion::kNewName);
  ASSERT_TRUE(sink) << error;
  ASSERT_TRUE(sink->Write(Bytes("ours")));
  // The file appears after Open, so looking for it there would not be enough; the refusal has to
  // come from the completing step itself, which also removes the temporary.
  std::ofstream(dir / "shot.png") << "theirs";
  EXPECT_EQ(sink->Commit(), "cannot write " + (dir / "shot.png").string() + ": File exists");
  EXPECT_EQ(Contents(dir / "shot.png"), "theirs");
  EXPECT_EQ(Names(), std::vector<std::string>{"shot.png"});
}

TEST_F(OutputFiles, OneOutputReachedByTwoNamesHasOneIdentity) {
  std::ofstream(dir / "a.wav") << "x";
  std::filesystem::create_symlink("a.wav", dir / "link.wav");
  std::filesystem::create_directories(dir / "sub");
  // EXPECT_EQ is used because a fatal ASSERT returns without a value, which a lambda returning the
  // identity cannot do.
  const auto identity = [](const std::string& name) {
    OutputTarget target;
    EXPECT_EQ(ResolveOutput(name, OutputShape::kFile, target), "") << name;
    return target.identity;
  };
  EXPECT_EQ(identity((dir / "a.wav").string()), identity((dir / "link.wav").string()));
  // new.wav does not exist, so its identity cannot come from the file itself. The directory part
  // must be resolved, taking sub/.. back to dir, and joined with the last name.
  EXPECT_EQ(identity((dir / "new.wav").string()), identity((dir / "sub" / ".." / "new.wav").string()));
  EXPECT_NE(identity((dir / "new.wav").string()), identity((dir / "other.wav").string()));
  EXPECT_EQ(identity("-"), identity("/dev/stdout"));
}

TEST_F(OutputFiles, ADirectoryIsMadeWithItsParentsAndUnmadeWhenGivenUp) {
  OutputTarget target;
  ASSERT_EQ(ResolveOutput((dir / "a" / "b").string(), OutputShape::kDirectory, target), "");
  std::string error;
  auto made = OutputDirectory::Open(target, "frame directory", false, ours, error);
  ASSERT_TRUE(made) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b"));
  // Both "a" and "b" were made by Open, so both go, though only "b" was asked for by name. The
  // scratch directory above them was there before and stays.
  made->RemoveIfMadeAndEmpty();
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));

  std::ofstream(dir / "file") << "x";
  EXPECT_NE(ResolveOutput((dir / "file").string(), OutputShape::kDirectory, target), "");
}

TEST_F(OutputFiles, ASignalThatCannotWaitRemovesEveryTemporaryOfOursAndExits) {
  // The child shares the disk with the parent, so its leftovers can be seen here. Ending the
  // process does not unwind the locals a and b, so their destructors cannot do the removal. A
  // failed setup exits with 1, which the expected 130 tells apart.
  EXPECT_EXIT(
      {
        std::string error;
        auto a = Open((dir / "a.wav").string(), error);
        auto b = Open((dir / "b.txt").string(), error);
        if (!a || !b || !a->Write(Bytes("part"))) _exit(1);
        ours.RemoveAllAndExit(130);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_TRUE(Names().empty());
}

// The directories made for outputs go with the temporaries while they are
// empty; one that was there, or that holds a file, stays.
TEST_F(OutputFiles, ASignalThatCannotWaitRemovesTheEmptyDirectoriesItMade) {
  // Three outcomes: "new" and its "deep" are both made and both removed; "was" existed, so only
  // its "deep" goes; "full/deep" receives a frame, so it and its parent stay.
  std::filesystem::create_directory(dir / "was");
  EXPECT_EXIT(
      {
        std::string error;
        std::vector<std::unique_ptr<OutputDirectory>> made;
        for (const auto& name : {dir / "new" / "deep", dir / "was" / "deep", dir / "full" / "deep"}) {
          OutputTarget target;
          if (!ResolveOutput(name.string(), OutputShape::kDirectory, target).empty()) _exit(1);
          // The vector keeps the directories alive until the exit, since one whose object is
          // destroyed is no longer removed.
          made.push_back(OutputDirectory::Open(target, "frame directory", false, ours, error));
          if (!made.back()) _exit(1);
        }
        if (!made.back()->WriteFile("frame-000000.png", Bytes("png"), ours).empty()) _exit(1);
        ours.RemoveAllAndExit(143);
      },
      ::testing::ExitedWithCode(143), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"full", "was"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "was"));
  EXPECT_EQ(Contents(dir / "full" / "deep" / "frame-000000.png"), "png");
}

// A directory kept at the end of its work is no longer the signal's to remove.
TEST_F(OutputFiles, ADirectoryKeptIsForgotten) {
  // The pointer returned by Open is a temporary that dies at the end of the if condition, before
  // RemoveAllAndExit runs. That destruction drops the directory from the registry, so "kept"
  // survives.
  EXPECT_EXIT(
      {
        std::string error;
        OutputTarget target;
        if (!ResolveOutput((dir / "kept").string(), OutputShape::kDirectory, target).empty()) _exit(1);
        if (!OutputDirectory::Open(target, "frame directory", false, ours, error)) _exit(1);
        ours.RemoveAllAndExit(130);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace ironbars::host
