#include "apps/common/wintext.h"

#include <cstdint>

#include "engine/base/text.h"

namespace appcommon {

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
    const char16_t u = ch.unicode();
    char b = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      b = static_cast<char>(u);
    } else {
      for (int i = 0; i < 32; ++i) {
        if (WinCharOf(static_cast<uint8_t>(0x80 + i)) == u) {
          b = static_cast<char>(0x80 + i);
          break;
        }
      }
    }
    out.push_back(b);
  }
  return out;
}

}  // namespace appcommon
