/*
 * Checks how a run's outputs are vetted before anything is written. The fixture tests register
 * outputs with `Add`, ask `Check` for two that land on one place, and only then call `Open`, which
 * must leave nothing behind if one of them fails. The other tests need no files: one parses
 * command lines and looks for options that a command cannot share, the other ranks the outcomes
 * that decide the exit status.
 */
#include "host/output_set.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/frame_writer.h"
#include "host/scratch_dir.h"
#include "host/session.h"

namespace ironbars::host {
namespace {

class OutputSets : public ScratchDir {
 protected:
  OutputSets() : ScratchDir("output-set") {}
  // Each set is built on this registry and is local to a test body, so the registry outlives it
  // and can still be counted after a failed `Open`.
  TemporaryFiles ours;
};

TEST_F(OutputSets, TwoOutputsOnOnePlaceAreAUsageErrorNamingBoth) {
  std::ofstream(dir / "a.wav") << "x";
  // The link's target is relative, so it resolves beside the link, to the a.wav just written.
  std::filesystem::create_symlink("a.wav", dir / "link.wav");
  const std::string d = dir.string();
  struct Case {
    std::string first, second, error;
  };
  for (const Case& c : {
           // The message spells the place as the second output gave it: for "-" and /dev/stdout it
           // says /dev/stdout. Neither same.mkv nor x exists, so a clash has to be found without a
           // file to compare.
           Case{d + "/same.mkv", d + "/same.mkv", "--wav and --card-trace both write " + d + "/same.mkv"},
           Case{d + "/a.wav", d + "/link.wav", "--wav and --card-trace both write " + d + "/link.wav"},
           Case{"-", "/dev/stdout", "--wav and --card-trace both write /dev/stdout"},
           Case{d + "/x", d + "/./x", "--wav and --card-trace both write " + d + "/./x"},
       }) {
    OutputSet set(ours);
    set.Add({.option = "--wav", .name = c.first});
    set.Add({.option = "--card-trace", .name = c.second});
    const OutputRefusal refusal = set.Check();
    EXPECT_EQ(refusal.status, kExitUsage) << c.first << " " << c.second;
    EXPECT_EQ(refusal.message, c.error);
  }
}

TEST_F(OutputSets, AFileAmongTheFramesIsOnePlaceAndTheNullDeviceTakesAny) {
  OutputSet frames(ours);
  frames.Add({.option = "--frames",
              .name = dir.string(),
              .shape = OutputShape::kDirectory,
              .what = "frame directory",
              .lock = true,
              .owns = FrameWriter::IsFrameName});
  // Neither name equals the other here, and the picture does not exist yet. The clash comes from
  // `owns`, which claims this name inside the directory; sound.wav below is in the same directory
  // and passes.
  frames.Add({.option = "--wav", .name = (dir / "frame-000001.png").string()});
  EXPECT_EQ(frames.Check().message, "--frames and --wav both write " + (dir / "frame-000001.png").string());

  OutputSet beside(ours);
  beside.Add({.option = "--frames",
              .name = dir.string(),
              .shape = OutputShape::kDirectory,
              .what = "frame directory",
              .lock = true,
              .owns = FrameWriter::IsFrameName});
  beside.Add({.option = "--wav", .name = (dir / "sound.wav").string()});
  beside.Add({.option = "--card-trace", .name = "/dev/null"});
  beside.Add({.option = "--video", .name = "/dev/null"});
  EXPECT_FALSE(beside.Check()) << beside.Check().message;
}

TEST_F(OutputSets, NothingIsOpenedWhenOneOutputCannotBe) {
  OutputSet set(ours);
  const size_t wav = set.Add({.option = "--wav", .name = (dir / "a.wav").string()});
  set.Add({.option = "--frames",
           .name = (dir / "f").string(),
           .shape = OutputShape::kDirectory,
           .what = "frame directory"});
  // `Check` passes because the three places differ; this one fails only when opened. It is added
  // last so that the two before it have something to undo.
  set.Add({.option = "--card-trace", .name = "/proc/ironbars-trace.txt"});
  ASSERT_FALSE(set.Check());
  const OutputRefusal refusal = set.Open();
  EXPECT_EQ(refusal.status, kExitOutputFailed);
  // Only the start is compared, since the system's own error text follows it.
  EXPECT_EQ(refusal.message.rfind("cannot write /proc/ironbars-trace.txt: ", 0), 0u) << refusal.message;
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the temporary and the new directory are gone";
  EXPECT_EQ(ours.count(), 0u);
  (void)wav;
}

TEST(CommandsGoAlone, AnExportWithAnotherCommandOrARunsOutputNamesBoth) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  for (const Case& c : {
           // The command is named first wherever it stands in the arguments. An empty error means
           // the combination is allowed.
           Case{{"--video", "v.mp4", "--export-mod", "m.mod"}, "--export-mod cannot be combined with --video"},
           Case{{"--song-wav", "s.wav", "--export-mod", "m.mod"}, "--export-mod cannot be combined with --song-wav"},
           Case{{"--export-assets", "d", "--song-wav", "s.wav"}, "--export-assets cannot be combined with --song-wav"},
           Case{{"--frames", "f", "--export-mod", "m.mod"}, "--export-mod cannot be combined with --frames"},
           Case{{"--song-wav", "s.wav", "--card-trace", "t"}, "--song-wav cannot be combined with --card-trace"},
           Case{{"--offline", "--export-assets", "d"}, "--export-assets cannot be combined with --offline"},
           Case{{"--song-wav", "s.wav", "--seconds", "2"}, ""},
           Case{{"--wav", "a.wav", "--video", "v.mkv"}, ""},
           // A run's settings change nothing a command writes; what it says on
           // standard error goes with every one.
           Case{{"--export-mod", "m.mod", "--esc-at", "1"}, "--export-mod cannot be combined with --esc-at"},
           Case{{"--song-wav", "s.wav", "--no-card"}, "--song-wav cannot be combined with --no-card"},
           Case{{"--card-port", "240", "--song-wav", "s.wav"}, "--song-wav cannot be combined with --card-port"},
           Case{{"--export-assets", "d", "--video-size", "640x480"},
                "--export-assets cannot be combined with --video-size"},
           Case{{"--export-mod", "m.mod", "--free-memory", "600000"},
                "--export-mod cannot be combined with --free-memory"},
           Case{{"--export-mod", "m.mod", "--scaling=sharp"}, "--export-mod cannot be combined with --scaling"},
           Case{{"--export-assets", "d", "nomusic"},
                "--export-assets cannot be combined with a word for the intro ('nomusic')"},
           Case{{"--song-wav", "s.wav", "--", "-v"}, "--song-wav cannot be combined with a word for the intro ('-v')"},
           Case{{"--song-wav", "s.wav", "--seconds", "2", "--quiet", "--verbose"}, ""},
           Case{{"--quiet", "--export-mod", "m.mod", "--verbose"}, ""},
           Case{{"--export-assets", "d", "--quiet"}, ""},
       }) {
    // Parsing has to accept even the refused combinations, because the conflict is reported by the
    // separate check on the parsed options.
    const ParseResult parsed = ParseCommandLine(c.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(CheckCommandsGoAlone(*parsed.options), c.error) << c.args[0];
  }
}

TEST(OutputOutcome, AFailureComesBeforeASignalBeforeAReaderThatWentAway) {
  OutputOutcome clean;
  EXPECT_EQ(clean.Status(1, 0), 1) << "the run's own status";
  // A run that ended well but got signal 15 reports 128 + 15 = 143, the shell's convention.
  EXPECT_EQ(clean.Status(0, 15), 143);
  OutputOutcome failed;
  failed.Fail("cannot write x: No space left on device");
  // The same signal is passed again, yet the recorded failure decides the status.
  EXPECT_EQ(failed.Status(0, 15), kExitOutputFailed);
}

}  // namespace
}  // namespace ironbars::host
