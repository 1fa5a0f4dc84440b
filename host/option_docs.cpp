/*
 * Turns the option table, the exit statuses and the key list into help text, a man page, a bash
 * completion script and README tables. The source texts mark literals with backticks, and each
 * format treats them its own way: Plain drops them, Roff makes them bold, and the README tables
 * keep them as Markdown code. The public functions walk the tables in order and append to one
 * string, so table order is document order. No state is kept between calls; the helpers return new
 * strings, or views into the text they were given.
 */
#include "host/option_docs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "host/option_table.h"
#include "host/options.h"

namespace ironbars::host {

namespace {

// What `--help` and the man page say besides the options.
constexpr std::string_view kSynopsis = "ironbars [OPTIONS] [WORDS...]";
constexpr std::string_view kWhatis = "a 1990s PC intro: three computed scenes and a module song";
// One string per paragraph, read by both UsageText and ManPage. Backticks must come in pairs, or
// the rest of the paragraph turns literal.
constexpr std::array<std::string_view, 4> kDescription{
    "Ironbars plays a 1990s PC intro: three computed scenes in 320x200 with 256 colours and a four-channel module "
    "song, about 80 seconds. Words that are not options (and everything after a lone `--`) form the DOS command "
    "line the intro sees; any word turns the music off, for example `ironbars nomusic`. A word for the intro that "
    "starts with `-` goes after `--`.",
    "Live (the default): a window showing the picture at 4:3, the music on the audio output. Closing the window "
    "or Ctrl+C ends the presentation too.",
    "Offline (`--offline`, and what `--frames`, `--wav`, `--video` and `--card-trace` imply): no window and no "
    "audio output, on a virtual clock, as fast as the machine allows.",
    "Outputs: FILE may be `-` for standard output, a pipe, a FIFO or a device, which are written as they come; a "
    "regular file is written under a hidden temporary name beside it and takes its name only when complete, so it "
    "is whole or absent. No two outputs may go to one place. Progress goes to standard error when that is a "
    "terminal.",
};

struct Key {
  std::string_view name;
  std::string_view does;
};
// The texts end without a period because ManPage adds one. The array size has to match the
// entries: too large a size still compiles and leaves empty keys at the end.
constexpr std::array<Key, 11> kKeys{{
    {"Esc", "ends the presentation during its first two scenes"},
    {"Alt+Enter, F11", "toggles fullscreen (never reaches the intro)"},
    {"F12",
     "saves the picture on screen into the working directory, and says so: a graphics screen twice, "
     "`ironbars-TIME.png` (the raw 320x200 indexed picture, as `--frames` writes) and "
     "`ironbars-TIME-1600x1200.png` (what the viewer sees at 4:3); a text screen once, `ironbars-TIME.png`, the "
     "720x400 picture the card draws"},
    {"Space", "pauses and resumes: the machine's clock stops, picture, music and timer (the title says paused)"},
    {"R, 1", "restart from the start of the opening (replayed from power-on, as fast as it goes)"},
    {"2, 3", "jump to the start of the model scene, the closing scene"},
    {"Left, Right", "back or on 5 seconds"},
    {"M", "mute"},
    {"9, 0", "volume down, up (the volume keys too), shown briefly"},
    {"Tab", "an overlay with the machine time, the scene, the timeline phase and the frame rate"},
    {"Q, Ctrl+Q", "quit through the intro's end, with its exit text"},
}};

constexpr size_t kHelpWidth = 79;
constexpr size_t kHelpTextColumn = 25;
// Two bytes below the 80 allowed, which leaves room for the \& that Roff may put before a wrapped
// line.
constexpr size_t kRoffWidth = 78;

// A text's pieces, each literal (between backticks) or not.
struct Piece {
  bool literal;
  std::string_view text;
};

// Flips between plain and literal at each backtick, so "a `-h` b" gives "a ", literal "-h" and "
// b". A text that opens with a backtick gives an empty plain piece first. The views point into the
// caller's text, which must outlive them.
std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  bool literal = false;
  while (!text.empty()) {
    const size_t tick = text.find('`');
    pieces.push_back({literal, text.substr(0, tick)});
    // substr has already taken the whole rest. Without the break, npos + 1 would wrap to 0 and the
    // loop would never end.
    if (tick == std::string_view::npos) break;
    text.remove_prefix(tick + 1);
    literal = !literal;
  }
  return pieces;
}

std::string Plain(std::string_view text) {
  std::string plain;
  for (const Piece& piece : Pieces(text)) plain += piece.text;
  return plain;
}

// The option's help with what the man page and README add after it.
std::string FullText(const OptionSpec& option) {
  std::string text(option.help);
  // `help` carries no final period, so one is put between the two. Where `more` is empty the
  // result still lacks one, and ManPage supplies it.
  if (!option.more.empty()) text += ". " + std::string(option.more);
  return text;
}

// Greedy fill by bytes, counting the joining blank: at width 5, "ab cd ef" gives "ab cd" (2 + 1 +
// 2 = 5) and "ef". A word longer than the width stays whole on its own line. Empty text gives one
// empty line.
std::vector<std::string> Wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines(1);
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return lines;
}

std::string Paragraph(std::string_view text) {
  std::string out;
  for (const std::string& line : Wrap(Plain(text), kHelpWidth)) out += line + "\n";
  return out;
}

// "  NAME     text..." with the text in its column, on the next line when the
// name reaches into it.
std::string HelpItem(std::string_view name, std::string_view text) {
  std::string out = "  ";
  out += name;
  const std::string indent(kHelpTextColumn, ' ');
  // The name has two blanks before it and needs at least one after: a name of 22 characters still
  // shares the line (24 + 1 = 25), one of 23 goes above its text.
  if (out.size() + 1 > kHelpTextColumn) {
    out += "\n" + indent;
  } else {
    out.resize(kHelpTextColumn, ' ');
  }
  const std::vector<std::string> lines = Wrap(Plain(text), kHelpWidth - kHelpTextColumn);
  for (size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : indent) + lines[i] + "\n";
  return out;
}

std::string Join(const std::vector<std::string_view>& names, std::string_view between) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : std::string(between)) + std::string(names[i]);
  return out;
}

// Gives for example "-h, -?, --help" or "--frames DIR".
std::string HelpName(const OptionSpec& option) {
  std::string name = Join(NamesOf(option), ", ");
  if (!option.argument.empty()) {
    name += ' ';
    name += option.argument;
  }
  return name;
}

// roff: a backslash is \e, and a literal's hyphens are minus signs \- (so a
// reader can copy `--frames` from the page).
std::string RoffEscape(std::string_view text, bool literal) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && literal) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A text as roff source: literals in bold, each sentence on a line of its
// own (as roff wants it, so it spaces them), lines of at most 80 bytes, no
// line taken for a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (const Piece& piece : Pieces(text)) {
    if (piece.literal) {
      // Pieces are escaped before the font changes are added, since RoffEscape would turn the
      // backslashes of \fB and \fR into \e.
      out += "\\fB" + RoffEscape(piece.text, true) + "\\fR";
      continue;
    }
    const std::string escaped = RoffEscape(piece.text, false);
    for (size_t i = 0; i < escaped.size(); ++i) {
      // A period counts only when a blank follows it in the same plain piece, so neither ".mp4"
      // nor a period inside a literal breaks the line.
      const bool sentenceEnd = escaped[i] == '.' && i + 1 < escaped.size() && escaped[i + 1] == ' ' &&
                               (i == 0 || escaped[i - 1] != '.');  // "..." ends none
      out += escaped[i];
      if (sentenceEnd) {
        out += '\n';
        ++i;  // the space
      }
    }
  }
  std::string roff;
  std::string_view rest = out;
  while (!rest.empty()) {
    const std::string_view sentence = rest.substr(0, rest.find('\n'));
    // The width includes the escapes, as they are already in the text. A bold literal may be split
    // over two lines; roff keeps the font until \fR.
    for (const std::string& line : Wrap(sentence, kRoffWidth)) {
      // roff reads a leading period or apostrophe as a request and would not print the line; \&
      // has no width and keeps it text. Wrapping can bring the "..." of a help text to the front.
      if (line.starts_with('.') || line.starts_with('\'')) roff += "\\&";
      roff += line + "\n";
    }
    // The last sentence has no newline after it, so the step is capped at what is left.
    rest.remove_prefix(std::min(rest.size(), sentence.size() + 1));
  }
  return roff;
}

// A bare | would end the table cell, even between backticks: "gl|sdl" becomes "gl\|sdl".
std::string Markdown(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string CompletionWords(const std::vector<std::string_view>& words) { return Join(words, "|"); }

}  // namespace

std::string UsageText() {
  std::string out = "Usage: " + std::string(kSynopsis) + "\n";
  for (std::string_view paragraph : kDescription) {
    out += '\n';
    out += Paragraph(paragraph);
  }
  out += "\nOptions:\n";
  for (const OptionSpec& option : OptionTable()) out += HelpItem(HelpName(option), option.help);
  out += "\nKeys in the window:\n";
  for (const Key& key : kKeys) out += HelpItem(key.name, key.does);
  out += "\nExit status:\n";
  for (const ExitStatus& status : ExitStatuses()) out += HelpItem(status.code, status.meaning);
  return out;
}

std::string ManPage(std::string_view version, std::string_view date) {
  std::string out = ".\\\" ironbars(6), made from the program's option table by make_docs.\n";
  out += ".TH IRONBARS 6 " + std::string(date) + " \"ironbars " + std::string(version) + "\" \"Games Manual\"\n";
  // Page indexers such as whatis read this one-line form, name, \- and description.
  out += ".SH NAME\nironbars \\- " + std::string(kWhatis) + "\n";
  out += ".SH SYNOPSIS\n.B ironbars\n.RI [ OPTIONS ]\n.RI [ WORDS ...]\n";
  out += ".SH DESCRIPTION\n";
  // .SH already opens a paragraph, so .PP goes only between two.
  for (size_t i = 0; i < kDescription.size(); ++i) out += (i == 0 ? "" : ".PP\n") + Roff(kDescription[i]);
  out += ".SH OPTIONS\n";
  for (const OptionSpec& option : OptionTable()) {
    out += ".TP\n";
    std::vector<std::string> names;
    for (std::string_view name : NamesOf(option)) names.push_back("\\fB" + RoffEscape(name, true) + "\\fR");
    for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : ", ") + names[i];
    if (!option.argument.empty()) out += " \\fI" + RoffEscape(option.argument, false) + "\\fR";
    out += '\n';
    out += Roff(FullText(option) + (option.more.empty() ? "." : ""));
  }
  out += ".SH KEYS\nIn the window:\n";
  for (const Key& key : kKeys) out += ".TP\n.B " + std::string(key.name) + "\n" + Roff(std::string(key.does) + ".");
  out += ".SH EXIT STATUS\n";
  for (const ExitStatus& status : ExitStatuses()) {
    out += ".TP\n.B " + std::string(status.code) + "\n" + Roff(std::string(status.meaning) + ".");
  }
  out += ".SH EXAMPLES\n";
  // These examples are roff already and do not pass through Roff, so their hyphens are escaped by
  // hand.
  out += ".TP\n\\fBironbars nomusic\\fR\nthe presentation without its music.\n";
  out += ".TP\n\\fBironbars \\-\\-video ironbars.mp4\\fR\nrenders the presentation to a video, with no window.\n";
  out += ".TP\n\\fBironbars \\-\\-export\\-mod song.mod\\fR\nwrites the song for a tracker.\n";
  return out;
}

// Sorts the options by what may follow them, then writes one case arm for each group and one for
// each option with choices. An option without a value matches no arm and falls through to the list
// of option names.
std::string BashCompletion() {
  std::vector<std::string_view> all, files, directories, free;
  std::string choices;
  for (const OptionSpec& option : OptionTable()) {
    for (std::string_view name : NamesOf(option)) all.push_back(name);
    // Arms use long names only. The table's short names belong to options without a value, and
    // "-?" in a case arm would be a pattern.
    if (option.kind == ValueKind::kFile) files.push_back(option.name);
    if (option.kind == ValueKind::kDirectory) directories.push_back(option.name);
    if (option.kind == ValueKind::kWord && option.choices.empty()) free.push_back(option.name);
    if (!option.choices.empty()) {
      // `choices` is already the blank-separated list that compgen -W takes. It stands in single
      // quotes in the script, so it must not contain one.
      choices += "    " + std::string(option.name) + ")\n      mapfile -t COMPREPLY < <(compgen -W '" +
                 std::string(option.choices) + "' -- \"$cur\")\n      return 0\n      ;;\n";
    }
  }
  std::string out =
      "# bash completion for ironbars(6), made from the program's option table by\n"
      "# make_docs.\n"
      "_ironbars() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i\n"
      "  # Everything after a lone -- is the intro's own command line.\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    [[ ${COMP_WORDS[i]} == -- ]] && return 0\n"
      "  done\n"
      "  case $prev in\n";
  // Each of the three group arms needs at least one option, since an empty list would leave a lone
  // ")" that bash cannot parse.
  out += "    " + CompletionWords(directories) +
         ")\n      compopt -o filenames\n      mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
         "      return 0\n      ;;\n";
  out += "    " + CompletionWords(files) +
         ")\n      compopt -o filenames\n      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "      return 0\n      ;;\n";
  out += choices;
  // Free values such as seconds or a port return here without suggestions.
  out += "    " + CompletionWords(free) + ")\n      return 0\n      ;;\n";
  out += "  esac\n";
  out += "  if [[ $cur == -* ]]; then\n";
  out += "    mapfile -t COMPREPLY < <(compgen -W '" + Join(all, " ") + "' -- \"$cur\")\n";
  out += "  fi\n}\ncomplete -F _ironbars ironbars\n";
  return out;
}

std::string ReadmeOptionTable() {
  std::string out = "| option | what it does |\n|---|---|\n";
  for (const OptionSpec& option : OptionTable()) {
    std::vector<std::string> names;
    for (std::string_view name : NamesOf(option)) names.push_back(std::string(name));
    if (!option.argument.empty()) {
      // NamesOf puts the long name last and always returns it, so back() exists and the argument
      // lands after it, as in "--frames DIR".
      names.back() += ' ';
      names.back() += option.argument;
    }
    std::string cell;
    for (size_t i = 0; i < names.size(); ++i) cell += (i == 0 ? "`" : ", `") + Markdown(names[i]) + "`";
    out += "| " + cell + " | " + Markdown(FullText(option)) + " |\n";
  }
  return out;
}

std::string ReadmeExitStatusTable() {
  std::string out = "| status | when |\n|---|---|\n";
  for (const ExitStatus& status : ExitStatuses()) {
    out += "| " + std::string(status.code) + " | " + Markdown(status.meaning) + " |\n";
  }
  return out;
}

}  // namespace ironbars::host
