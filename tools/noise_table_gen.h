#pragma once
// The opening scene's 284 noise bytes from the generator line in
// assets/noise_table.txt.

#include <string_view>

#include "tools/generated.h"

namespace ironbars::tools {

GeneratedText MakeNoiseTableSource(std::string_view description);

}  // namespace ironbars::tools
