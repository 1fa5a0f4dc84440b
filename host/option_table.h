#pragma once
// The command line's options, each written once: its names, the value it
// takes, its help and how that value is checked and stored. The parser,
// `--help`, the man page, the shell completion and the README's table are
// all made from this table (host/option_docs.h), so they cannot drift apart.
//
// Texts mark a literal (a command, a file name, an option) with backticks:
// `--help` drops them, the man page sets them in bold, the README keeps them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ironbars::host {

struct Options;

// What a shell offers to complete after an option.
enum class ValueKind {
  kNone,       // a flag: no value
  kFile,       // a file name
  kDirectory,  // a directory name
  kWord,       // anything else; the values in `choices` when it has them
};

struct OptionSpec {
  std::string_view name;        // "--video-size"
  std::string_view shortNames;  // "-h -?": single-dash names for the same option, or ""
  std::string_view argument;    // "WxH" as help shows it; "" for a flag
  ValueKind kind;
  std::string_view choices;  // "sharp nearest": every value the option takes, or "" when not a choice
  std::string_view help;     // for `--help`: what it does, its range and default
  std::string_view more;     // what the man page and the README add after the help, or ""
  // Checks the value and stores it: "" or the one-line reason it was refused.
  // A flag's is called with an empty value.
  std::string (*apply)(const OptionSpec& self, Options& options, const std::string& value);
};

// Every option, in the order `--help` lists them.
std::span<const OptionSpec> OptionTable();

// An option's names as `--help` lists them: its short names, then its long
// one ("-h", "-?", "--help").
std::vector<std::string_view> NamesOf(const OptionSpec& option);

// The option named `name` exactly (its long name or one of its short ones),
// or nullptr.
const OptionSpec* FindOption(std::string_view name);

// The process's exit statuses, as the documentation lists them.
struct ExitStatus {
  std::string_view code;     // "0", "128 + N"
  std::string_view meaning;  // "after a normal end or Esc"
};
std::span<const ExitStatus> ExitStatuses();

}  // namespace ironbars::host
