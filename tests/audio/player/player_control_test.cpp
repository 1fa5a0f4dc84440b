// Finding and preparing the card, and the player's tables.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace ironbars::audio::player {
namespace {

using testing::PlayerMachine;

// Checks the steps that come before and after playback, then the constant tables that playback
// reads. Settings are read from the machine's environment memory into the player, the probe stores
// the port it finds in a variable shared with the caller, and InitPlayer uses both to set up the
// card and the interrupt controllers. ReadCardSettings therefore has to run before InitPlayer when
// the interrupt is not the default 5. StartPlayback then takes over the interrupt vector and
// StopPlayback returns it. The table tests compare with literal values or with the formula behind
// them, so a change to a table has to be made here as well.
struct SettingsCase {
  const char* name;
  std::vector<std::string> environment;
  bool found;
  uint16_t irq;
  uint16_t vector;
  std::string text;
};

class ReadCardSettingsCase : public ::testing::TestWithParam<SettingsCase> {};

// The interrupt is the fourth field of the value. The vector follows from it: interrupts below 8
// map to 8 + n, so 7 gives 0x0F, and the others to 0x70 + n - 8, so 11 gives 0x73.
TEST_P(ReadCardSettingsCase, TakesTheFirstIrqFromTheVariable) {
  const SettingsCase& c = GetParam();
  platform::PcConfig config;
  config.environment = c.environment;
  PlayerMachine m(config);
  EXPECT_EQ(m.player.ReadCardSettings(m.pc.Memory(platform::Pc::kEnvironmentSegment, 32'768)), c.found);
  EXPECT_EQ(m.player.settings.CardIrq, c.irq);
  EXPECT_EQ(m.player.settings.CardVector, c.vector);
  EXPECT_EQ(m.player.settings.CardSettingsText, c.text);
  // The text has a fixed width of 20 characters whatever the variable holds: shorter values are
  // filled up with blanks and longer ones are cut.
  EXPECT_EQ(m.player.settings.CardSettingsText.size(), 20u);
}

// The value is laid over the default text "220,7,7,5,7", so "240" alone changes just the port and
// keeps interrupt 5. A fourth field that is not a number, or is above 15, also leaves interrupt 5,
// but the text still shows what was given. The name is matched anywhere in the environment, even
// inside another variable's value.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadCardSettingsCase,
    ::testing::Values(
        SettingsCase{"Irq11", {"PATH=/bin", "ULTRASND=240,1,1,11,5"}, true, 11, 0x73, "240,1,1,11,5        "},
        SettingsCase{"Irq7", {"ULTRASND=220,1,1,7,7"}, true, 7, 0x0F, "220,1,1,7,7         "},
        SettingsCase{"PortOnly", {"ULTRASND=240"}, true, 5, 0x0D, "240,7,7,5,7         "},
        SettingsCase{"Missing", {"PATH=/bin", "HOME=/root"}, false, 5, 0x0D, "220,7,7,5,7         "},
        SettingsCase{"TooLong", {"ULTRASND=260,3,3,12,12,AND-A-LONG-TAIL"}, true, 12, 0x74, "260,3,3,12,12,AND-A-"},
        SettingsCase{"NotADigit", {"ULTRASND=220,1,1,x,7"}, true, 5, 0x0D, "220,1,1,x,7         "},
        SettingsCase{"Above15", {"ULTRASND=220,1,1,19,7"}, true, 5, 0x0D, "220,1,1,19,7        "},
        // The scan never backs up: "ULTRA" then "ULTRASND=" loses the second
        // start at the character that broke the first.
        SettingsCase{"RestartedMatch", {"ULTRAULTRASND=240,1,1,11,5"}, false, 5, 0x0D, "220,7,7,5,7         "},
        SettingsCase{"ValueOfAnother", {"X=ULTRASND=240,1,1,2,5"}, true, 2, 0x0A, "240,1,1,2,5         "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Answers the port probe like a card: the register select reads back.
class ProbeEcho final : public platform::PortDevice {
 public:
  // The port number is ignored, so the whole attached range behaves as one byte that returns the
  // last value written.
  uint8_t In8(uint16_t) override { return selected_; }
  void Out8(uint16_t, uint8_t value) override { selected_ = value; }

 private:
  uint8_t selected_ = 0xFF;
};

// Both 0x220 and 0x240 answer here, and 0x220 is the one reported. Starting from port 0 shows that
// the probe stores the result itself; its return value is 0 when a card was found.
TEST(ProbeCardPort, TheFirstCandidateThatAnswersWins) {
  PlayerMachine m;  // the card is at 0x220
  ProbeEcho other;
  m.pc.AttachDevice(0x240 + 0x100, 0x240 + 0x10F, other);
  m.cardPort = 0;
  EXPECT_EQ(m.player.ProbeCardPort(), 0);
  EXPECT_EQ(m.cardPort, 0x220);
}

// The variable names 220 but the card answers at 0x240, and the probe's finding is what counts.
// The machine is built by hand because PlayerMachine would attach a card at 0x220.
TEST(ProbeCardPort, FindsTheCardWhereverTheVariableSaysItIs) {
  platform::PcConfig config;
  config.environment = {"ULTRASND=220,1,1,7,7"};
  platform::VirtualClock clock;
  platform::Pc pc(clock, config);
  ProbeEcho card;
  pc.AttachDevice(0x240 + 0x100, 0x240 + 0x10F, card);
  uint16_t port = 0x220;
  Player player(pc, port, {assets::SongHeader, assets::PatternTable});
  ASSERT_TRUE(player.ReadCardSettings(pc.Memory(platform::Pc::kEnvironmentSegment, 32'768)));
  EXPECT_EQ(player.ProbeCardPort(), 0);
  EXPECT_EQ(port, 0x240);
}

// 0xFFFF reports that no candidate answered. The caller's port keeps its earlier value, so the
// return value has to be checked to tell this from a card found at 0x220.
TEST(ProbeCardPort, NoCardLeavesThePortAlone) {
  platform::VirtualClock clock;
  platform::Pc pc(clock);
  uint16_t port = 0x220;
  Player player(pc, port, {assets::SongHeader, assets::PatternTable});
  EXPECT_EQ(player.ProbeCardPort(), 0xFFFF);
  EXPECT_EQ(port, 0x220);
}

TEST(InitPlayer, OpensTheInterruptMasksAndRewindsTheSong) {
  platform::PcConfig config;
  config.environment = {"ULTRASND=240,1,1,11,5"};
  PlayerMachine m(config);
  // Every interrupt starts out masked, so the zeros read back later can only come from InitPlayer.
  m.pc.Out8(platform::port::kPicMasterMask, 0xFF);
  m.pc.Out8(platform::port::kPicSlaveMask, 0xFF);
  ASSERT_TRUE(m.player.ReadCardSettings(m.pc.Memory(platform::Pc::kEnvironmentSegment, 32'768)));
  m.player.state.orderPosition = 7;
  m.player.state.speed = 2;
  // The returned port is the shared card port, 0x220, and not the 240 given in the variable.
  EXPECT_EQ(m.player.InitPlayer(), 0x220);
  EXPECT_EQ(m.pc.pic().ReadMask(false), 0x00);
  EXPECT_EQ(m.pc.pic().ReadMask(true), 0x00) << "IRQ 11 is on the slave controller";
  EXPECT_EQ(m.player.state.orderPosition, 0);
  EXPECT_EQ(m.player.state.speed, 6);
  EXPECT_EQ(m.card.IrqLine(), 11) << "latch code 5";
  EXPECT_EQ(m.card.ActiveVoices(), 14u);
  for (uint8_t v = 0; v < 8; ++v) EXPECT_EQ(m.card.Voice(v).pan, PanTable[v]);
}

// Interrupt 7 belongs to the master controller, so the slave's mask has to keep the 0xFF set here.
TEST(InitPlayer, ALowIrqLeavesTheSlaveMaskAlone) {
  platform::PcConfig config;
  config.environment = {"ULTRASND=220,1,1,7,7"};
  PlayerMachine m(config);
  m.pc.Out8(platform::port::kPicSlaveMask, 0xFF);
  ASSERT_TRUE(m.player.ReadCardSettings(m.pc.Memory(platform::Pc::kEnvironmentSegment, 32'768)));
  m.player.InitPlayer();
  EXPECT_EQ(m.pc.pic().ReadMask(true), 0xFF);
  EXPECT_EQ(m.card.IrqLine(), 7) << "latch code 4";
}

// No settings are read, so the default interrupt 5 applies and its vector is 0x0D. The old vector
// must be noted before Play, which replaces it.
TEST(StartAndStopPlayback, HookTheCardsVectorAndGiveItBack) {
  PlayerMachine m;
  const auto before = m.pc.ReadVector(0x0D);
  m.Play(10);
  EXPECT_NE(m.pc.ReadVector(0x0D), before);
  m.pc.Run([&] { m.player.StopPlayback(); });
  EXPECT_EQ(m.pc.ReadVector(0x0D), before);
  const uint32_t calls = m.player.interruptCalls;
  m.pc.Run([&] {
    // Reading a port lets machine time pass, which gives a timer that was still running the chance
    // to call the handler.
    for (int i = 0; i < 200; ++i) m.pc.In8(platform::port::kInputStatus1);
  });
  EXPECT_EQ(m.player.interruptCalls, calls) << "no tick after the stop";
  for (size_t v = 0; v < 32; ++v) EXPECT_FALSE(m.card.Voice(v).Playing());
}

// 55 and 56 mark the edge below which the table holds 0, which is silence. Above it, doubling the
// period halves the frequency: 214 gives 384, 428 gives 192 and 856 gives 96.
TEST(PlayerTables, PeriodFrequencyExamples) {
  for (const auto& [period, frequency] : std::vector<std::pair<size_t, uint16_t>>{{0, 0},
                                                                                  {55, 0},
                                                                                  {56, 1470},
                                                                                  {60, 1372},
                                                                                  {113, 728},
                                                                                  {214, 384},
                                                                                  {428, 192},
                                                                                  {856, 96},
                                                                                  {907, 90},
                                                                                  {1712, 48},
                                                                                  {1815, 46}}) {
    EXPECT_EQ(PeriodFrequencyTable[period], frequency) << "period " << period;
  }
}

// There are 65 entries because both 0 and 64 are valid volumes. On this scale a doubled volume
// adds roughly 0x1000: 0xCF00 at 8, 0xDF80 at 16, 0xEFC0 at 32 and 0xFFF0 at 64.
TEST(PlayerTables, TheVolumeTableIsTheCardsLogarithmicForm) {
  constexpr std::array<uint16_t, 65> kExpected{
      0x0000, 0x7000, 0xAC00, 0xB600, 0xBE00, 0xC300, 0xC700, 0xCB00, 0xCF00, 0xD180, 0xD380, 0xD580, 0xD780,
      0xD980, 0xDB80, 0xDD80, 0xDF80, 0xE0C0, 0xE1C0, 0xE2C0, 0xE3C0, 0xE4C0, 0xE5C0, 0xE6C0, 0xE7C0, 0xE8C0,
      0xE9C0, 0xEAC0, 0xEBC0, 0xECC0, 0xEDC0, 0xEEC0, 0xEFC0, 0xF060, 0xF0E0, 0xF160, 0xF1E0, 0xF260, 0xF2E0,
      0xF360, 0xF3E0, 0xF460, 0xF4E0, 0xF560, 0xF5E0, 0xF660, 0xF6E0, 0xF760, 0xF7E0, 0xF860, 0xF8E0, 0xF960,
      0xF9E0, 0xFA60, 0xFAE0, 0xFB60, 0xFBE0, 0xFC60, 0xFCE0, 0xFD60, 0xFDE0, 0xFE60, 0xFEE0, 0xFF70, 0xFFF0};
  for (size_t v = 0; v < kExpected.size(); ++v) EXPECT_EQ(VolumeTable[v], kExpected[v]) << "volume " << v;
}

TEST(PlayerTables, ArpeggioVibratoAndTempo) {
  // Factors for the period in units of 1/65536. Entries 0 to 11 shrink it by one more semitone
  // each; 12 to 15 are 0x10000 and change nothing, so entry 12 is not an octave.
  constexpr std::array<uint32_t, 16> kArpeggio{0x10000, 0xF1A5, 0xE3E3, 0xD753, 0xCAC4,  0xBF66,  0xB4A2,  0xAA77,
                                               0xA0E5,  0x97EC, 0x8F8D, 0x877A, 0x10000, 0x10000, 0x10000, 0x10000};
  EXPECT_EQ(ArpeggioTable, kArpeggio);
  // Half a sine wave that peaks at 255 in entry 16 and falls again in mirror image.
  constexpr std::array<uint8_t, 32> kVibrato{0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                                             225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                                             212, 197, 180, 162, 142, 120, 98,  74,  50,  25};
  EXPECT_EQ(VibratoTable, kVibrato);
  EXPECT_EQ(TempoTimerTable[125 - 32], (TickTimer{2, 193}));
  EXPECT_EQ(TempoTimerTable[127 - 32], (TickTimer{1, 11}));
  EXPECT_EQ(TempoTimerTable[250 - 32], (TickTimer{1, 131}));
  // Every tempo's tick lies within 3 % of 2.5 / tempo seconds.
  for (uint32_t tempo = 32; tempo <= 255; ++tempo) {
    const TickTimer t = TempoTimerTable[tempo - 32];
    // The timers count up from the loaded value to 256. Tempo 125 loads 193 into timer 2: 63 steps
    // of 320 microseconds make 20.16 ms, against the ideal 20 ms.
    const double tick = (256.0 - t.count) * (t.timer == 1 ? 80e-6 : 320e-6);
    EXPECT_NEAR(tick, 2.5 / tempo, 0.03 * 2.5 / tempo) << "tempo " << tempo;
  }
}

TEST(PlayerTables, SampleRecordsAreInTheCardsAddressForm) {
  // Sample 8 starts at 31,260, ends at 34,421 and loops from 32,894.
  const SampleVoiceRecord& r = SampleVoiceRecords[7];
  // An address is split into its upper part and its low seven bits moved up by nine. 31,260 is 244
  // * 128 + 28, so the pair is 244 and 28 << 9 = 14,336.
  EXPECT_EQ(r[0], 31260 >> 7);
  EXPECT_EQ(r[1], (31260 & 0x7F) << 9);
  EXPECT_EQ(r[2], 34421 >> 7);
  EXPECT_EQ(r[3], (34421 & 0x7F) << 9);
  EXPECT_EQ(r[4], 32894 >> 7);
  EXPECT_EQ(r[5], (32894 & 0x7F) << 9);
  // The tables are indexed by sample number less one. 8 is the control value that starts a looping
  // voice, and 0 starts one that plays once.
  EXPECT_EQ(SampleLoopTable[7], 8);
  EXPECT_EQ(SampleLoopTable[0], 0);
  EXPECT_EQ(SampleVolumeTable[15], 7) << "sample 16";
  EXPECT_EQ(SampleLayouts[15].start, 12654u);
  EXPECT_EQ(SampleLayouts[18].start, 92206u);
}

}  // namespace
}  // namespace ironbars::audio::player
