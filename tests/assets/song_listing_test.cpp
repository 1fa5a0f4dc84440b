// The song's pattern listing and its generator: tuned notes land on the
// periods that sound them, and a malformed listing is refused with its line
// and reason. (The committed data is checked with the other assets.)
#include <gtest/gtest.h>

#include <string>

#include "assets/module_layout.h"
#include "tools/song_gen.h"

namespace ironbars::tools {
namespace {

namespace layout = assets::module_layout;

// A row's number as the listing writes it, "07" for 7. Appended, not
// "0" + std::string: GCC 12 at -O3 wrongly reports -Wrestrict inside
// std::string for a literal before a string (a known false positive).
std::string RowNumber(size_t row) {
  std::string number(row < 10 ? "0" : "");
  number += std::to_string(row);
  return number;
}

// A listing of one title, the pitch lines given, and 23 empty patterns of
// which pattern 0's row `row` is `cells`.
std::string Listing(const std::string& cells, const std::string& pitchLines = "", size_t row = 0) {
  // The title line is 13 characters with its newline, a length the NoTitle case relies on to cut
  // it off. The pitch lines go in before the first pattern, where the parser requires them.
  std::string text = "title \"test\"\n" + pitchLines;
  for (size_t p = 0; p < layout::kSongPatterns; ++p) {
    text += "pattern " + std::to_string(p) + "\n";
    for (size_t r = 0; r < layout::kRowsPerPattern; ++r) {
      const std::string number = RowNumber(r);
      // `cells` replaces everything after the row number, so a case can also pass a row with too
      // few cells or fields.
      text +=
          number + " | " + (p == 0 && r == row ? cells : "--- .. ... | --- .. ... | --- .. ... | --- .. ...") + "\n";
    }
  }
  return text;
}

// Reads pattern 0, the one pattern in which Listing places the cells.
uint16_t Period(const ParsedSong& song, size_t row, size_t channel) {
  return layout::ReadCell(song.patterns, 0, row, channel).period;
}

struct TunedCase {
  const char* name;
  std::string cells;
  uint16_t period;
};

class TunedNote : public ::testing::TestWithParam<TunedCase> {};

// Sample 12 sounds F-2 less 10 cents at period 428, so its F-2 is a hair
// above 428 in pitch, and each octave up halves the period.
TEST_P(TunedNote, BecomesThePeriodThatSoundsIt) {
  const ParsedSong song = ParseSong(Listing(GetParam().cells, "pitch 12 F-2 -10\n"));
  // ParseSong leaves `header` empty when it refuses a listing and gives the reason in `error`;
  // stopping here keeps the period check off a failed parse.
  ASSERT_TRUE(song.header) << song.error;
  EXPECT_EQ(Period(song, 0, 0), GetParam().period);
}

// At 428 the sample is 10 cents below F-2, so F-2 needs 428 * 2^(-10/1200) = 425.5, rounded to
// 426. C#3 is 8 semitones higher: 425.5 * 2^(-8/12) = 268. Sample 7 has no pitch line and takes
// the tracker's own period for F-2, 320; a number in place of a note is kept as it stands, tuned
// sample or not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TunedNote,
    ::testing::Values(TunedCase{"ItsOwnPitch", "F-2 12 ... | --- .. ... | --- .. ... | --- .. ...", 426},
                      TunedCase{"AnOctaveUp", "F-3 12 ... | --- .. ... | --- .. ... | --- .. ...", 213},
                      TunedCase{"AMinorSixthUp", "C#3 12 ... | --- .. ... | --- .. ... | --- .. ...", 268},
                      TunedCase{"AboveTheTrackersOctaves", "C#5 12 ... | --- .. ... | --- .. ... | --- .. ...", 67},
                      TunedCase{"UntunedSampleTakesTheTrackersPeriod",
                                "F-2 07 ... | --- .. ... | --- .. ... | --- .. ...", 320},
                      TunedCase{"PeriodWrittenOut", "381 12 ... | --- .. ... | --- .. ... | --- .. ...", 381}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SongListing, ANoteWithoutItsSampleIsTunedLikeTheChannelsSampleAbove) {
  std::string text = Listing("F-2 12 ... | --- .. ... | --- .. ... | --- .. ...", "pitch 12 F-2 -10\n");
  const std::string later = "05 | --- .. ... | --- .. ... | --- .. ... | --- .. ...";
  // The first match is row 5 of pattern 0, since that pattern comes first and its row 5 is still
  // empty. The new cell has a note and effect 304 but no sample number.
  text.replace(text.find(later), later.size(), "05 | F-3 .. 304 | --- .. ... | --- .. ... | --- .. ...");
  const ParsedSong song = ParseSong(text);
  ASSERT_TRUE(song.header) << song.error;
  // The tuning comes from sample 12 in row 0 of the same channel, so F-3 gets the same 213 as when
  // the sample is written out.
  EXPECT_EQ(Period(song, 5, 0), 213);
  // Byte 2 holds the sample's low nibble above the effect. 0x03 shows that sample 12 was used for
  // tuning only and was not written into the cell.
  EXPECT_EQ(song.patterns[layout::CellAt(0, 5, 0) + 2], 0x03) << "no sample number: a tone portamento towards the note";
}

struct MalformedCase {
  const char* name;
  std::string text;
  std::string error;
};

class MalformedSong : public ::testing::TestWithParam<MalformedCase> {};

// A refusal must both name a line and give the reason, whether it comes from a cell, a row count
// or a missing part of the listing.
TEST_P(MalformedSong, IsRefusedWithItsLineAndReason) {
  const GeneratedText generated = MakeSongSource(GetParam().text);
  EXPECT_FALSE(generated.ok);
  EXPECT_EQ(generated.output.rfind("line ", 0), 0u) << generated.output;
  EXPECT_NE(generated.output.find(GetParam().error), std::string::npos) << generated.output;
}

// Removes one row of pattern 3 with its newline. The search starts at that pattern's heading
// because the earlier patterns hold the same row text.
std::string WithoutRow(size_t row) {
  std::string text = Listing("--- .. ... | --- .. ... | --- .. ... | --- .. ...");
  const std::string number = RowNumber(row) + " | ";
  const size_t at = text.find(number, text.find("pattern 3"));
  return text.erase(at, text.find('\n', at) + 1 - at);
}

// Tunes only sample 5, so the same listing serves cases that need a tuned sample and cases that
// need an untuned one.
std::string Row(const std::string& cells, size_t row = 0) { return Listing(cells, "pitch 5 D-6 +50\n", row); }

// C-4 on sample 5 lies 26.5 semitones below its D-6 +50, so it needs 428 * 2^(26.5/12) = 1978,
// beyond 1712. NoteWithoutAnySample uses row 0 of the first pattern, with nothing above it to
// supply a sample. Without row 17 the next row shows the gap; without row 63 no row follows, so
// the count of 63 has to. PatternMissing cuts the listing just before pattern 22, leaving 0-21
// complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSong,
    ::testing::Values(
        MalformedCase{"BadNote", Row("H-2 01 ... | --- .. ... | --- .. ... | --- .. ..."), "'H-2' is not a note"},
        MalformedCase{"UntunedNoteAboveB4", Row("C-5 01 ... | --- .. ... | --- .. ... | --- .. ..."),
                      "'C-5' is beyond B-4 and sample 1 has no pitch line"},
        MalformedCase{"TunedNoteOutOfReach", Row("C-4 05 ... | --- .. ... | --- .. ... | --- .. ..."),
                      "'C-4' on sample 5 needs period 1978, outside the playable 56-1712"},
        MalformedCase{"NoteWithoutAnySample", Row("C-2 .. ... | --- .. ... | --- .. ... | --- .. ..."),
                      "has no sample in its cell or above it"},
        MalformedCase{"UnknownSample", Row("C-2 19 ... | --- .. ... | --- .. ... | --- .. ..."),
                      "'19' is not one of the song's samples"},
        MalformedCase{"SampleZero", Row("C-2 00 ... | --- .. ... | --- .. ... | --- .. ..."),
                      "'00' is not one of the song's samples"},
        MalformedCase{"BadEffect", Row("C-2 01 G0X | --- .. ... | --- .. ... | --- .. ..."), "'G0X' is not an effect"},
        MalformedCase{"ThreeCells", Row("C-2 01 ... | --- .. ... | --- .. ..."), "a row has four cells"},
        MalformedCase{"CellMissingItsEffect", Row("C-2 01 | --- .. ... | --- .. ... | --- .. ..."),
                      "a cell is NOTE SAMPLE EFFECT"},
        MalformedCase{"RowMissing", WithoutRow(17), "row 18 where row 17 comes"},
        MalformedCase{"LastRowMissing", WithoutRow(63), "pattern 3 has 63 rows, not 64"},
        MalformedCase{"PatternMissing",
                      Listing("--- .. ... | --- .. ... | --- .. ... | --- .. ...")
                          .substr(0, Listing("--- .. ... | --- .. ... | --- .. ... | --- .. ...").find("pattern 22")),
                      "pattern 22 is missing"},
        MalformedCase{"PitchLineAfterPatterns",
                      Row("--- .. ... | --- .. ... | --- .. ... | --- .. ...") + "pitch 3 E-2 +32\n",
                      "pitch lines come before the first pattern"},
        MalformedCase{"PitchCentsOutOfRange",
                      Listing("--- .. ... | --- .. ... | --- .. ... | --- .. ...", "pitch 3 E-2 +150\n"),
                      "pitch N NOTE CENTS"},
        MalformedCase{"NoTitle", Row("--- .. ... | --- .. ... | --- .. ... | --- .. ...").substr(13),
                      "the song has no title line"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ironbars::tools
