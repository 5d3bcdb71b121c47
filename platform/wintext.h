// The program's texts and the disk's names as the controls hold them (QString), and back: the one
// place where either kind meets Qt (see platform.h for the rules).
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// A text of the program's own (Windows-1252): every byte has its character, so bytes survive a
// round trip through ToWinText; a character the code page lacks becomes '?' there.
QString FromWinText(std::string_view bytes);
std::string ToWinText(const QString& text);
// The position of the first character of `text` that Windows-1252 lacks (which ToWinText would
// turn into '?'); -1 when every character has its byte.
qsizetype FirstNonWinChar(const QString& text);

// A name from the disk as the disk spells it (UTF-8, as the file dialogs read names; a byte that
// forms no character as U+FFFD, where the dialogs leave the name out); and a name the author chose
// (in a dialog) as the disk spells it. A name read with a U+FFFD does not give its bytes back:
// keep the bytes beside it.
QString FromDiskName(std::string_view bytes);
std::string DiskNameOf(const QString& name);

// A box's text as the author reads it (see ShownText).
QString FromShownText(const ShownText& text);

}  // namespace platform
