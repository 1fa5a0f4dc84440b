// The documents made from the option table: the README's tables are the
// table's, the table's own entries agree with its parser, and --help and the
// man page are well formed.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "host/option_docs.h"
#include "host/option_table.h"
#include "host/options.h"
#include "host/session.h"
#include "support/source_files.h"

namespace ironbars::host {
namespace {

// The Markdown table in `text` whose first line is `header`, up to the line
// that does not start with '|'.
std::string TableAt(const std::string& text, const std::string& header) {
  // The newline makes the header match only where its line ends, so a table with further columns
  // is not taken for this one.
  const size_t start = text.find(header + "\n");
  // A missing table comes back empty, so the comparison with the generated text fails and prints
  // its hint.
  if (start == std::string::npos) return "";
  std::istringstream lines(text.substr(start));
  std::string table, line;
  while (std::getline(lines, line) && line.starts_with('|')) table += line + "\n";
  return table;
}

TEST(Readme, ItsTablesOfOptionsAndExitStatusesAreTheOptionTables) {
  const std::string readme = ironbars::testing::ReadSource("README.md");
  const std::string hint = "README.md differs from host/option_table.cpp; paste `build/packaging/make_docs readme`";
  EXPECT_EQ(TableAt(readme, "| option | what it does |"), ReadmeOptionTable()) << hint;
  EXPECT_EQ(TableAt(readme, "| status | when |"), ReadmeExitStatusTable()) << hint;
}

// A status code doubles as its index in the list, so a new status has to go in at the position of
// its number.
TEST(ExitStatuses, AreListedInTheOrderOfTheirCodes) {
  const auto statuses = ExitStatuses();
  for (int code : {0, 1, kExitUsage, kExitNoDisplay, kExitOutputFailed, kExitInternal}) {
    // Stops the test before the next line could index past the end.
    ASSERT_LT(static_cast<size_t>(code), statuses.size());
    EXPECT_EQ(statuses[static_cast<size_t>(code)].code, std::to_string(code));
  }
}

// What the completion offers and the man page shows must be what the
// parser takes.
TEST(OptionTable, EachEntryAgreesWithItsParser) {
  // Shared by the whole table, so a name used by two options is caught as well as one repeated
  // within an option.
  std::set<std::string_view> names;
  for (const OptionSpec& option : OptionTable()) {
    SCOPED_TRACE(std::string(option.name));
    for (std::string_view name : NamesOf(option)) {
      EXPECT_TRUE(names.insert(name).second) << name << " twice";
      // Compares addresses: the lookup has to return the table's own entry, not an equal copy. The
      // loop takes entries by reference for the same reason.
      EXPECT_EQ(FindOption(name), &option);
    }
    EXPECT_TRUE(option.name.starts_with("--"));
    EXPECT_FALSE(option.help.empty());
    EXPECT_EQ(option.help.find('\n'), std::string_view::npos);
    EXPECT_FALSE(option.help.ends_with('.')) << "the documents add the full stop";
    EXPECT_TRUE(option.more.empty() || option.more.ends_with('.'));
    EXPECT_EQ(option.argument.empty(), option.kind == ValueKind::kNone);
    // Fresh for each entry, so that no option is tried on values an earlier one has set. `apply`
    // returns the error text, and an empty string means the value was taken.
    Options options;
    if (option.kind == ValueKind::kNone) {
      EXPECT_EQ(option.apply(option, options, ""), "");
      continue;
    }
    EXPECT_NE(option.apply(option, options, ""), "") << "an empty value is refused";
    // Choices are separated by white space; an option without a fixed list runs the loop zero
    // times.
    std::istringstream choices{std::string(option.choices)};
    for (std::string choice; choices >> choice;) EXPECT_EQ(option.apply(option, options, choice), "") << choice;
    // Only a fixed list has to refuse an unknown word, since a free-form value such as a file name
    // could be "other". No option can therefore offer "other" as a choice.
    if (!option.choices.empty()) {
      EXPECT_NE(option.apply(option, options, "other"), "");
    }
  }
}

TEST(Help, FitsEightyColumnsAndNamesEveryOptionAndExitStatus) {
  const std::string help = UsageText();
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(help.find('`'), std::string::npos) << "literals are plain text in --help";
  for (const OptionSpec& option : OptionTable()) {
    EXPECT_NE(help.find("  " + std::string(NamesOf(option).front())), std::string::npos) << option.name;
  }
  for (const ExitStatus& status : ExitStatuses()) {
    // The line start before the code and the space after it keep a status such as 1 from matching
    // inside a longer number or the running text.
    EXPECT_NE(help.find("\n  " + std::string(status.code) + " "), std::string::npos) << status.code;
  }
  EXPECT_NE(help.find("--video-fps native|60"), std::string::npos);
}

TEST(ManPage, IsSectionSixWithEveryOptionAndNoTextTakenForARequest) {
  const std::string page = ManPage("1.2.3", "2026-12-24");
  EXPECT_EQ(page.find(".TH IRONBARS 6 2026-12-24 \"ironbars 1.2.3\""), page.find(".TH"));
  const std::set<std::string> requests{".\\\"", ".TH", ".SH", ".TP", ".PP", ".B", ".RI"};
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    // roff reads a line that begins with a dot or an apostrophe as a request, so help text that
    // happened to start that way would vanish from the page. Each such line must open with one of
    // the requests listed above.
    if (line.starts_with('.') || line.starts_with('\'')) {
      // For a request that stands alone, such as .TP, `find` gives npos and `substr` takes the
      // whole line.
      EXPECT_TRUE(requests.contains(line.substr(0, line.find(' ')))) << line;
    }
    EXPECT_EQ(line.find('`'), std::string::npos) << line;
  }
  for (const OptionSpec& option : OptionTable()) {
    std::string escaped;
    // roff may set a bare '-' as a typographic hyphen, while "\-" stays a minus that can be
    // searched for and copied; --help is thus looked for as \-\-help.
    for (char c : option.name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find("\\fB" + escaped + "\\fR"), std::string::npos) << option.name;
  }
}

}  // namespace
}  // namespace ironbars::host
