/*
 * Reads a line-oriented song listing and turns it into two byte blocks, a module header and a
 * pattern table, then prints both as C++ arrays. Title and sample names come from the listing,
 * while sample lengths, volumes, loops and the order list are constants here. Notes become periods
 * as each row is read, either from a sample's tuning or from the fixed Amiga table, so the tuning
 * must already be known when the first pattern begins. The first bad line ends parsing with an
 * error, and the header is filled in only when the whole listing has been accepted.
 */
#include "tools/song_gen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace ironbars::tools {

namespace layout = assets::module_layout;

namespace {

// The module's fixed sample records 1-18: lengths, default volumes and
// loops in bytes, as the player's card tables were worked out from them.
struct SampleRecord {
  uint16_t length;
  uint8_t volume;
  // Start and length count bytes into the sample: sample 8 has 1634 and 1528, so its loop ends at
  // byte 3162 of 6114.
  uint16_t loopStart;
  uint16_t loopLength;  // 2: no loop
};
// Entry i describes sample i + 1. The table's size is also the highest sample number the listing
// may use, in names, pitch lines and cells alike.
constexpr std::array<SampleRecord, 18> kSamples{{{3962, 64, 0, 2},
                                                 {364, 64, 0, 2},
                                                 {8000, 64, 0, 2},
                                                 {328, 64, 0, 2},
                                                 {8000, 64, 0, 2},
                                                 {8000, 64, 0, 2},
                                                 {2606, 64, 0, 2},
                                                 {6114, 64, 1634, 1528},
                                                 {2100, 17, 0, 2},
                                                 {2228, 64, 0, 2},
                                                 {2126, 64, 0, 2},
                                                 {8000, 64, 6928, 96},
                                                 {8000, 64, 0, 2},
                                                 {3986, 64, 0, 2},
                                                 {4632, 64, 2760, 96},
                                                 {8000, 7, 0, 2},
                                                 {7760, 64, 0, 2},
                                                 {8000, 16, 0, 2}}};
// Pattern numbers in playing order, 30 positions over patterns 0-22. Each pattern occurs at least
// once, so the parser insists that all of them are listed.
constexpr std::array<uint8_t, 30> kOrderList{0,  5,  0,  1,  2,  6,  2,  7,  8,  8,  4,  4,  3,  10, 9,
                                             11, 12, 13, 14, 15, 16, 16, 17, 17, 18, 18, 22, 19, 20, 21};

// Octave 1 of the Amiga periods at finetune 0; octave 0 doubles them, 2-4
// halve them.
constexpr std::array<uint16_t, 12> kOctaveOne{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
// The index is the semitone above C, which ties these names to the columns of the period tables
// and to the note numbers. Only sharps are spelled, so a flat is not recognised.
constexpr std::array<std::string_view, 12> kNoteNames{"C-", "C#", "D-", "D#", "E-", "F-",
                                                      "F#", "G-", "G#", "A-", "A#", "B-"};

// Takes the rest of the line, so the text may hold blanks and even quotes. The closing quote must
// be the very last character: a trailing blank or carriage return gives nothing.
std::optional<std::string> Quoted(std::istringstream& words) {
  std::string rest;
  std::getline(words >> std::ws, rest);
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return std::nullopt;
  return rest.substr(1, rest.size() - 2);
}

// Succeeds only if the entire text is one number that fits T. Leading zeros are fine ("08" is 8),
// but blanks, a plus sign or a 0x prefix are refused. On false, value may still have changed:
// "12x" leaves 12 in it.
template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::optional<uint16_t> NotePeriod(std::string_view note) {
  if (note.size() != 3 || note[2] < '0' || note[2] > '4') return std::nullopt;
  for (size_t i = 0; i < kNoteNames.size(); ++i) {
    if (note.substr(0, 2) != kNoteNames[i]) continue;
    const int octave = note[2] - '0';
    // This result is returned for octaves 0 and 1 only: C-0 gives 1712 and C-1 gives 856.
    const uint32_t p = octave == 0 ? kOctaveOne[i] * 2u : kOctaveOne[i] >> (octave - 1);
    // Octaves 2-4 are the tracker's own rounded values, not plain halves.
    static constexpr std::array<std::array<uint16_t, 12>, 3> kHigher{{
        {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
        {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
        {107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56},
    }};
    // Halving would miss some entries: G#3 is 135 here, while 538 shifted right by two is 134.
    if (octave >= 2) return kHigher[static_cast<size_t>(octave - 2)][i];
    return static_cast<uint16_t>(p);
  }
  return std::nullopt;
}

namespace {

// The MIDI-style number of a note name with its octave 0-9 ("A-4" is 69,
// 440 Hz), or nothing.
std::optional<int> NoteNumber(std::string_view note) {
  if (note.size() != 3 || note[2] < '0' || note[2] > '9') return std::nullopt;
  for (size_t i = 0; i < kNoteNames.size(); ++i) {
    // Adding one to the octave puts C-0 at 12, so A-4 is 12 * 5 + 9 = 69 and B-9, the highest, is
    // 131.
    if (note.substr(0, 2) == kNoteNames[i]) return 12 * (note[2] - '0' + 1) + static_cast<int>(i);
  }
  return std::nullopt;
}

// C-2 is period 428: a tuned sample's notes are placed relative to what it
// sounds at that period.
constexpr double kReferencePeriod = 428.0;

}  // namespace

// Works in a single pass, with the open pattern, its row count and each channel's last sample as
// running state. A refusal returns a fresh result without header or patterns, so nothing
// half-parsed reaches the caller.
ParsedSong ParseSong(std::string_view listing) {
  ParsedSong song;
  song.patterns.assign(layout::kPatternTableBytes, 0);
  std::array<uint8_t, layout::kHeaderBytes> header{};
  const auto fail = [](size_t line, const std::string& what) {
    ParsedSong failed;
    failed.error = "line " + std::to_string(line) + ": " + what;
    return failed;
  };

  std::istringstream in{std::string(listing)};
  std::string line;
  // Counts blank and comment lines too, so an error names the line as an editor shows it.
  size_t number = 0;
  std::optional<size_t> pattern;
  size_t rows = 0;  // rows listed so far in the current pattern
  std::array<bool, layout::kSongPatterns> seen{};
  // What each tuned sample sounds at period 428, in note numbers with cents.
  std::array<std::optional<double>, 32> pitch{};
  // The sample last named in each channel of the current pattern.
  std::array<unsigned, layout::kChannels> channelSample{};
  bool titled = false;
  // Checks that the open pattern is full. It must run both when the next pattern starts and after
  // the last line, since nothing else marks a pattern's end.
  const auto patternEnd = [&]() -> std::optional<std::string> {
    if (pattern && rows != layout::kRowsPerPattern) {
      return "pattern " + std::to_string(*pattern) + " has " + std::to_string(rows) + " rows, not " +
             std::to_string(layout::kRowsPerPattern);
    }
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    // Only a # in the first column starts a comment. An indented one, or a line of blanks, goes on
    // to the row branch and is refused.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "title") {
      const auto text = Quoted(words);
      if (!text || text->size() > layout::kTitleBytes) return fail(number, "title \"TEXT\" of at most 20 characters");
      // The header starts as zeros, so a title shorter than its field is padded with zero bytes.
      for (size_t i = 0; i < text->size(); ++i) header[layout::kTitle + i] = static_cast<uint8_t>((*text)[i]);
      titled = true;
    } else if (first == "sample") {
      size_t index = 0;
      std::string which;
      words >> which;
      if (!ParseNumber(which, index) || index < 1 || index > kSamples.size())
        return fail(number, "sample N \"NAME\" with N from 1 to 18");
      const auto name = Quoted(words);
      if (!name || name->size() > layout::sample_record::kNameBytes) {
        return fail(number, "a sample name is at most 22 characters");
      }
      const size_t at = layout::SampleRecordAt(index) + layout::sample_record::kName;
      for (size_t i = 0; i < name->size(); ++i) header[at + i] = static_cast<uint8_t>((*name)[i]);
    } else if (first == "pitch") {
      // pitch N NOTE CENTS: sample N at C-2 sounds NOTE plus CENTS.
      if (pattern) return fail(number, "pitch lines come before the first pattern");
      size_t index = 0;
      std::string which, note, cents, extra;
      words >> which >> note >> cents;
      int offset = 0;
      const auto heard = NoteNumber(note);
      // The number parser takes a minus but no plus, so the plus is stripped first. Missing cents
      // leave an empty string, which fails to parse.
      if (!ParseNumber(which, index) || index < 1 || index > kSamples.size() || !heard ||
          !ParseNumber(cents[0] == '+' ? cents.substr(1) : cents, offset) || offset < -99 || offset > 99 ||
          (words >> extra))
        return fail(number, "pitch N NOTE CENTS, such as pitch 12 F-2 -10 (N 1-18, cents -99 to 99)");
      // Cents are hundredths of a semitone: "F-2 -10" is note 41 less 0.1, stored as 40.9.
      pitch[index] = *heard + offset / 100.0;
    } else if (first == "pattern") {
      if (const auto error = patternEnd()) return fail(number, *error);
      size_t index = 0;
      std::string which;
      words >> which;
      if (!ParseNumber(which, index) || index >= layout::kSongPatterns) {
        return fail(number, "pattern N with N from 0 to 22");
      }
      if (seen[index]) return fail(number, "pattern " + which + " is listed twice");
      seen[index] = true;
      pattern = index;
      rows = 0;
      // Samples do not carry over between patterns: a note at the top of a pattern needs its own
      // sample number, whichever pattern was listed before.
      channelSample = {};
    } else {
      // A row: "RR | cell | cell | cell | cell", a cell "NOTE SS EEE".
      if (!pattern) return fail(number, "a row before the first pattern line");
      size_t row = 0;
      if (!ParseNumber(first, row) || row >= layout::kRowsPerPattern) {
        return fail(number, "a row starts with its number 0-63");
      }
      // Since row is below 64, a 65th row can never match the count, which keeps every write
      // inside the pattern.
      if (row != rows) {
        return fail(number, "row " + first + " where row " + std::to_string(rows) + " comes: every pattern lists " +
                                "its 64 rows in order");
      }
      ++rows;
      std::vector<std::string> cells;
      std::string rest;
      std::getline(words, rest);
      std::istringstream parts(rest);
      std::string part;
      // A blank must separate the row number from the first bar, or the bar would have been read
      // as part of the number.
      std::getline(parts, part, '|');  // before the first bar
      if (part.find_first_not_of(' ') != std::string::npos) return fail(number, "cells are separated by '|'");
      while (std::getline(parts, part, '|')) cells.push_back(part);
      // A closing bar at the very end of the line adds no cell, but blanks after it would count as
      // a fifth.
      if (cells.size() != layout::kChannels) return fail(number, "a row has four cells");
      for (size_t c = 0; c < layout::kChannels; ++c) {
        std::istringstream fields(cells[c]);
        std::string note, sample, effect, extra;
        if (!(fields >> note >> sample >> effect) || (fields >> extra))
          return fail(number, "a cell is NOTE SAMPLE EFFECT, such as C-2 03 C40 or --- .. ...");
        unsigned sampleNumber = 0;
        if (sample != ".." &&
            (!ParseNumber(sample, sampleNumber) || sampleNumber < 1 || sampleNumber > kSamples.size()))
          return fail(number, "'" + sample + "' is not one of the song's samples 01-18 (or ..)");
        // Done before the note is looked at, and also for a cell without a note, so a sample named
        // alone serves the notes below it.
        if (sampleNumber != 0) channelSample[c] = sampleNumber;
        uint16_t period = 0;
        if (note != "---" && NoteNumber(note)) {
          // A note without a sample number plays the channel's sample.
          const unsigned tunedBy = sampleNumber != 0 ? sampleNumber : channelSample[c];
          if (sampleNumber == 0 && tunedBy == 0) {
            return fail(number, "'" + note + "' has no sample in its cell or above it in the channel");
          }
          if (pitch[tunedBy]) {
            // Twelve semitones halve the period. With a pitch of 40.9, F-2 (41) needs 428 *
            // 2^(-0.1 / 12), about 425.5, stored as 426; F-3 needs about 212.8, stored as 213.
            const double exact = kReferencePeriod * std::exp2((*pitch[tunedBy] - *NoteNumber(note)) / 12.0);
            // The bounds are those of rounding: 55.5 still rounds to 56, while 1712.5 would round
            // to 1713.
            if (exact < 55.5 || exact >= 1712.5) {
              return fail(number, "'" + note + "' on sample " + std::to_string(tunedBy) + " needs period " +
                                      std::to_string(std::lround(exact)) + ", outside the playable 56-1712");
            }
            period = static_cast<uint16_t>(std::lround(exact));
          } else if (const auto p = NotePeriod(note)) {
            period = *p;
          } else {
            return fail(number,
                        "'" + note + "' is beyond B-4 and sample " + std::to_string(tunedBy) + " has no pitch line");
          }
        } else if (note != "---" && (!ParseNumber(note, period) || period > 0xFFF)) {
          return fail(number, "'" + note + "' is not a note (C-0 to B-9) or a period up to 4095");
        }
        unsigned command = 0;
        // Three unsigned hex digits cannot exceed FFF. The top digit is the command and the other
        // two its parameter: C40 splits into C and 40, and "..." leaves both 0.
        if (effect != "..." && (effect.size() != 3 || !ParseNumber(effect, command, 16)))
          return fail(number, "'" + effect + "' is not an effect of three hex digits or ...");
        layout::WriteCell(song.patterns, *pattern, row, c,
                          {static_cast<uint8_t>(sampleNumber), period, static_cast<uint8_t>(command >> 8),
                           static_cast<uint8_t>(command & 0xFF)});
      }
    }
  }
  // The last pattern has no following pattern line to check it, so it is checked here, and the
  // error carries the listing's last line number.
  if (const auto error = patternEnd()) return fail(number, *error);
  if (!titled) return fail(number, "the song has no title line");
  for (size_t p = 0; p < layout::kSongPatterns; ++p) {
    if (!seen[p]) return fail(number, "pattern " + std::to_string(p) + " is missing");
  }

  namespace record = layout::sample_record;
  // Fills in the numeric fields around the names already stored. A sample without a name line
  // keeps a name of zero bytes.
  for (size_t i = 0; i < kSamples.size(); ++i) {
    const size_t at = layout::SampleRecordAt(i + 1);
    layout::WriteLittle16(header, at + record::kLength, kSamples[i].length);
    header[at + record::kFinetune] = 0;
    header[at + record::kVolume] = kSamples[i].volume;
    layout::WriteLittle16(header, at + record::kLoopStart, kSamples[i].loopStart);
    layout::WriteLittle16(header, at + record::kLoopLength, kSamples[i].loopLength);
  }
  header[layout::kSongLength] = static_cast<uint8_t>(kOrderList.size());
  header[layout::kRestartPosition] = 0;
  std::copy(kOrderList.begin(), kOrderList.end(), header.begin() + layout::kOrderList);
  std::copy(layout::kSignatureText.begin(), layout::kSignatureText.end(), header.begin() + layout::kSignature);
  // Set last, because a present header is how callers recognise success.
  song.header = header;
  return song;
}

// On refusal the output field carries the parser's error message instead of C++ text.
GeneratedText MakeSongSource(std::string_view listing) {
  const ParsedSong song = ParseSong(listing);
  if (!song.header) return {false, song.error};
  const auto bytes = [](std::string& out, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      out += std::to_string(data[i]);
      // Breaks the line after every 32nd value. The comma after the final value is legal in an
      // initializer list.
      out += i % 32 == 31 ? ",\n" : ",";
    }
    // Only a partly filled last line still lacks its newline: 40 bytes make a line of 32 and one
    // of 8 that ends here.
    if (size % 32 != 0) out += '\n';
  };
  std::string out =
      "// Generated by tools/make_asset (song) from assets/song.txt: edit that\n"
      "// file and run `cmake --build build --target regenerate-assets`.\n"
      "// clang-format off\n"
      "inline constexpr std::array<uint8_t, " +
      std::to_string(layout::kHeaderBytes) + "> kSongHeaderBytes{{\n";
  bytes(out, song.header->data(), song.header->size());
  out += "}};\ninline constexpr std::array<uint8_t, " + std::to_string(layout::kPatternTableBytes) +
         "> kSongPatternBytes{{\n";
  bytes(out, song.patterns.data(), song.patterns.size());
  out += "}};\n// clang-format on\n";
  return {true, out};
}

}  // namespace ironbars::tools
