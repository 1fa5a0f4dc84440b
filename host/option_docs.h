#pragma once
// The documents made from the option table (host/option_table.h): the
// `--help` text (UsageText, declared in host/options.h), the man page, the
// bash completion script, and the README's tables of options and exit
// statuses, which a test compares with README.md.

#include <string>
#include <string_view>

namespace ironbars::host {

// ironbars(6) in man(7) format; `date` is the release's, as 2026-12-24.
std::string ManPage(std::string_view version, std::string_view date);

// The bash completion script: options, and after each its files,
// directories or choices; nothing after a lone "--", the intro's words.
std::string BashCompletion();

// The Markdown tables of README.md's "Options" and "Exit status" sections,
// header rows included, each line ended by a newline.
std::string ReadmeOptionTable();
std::string ReadmeExitStatusTable();

}  // namespace ironbars::host
