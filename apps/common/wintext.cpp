/*
 * Converts between Windows-1252 bytes and QStrings: FromWinText maps each byte through WinCharOf,
 * while ToWinText and FirstNonWinChar share WinByte, the reverse lookup of a single character.
 */
#include "apps/common/wintext.h"

#include <cstdint>

#include "engine/base/text.h"

namespace appcommon {

namespace {

// The byte of a character, -1 for a character the code page lacks.
int WinByte(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  // Only the 32 bytes 0x80..0x9F differ from their Unicode values, so these are searched linearly
  // through WinCharOf; a character matching none gives -1.
  for (int i = 0; i < 32; ++i)
    if (WinCharOf(static_cast<uint8_t>(0x80 + i)) == u) return 0x80 + i;
  return -1;
}

}  // namespace

QString FromWinText(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    out.append(QChar(WinCharOf(static_cast<uint8_t>(c))));
  }
  return out;
}

std::string ToWinText(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    const int b = WinByte(ch.unicode());
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

qsizetype FirstNonWinChar(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (WinByte(text[i].unicode()) < 0) return i;
  return -1;
}

}  // namespace appcommon
