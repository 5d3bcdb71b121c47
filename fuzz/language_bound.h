// The bound of text keys the language_bound target reads at, shared with the seed generator.
#pragma once

#include <cstdint>

// A few hundred keys: a file reaches it at about 1.4 KB (the generated seeds' keys take seven
// bytes each), well within the target's inputs.
constexpr int32_t kFuzzLanguageTexts = 200;
