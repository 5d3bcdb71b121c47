// The save's check of the controls against the document fields they fill. A text longer than its
// field, a character that Windows-1252 lacks, or a number outside its field's range refuses the
// save, with a message that names the field: written, the value would be cut, turned into '?' or
// wrapped without a word, and the file would load back as another document than the one shown.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <utility>

namespace appcommon {

class TFieldCheck {
 public:
  // `document` names what is refused in the message ("vehicle", "building").
  explicit TFieldCheck(std::string document) : document_(std::move(document)) {}

  // A text field of `length` characters.
  void Text(const std::string& field, const QString& text, int length);
  // A text of any length: only its characters are checked.
  void Characters(const std::string& field, const QString& text);
  // A whole-number field from `min` to `max`, for the number the control reading takes from the
  // text (ControlTextToInt), before any saturation.
  void Number(const std::string& field, const QString& text, int64_t min, int64_t max);
  void Byte(const std::string& field, const QString& text) { Number(field, text, 0, UINT8_MAX); }
  void Word(const std::string& field, const QString& text) { Number(field, text, 0, UINT16_MAX); }
  void Int32(const std::string& field, const QString& text) { Number(field, text, INT32_MIN, INT32_MAX); }

  // A refusal found by a check of the caller's own: "The <document> was not saved: <field> <why>".
  void Refuse(const std::string& field, const std::string& why) { refuse(field, why); }

  // The first refusal's text; empty while every field fits.
  const std::string& Problem() const { return problem_; }
  // True when every field fits; otherwise the first refusal is shown in a box with `caption`.
  bool Passed(const std::string& caption) const;

 private:
  void refuse(const std::string& field, const std::string& why);

  std::string document_, problem_;
};

}  // namespace appcommon
