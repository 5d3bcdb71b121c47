// Both editors convert the program's texts and the disk's names at the controls by the platform's
// routines (platform/wintext.h); these are their names in the editors' shared code.
#pragma once

#include "platform/wintext.h"

namespace appcommon {

using platform::DiskNameOf;
using platform::FirstNonWinChar;
using platform::FromDiskName;
using platform::FromWinText;
using platform::ToWinText;

}  // namespace appcommon
