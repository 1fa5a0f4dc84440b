/*
 * Checks the player's controls as plain functions and small state holders: every key, status and
 * time is a literal, so no window, machine or real clock is involved. Keys and jumps run from
 * tables, each row a test of its own. A jump takes two steps: the command and the present status
 * give a target, then target and status decide whether the machine on show can run on to it. The
 * notice, pointer and rate objects remember earlier calls, so the order and the times of the calls
 * in their tests matter.
 */
#include "host/player_controls.h"

#include <gtest/gtest.h>

#include "runtime/frame_clock.h"

namespace ironbars::host {
namespace {

// The modifiers are SDL's KMOD bits as held at the key press, 0 for none. Rows that share a key
// and differ only here show where a modifier changes the command: Return alone does nothing, with
// Alt it is fullscreen.
struct KeyCase {
  SDL_Scancode key;
  uint16_t modifiers;
  HostCommand expected;
};

class HostKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HostKeys, TheHostTakesItsKeysAndLeavesTheRestToTheIntro) {
  EXPECT_EQ(HostCommandFor(GetParam().key, GetParam().modifiers), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HostKeys,
    ::testing::Values(
        KeyCase{SDL_SCANCODE_ESCAPE, 0, HostCommand::kNone},  // the intro's own key
        KeyCase{SDL_SCANCODE_A, 0, HostCommand::kNone}, KeyCase{SDL_SCANCODE_RETURN, 0, HostCommand::kNone},
        KeyCase{SDL_SCANCODE_RETURN, KMOD_LALT, HostCommand::kFullscreen},
        KeyCase{SDL_SCANCODE_F11, 0, HostCommand::kFullscreen}, KeyCase{SDL_SCANCODE_F12, 0, HostCommand::kScreenshot},
        KeyCase{SDL_SCANCODE_SPACE, 0, HostCommand::kPause}, KeyCase{SDL_SCANCODE_R, 0, HostCommand::kOpening},
        KeyCase{SDL_SCANCODE_1, 0, HostCommand::kOpening}, KeyCase{SDL_SCANCODE_2, 0, HostCommand::kModelScene},
        KeyCase{SDL_SCANCODE_KP_3, 0, HostCommand::kClosingScene}, KeyCase{SDL_SCANCODE_LEFT, 0, HostCommand::kBack},
        KeyCase{SDL_SCANCODE_RIGHT, 0, HostCommand::kForward}, KeyCase{SDL_SCANCODE_M, 0, HostCommand::kMute},
        KeyCase{SDL_SCANCODE_9, 0, HostCommand::kVolumeDown}, KeyCase{SDL_SCANCODE_VOLUMEUP, 0, HostCommand::kVolumeUp},
        KeyCase{SDL_SCANCODE_TAB, 0, HostCommand::kOverlay},
        KeyCase{SDL_SCANCODE_TAB, KMOD_RALT, HostCommand::kNone},  // the desktop's Alt+Tab
        KeyCase{SDL_SCANCODE_Q, 0, HostCommand::kQuit}, KeyCase{SDL_SCANCODE_Q, KMOD_LCTRL, HostCommand::kQuit}));

// One second in the PIT input clocks that machine time counts, so the statuses below read as
// multiples of it.
constexpr platform::MachineTime kSecond = platform::kPitInputHz;

// The time is 0 in each status, so only the phase and the flag choose the scene. The last two
// share the idle phase: the flag alone turns the closing scene into the exit text.
TEST(Scenes, FollowTheTimelinesPhaseAndEndInTheExitText) {
  EXPECT_EQ(SceneOf({0, runtime::kMiddleLinePhase, false}), Scene::kOpening);
  EXPECT_EQ(SceneOf({0, runtime::kTopLinePhase, false}), Scene::kOpening) << "the interlude is the opening's";
  EXPECT_EQ(SceneOf({0, runtime::kModelScriptPhase, false}), Scene::kModel);
  EXPECT_EQ(SceneOf({0, runtime::kIdlePhase, false}), Scene::kClosing);
  EXPECT_EQ(SceneOf({0, runtime::kIdlePhase, true}), Scene::kText);
}

// A target is a time and a phase, and each row sets at most one of them; the other stays 0 and
// asks nothing.
struct JumpCase {
  HostCommand command;
  MachineStatus from;
  JumpTarget target;
  bool runsOn;  // the machine on show gets there by running on
};

class Jumps : public ::testing::TestWithParam<JumpCase> {};

// The computed target, not the row's own, goes on to RunsOnTo with the same status, so a row
// covers both steps as a caller would chain them.
TEST_P(Jumps, LandOnTheirTargetByRunningOnOnlyWhenItLiesAhead) {
  const JumpCase& c = GetParam();
  const JumpTarget target = JumpTargetFor(c.command, c.from);
  EXPECT_EQ(target, c.target);
  EXPECT_EQ(RunsOnTo(target, c.from), c.runsOn);
}

// Back and forward move five seconds: 12 s becomes 7 s or 17 s, and 3 s stops at 0. Going to the
// model scene runs on from an earlier phase but not from the model phase itself, which has been
// reached already.
INSTANTIATE_TEST_SUITE_P(
    Cases, Jumps,
    ::testing::Values(
        // The opening's first picture lies behind every picture: from power-on.
        JumpCase{HostCommand::kOpening, {kSecond, runtime::kMiddleLinePhase, false}, {0, 0}, false},
        JumpCase{HostCommand::kModelScene,
                 {kSecond, runtime::kBottomLinePhase, false},
                 {0, runtime::kModelScriptPhase},
                 true},
        JumpCase{HostCommand::kModelScene,
                 {30 * kSecond, runtime::kModelScriptPhase, false},
                 {0, runtime::kModelScriptPhase},
                 false},  // again from its start
        JumpCase{HostCommand::kClosingScene,
                 {30 * kSecond, runtime::kModelScriptPhase, false},
                 {0, runtime::kIdlePhase},
                 true},
        JumpCase{HostCommand::kBack, {12 * kSecond, 0, false}, {7 * kSecond, 0}, false},
        JumpCase{HostCommand::kBack, {3 * kSecond, 0, false}, {0, 0}, false},  // not before power-on
        JumpCase{HostCommand::kForward, {12 * kSecond, 0, false}, {17 * kSecond, 0}, true},
        // After the end nothing lies ahead: a new machine runs there.
        JumpCase{HostCommand::kForward, {90 * kSecond, runtime::kIdlePhase, true}, {95 * kSecond, 0}, false}));

// Time and phase must both be met. At 40 s the model target's time is long past, yet the phase
// still holds it back; one clock before 10 s the later target waits although the phase is ahead.
TEST(Jumps, AreReachedByTheFirstPictureAtTheirTimeAndPhase) {
  const JumpTarget model{0, runtime::kModelScriptPhase};
  EXPECT_FALSE(model.ReachedBy(40 * kSecond, runtime::kTopLinePhase));
  EXPECT_TRUE(model.ReachedBy(20 * kSecond, runtime::kModelScriptPhase));
  const JumpTarget later{10 * kSecond, 0};
  EXPECT_FALSE(later.ReachedBy(10 * kSecond - 1, runtime::kIdlePhase));
  EXPECT_TRUE(later.ReachedBy(10 * kSecond, 0));
}

// Time and scene appear only while paused, the muted mark in either state. 83.5 s reads 1:23.50,
// and an hour reads 60:00.00 because minutes do not roll over into hours.
TEST(WindowTitle, SaysPausedWithTheMachineTimeAndTheSceneAndMuted) {
  EXPECT_EQ(WindowTitle(false, false, {83 * kSecond, runtime::kIdlePhase, false}), "Ironbars");
  EXPECT_EQ(WindowTitle(false, true, {83 * kSecond, runtime::kIdlePhase, false}), "Ironbars (muted)");
  EXPECT_EQ(WindowTitle(true, false, {83 * kSecond + kSecond / 2, runtime::kModelScriptPhase, false}),
            "Ironbars (paused at 1:23.50, model scene)");
  EXPECT_EQ(WindowTitle(true, true, {0, runtime::kIdlePhase, true}), "Ironbars (paused at 0:00.00, exit text, muted)");
  EXPECT_EQ(FormatMachineTime(0), "0:00.00");
  EXPECT_EQ(FormatMachineTime(kSecond - 1), "0:00.99") << "rounded down, never ahead of the machine";
  EXPECT_EQ(FormatMachineTime(3600 * kSecond), "60:00.00");
}

// The last two arguments are the moment of showing and how long it lasts. The screenshot ends at
// 1000 + 4000 = 5000. The second volume notice ends at 1200 + 1500 = 2700, and the first, due to
// end at 2500, no longer counts.
TEST(Notices, ShowForTheirTimeAndTheNewestOfAKindReplacesTheOld) {
  Notices notices;
  EXPECT_EQ(notices.NextChange(), std::nullopt);
  notices.Show(Notices::Kind::kScreenshot, "screenshot a.png", 1000, 4000);
  notices.Show(Notices::Kind::kVolume, "volume 90 %", 1000, 1500);
  notices.Show(Notices::Kind::kVolume, "volume 80 %", 1200, 1500);
  EXPECT_EQ(notices.Showing(1300), (std::vector<std::string>{"volume 80 %", "screenshot a.png"}));
  EXPECT_EQ(notices.NextChange(), 2700u);
  // The end is exclusive: at 2700 itself the volume notice is gone.
  EXPECT_EQ(notices.Showing(2700), (std::vector<std::string>{"screenshot a.png"}));
  EXPECT_EQ(notices.Showing(5000), (std::vector<std::string>{}));
  EXPECT_EQ(notices.NextChange(), std::nullopt);
}

// Times are milliseconds. A move at 10,000 keeps the pointer until 11,999 and hides it at 12,000,
// the moment NextChange names for a caller to wake at. In fullscreen it is hidden even 1 ms after
// a move.
TEST(Pointer, HidesAfterTwoSecondsStillAndAlwaysInFullscreen) {
  PointerIdle pointer;
  pointer.Moved(10'000);
  EXPECT_FALSE(pointer.Hidden(11'999, false));
  EXPECT_EQ(pointer.NextChange(11'999, false), 12'000u);
  EXPECT_TRUE(pointer.Hidden(12'000, false));
  EXPECT_EQ(pointer.NextChange(12'000, false), std::nullopt);
  EXPECT_TRUE(pointer.Hidden(10'001, true));
}

TEST(RateMeter, CountsThePicturesOfTheLastSecond) {
  RateMeter meter;
  // The ticks run from 0 to 1980. Those from 1000 to 1980 are the 50 in the second before 1990; by
  // 3000 the last is more than a second old.
  for (uint32_t t = 0; t < 2000; t += 20) meter.Tick(t);  // 50 a second
  EXPECT_EQ(meter.PerSecond(1990), 50.0);
  EXPECT_EQ(meter.PerSecond(3000), 0.0);
}

}  // namespace
}  // namespace ironbars::host
