// The bound of text keys the language_bound target reads at, shared with the seed generator.
#pragma once

#include <cstdint>

// A few hundred keys: a file reaches it at about 1.4 KB (seven bytes a key at the least a
// generated seed takes), so every input of the target can reach it.
constexpr int32_t kFuzzLanguageTexts = 200;
