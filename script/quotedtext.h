// Quoted text as scripts write it: a single quote opens a text and the next one closes it, but
// two quotes in a row inside a text stand for one quote and the text goes on ('IT''S'). What a
// text holds is a string as written, never code. Both stages of the compiler look for code
// characters in an expression (parentheses, brackets, names of constants) through these scans,
// which pass over every text, so that nothing inside one is ever rewritten.
#pragma once

#include <cstddef>
#include <string_view>

namespace quoted_text {

inline constexpr size_t npos = std::string_view::npos;

// The place after the text that the quote at Open starts: after its closing quote, or the end of
// Text when none closes it.
constexpr size_t TextEnd(std::string_view Text, size_t Open) {
  for (size_t from = Open + 1;;) {
    const size_t quote = Text.find('\'', from);
    if (quote == npos) return Text.size();
    if (quote + 1 < Text.size() && Text[quote + 1] == '\'') {
      from = quote + 2;  // a doubled quote: one quote inside the text
      continue;
    }
    return quote + 1;
  }
}

// The first place at or after From where Find finds something outside every text; npos when
// none. From stands outside a text (an even number of quotes before it). Find(At) gives the
// first place at or after At where what is looked for starts, which holds no quote. Only the
// characters up to each place found are looked at for quotes, so that a run of calls, each from
// just after the last place found, reads the text once.
template <class Finder>
constexpr size_t FirstOutside(std::string_view Text, size_t From, const Finder& Find) {
  size_t at = Find(From);
  while (at != npos) {
    const size_t quote = Text.substr(0, at).find('\'', From);
    if (quote == npos) return at;
    From = TextEnd(Text, quote);
    if (at < From) at = Find(From);
  }
  return npos;
}

// The first C (not a quote) at or after From outside every text.
constexpr size_t FindOutside(std::string_view Text, char C, size_t From = 0) {
  return FirstOutside(Text, From, [Text, C](size_t At) { return Text.find(C, At); });
}

// The first Word (holding no quote) that starts at or after From outside every text.
constexpr size_t FindOutside(std::string_view Text, std::string_view Word, size_t From = 0) {
  return FirstOutside(Text, From, [Text, Word](size_t At) { return Text.find(Word, At); });
}

// The first of the characters Any (no quote among them) at or after From outside every text.
constexpr size_t FindAnyOutside(std::string_view Text, std::string_view Any, size_t From = 0) {
  return FirstOutside(Text, From, [Text, Any](size_t At) { return Text.find_first_of(Any, At); });
}

}  // namespace quoted_text
