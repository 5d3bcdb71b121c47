#include "platform/wintext.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform {

namespace {

// The characters of the Windows-1252 bytes 0x80 to 0x9F.
constexpr char16_t kWinHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t WinCharOf(uint8_t b) { return b >= 0x80 && b < 0xA0 ? kWinHigh[b - 0x80] : char16_t{b}; }

int WinByteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kWinHigh[i] == c) return 0x80 + i;
  return -1;
}

QString FromWinText(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) out.append(QChar(WinCharOf(static_cast<uint8_t>(c))));
  return out;
}

std::string ToWinText(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (const QChar ch : text) {
    const int b = WinByteOf(ch.unicode());
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

qsizetype FirstNonWinChar(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (WinByteOf(text[i].unicode()) < 0) return i;
  return -1;
}

// The file dialogs' own decoding, so that a name reads alike in them and in the program's lists
// and boxes. The dialogs decode a folder's entries as parts of whole paths, where a name's leading
// byte-order mark is a character (U+FEFF) of the name; decoded alone, the decoder would drop it and
// the name would read as another file's. So a name is decoded as a path's part, and a name alone
// reads as it reads in a path.
QString FromDiskName(std::string_view bytes) {
  QByteArray inPath;
  inPath.reserve(static_cast<qsizetype>(bytes.size()) + 1);
  inPath.append('/').append(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QFile::decodeName(inPath).mid(1);
}

std::string DiskNameOf(const QString& name) { return QFile::encodeName(name).toStdString(); }

std::string DiskNameOfWinText(std::string_view text) {
  // A name in ASCII is spelt alike both ways: most names are, and a frame list or a mesh asks for
  // many, each joined to up to three folders.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return std::string(text);
  return DiskNameOf(FromWinText(text));
}

bool IsUtf8Name(std::string_view bytes) { return DiskNameOf(FromDiskName(bytes)) == bytes; }

std::optional<std::string> WinTextOfDiskName(std::string_view name) {
  // A name that is no UTF-8 came from a Windows-1252 system as it stands: its bytes are the
  // record's text, and the loaders' lookup (xRecordFileName) finds the file by them again.
  if (!IsUtf8Name(name)) return std::string(name);
  const QString text = FromDiskName(name);
  if (FirstNonWinChar(text) >= 0) return std::nullopt;
  return ToWinText(text);
}

// ---- ShownText

ShownText::ShownText(std::string programText) {
  if (!programText.empty()) parts_.push_back({std::move(programText), false});
}

ShownText DiskText(std::string bytes) {
  ShownText text;
  if (!bytes.empty()) text.parts_.push_back({std::move(bytes), true});
  return text;
}

ShownText& ShownText::operator+=(const ShownText& more) {
  for (const Part& p : more.parts_) {
    if (!parts_.empty() && parts_.back().FromDisk == p.FromDisk)
      parts_.back().Bytes += p.Bytes;
    else
      parts_.push_back(p);
  }
  return *this;
}

bool ShownText::Empty() const { return parts_.empty(); }

std::string ShownText::Bytes() const {
  std::string bytes;
  for (const Part& p : parts_) bytes += p.Bytes;
  return bytes;
}

ShownText ShownText::Cut(size_t room) const {
  ShownText cut;
  for (const Part& p : parts_) {
    if (room == 0) break;
    cut.parts_.push_back({p.Bytes.substr(0, room), p.FromDisk});
    room -= cut.parts_.back().Bytes.size();
  }
  return cut;
}

std::string ShownText::Utf8() const { return FromShownText(*this).toUtf8().toStdString(); }

QString FromShownText(const ShownText& text) {
  QString shown;
  for (const ShownText::Part& p : text.Parts()) {
    const std::string_view bytes(p.Bytes.data(), std::min(p.Bytes.find('\0'), p.Bytes.size()));
    shown += p.FromDisk ? FromDiskName(bytes) : FromWinText(bytes);
    if (bytes.size() < p.Bytes.size()) break;  // the rest lies after the C string's end
  }
  return shown;
}

}  // namespace platform
