# Checks that no source outside platform/ opens, writes, copies or renames a file by its own means:
# every such open goes through platform/'s regular-file routines (OpenRegularForReading,
# OpenRegularFdForWriting, SaveFileReplacing, ...), which refuse a pipe, a device, a socket or a
# folder under a file's name. The test programs, the benchmarks and the fuzz targets keep their own
# means (they make pipes and sockets on purpose) and are not checked.
#   cmake -DROOT=<source tree> -P check_file_opens.cmake
# Prints each file and what it opens a file by, and fails when there is one. Comments, string and
# character literals are left out before the search.

if(NOT ROOT)
  message(FATAL_ERROR "check_file_opens: ROOT is not set")
endif()

# The means, each a regular expression over the source with comments and literals removed.
set(_b "(^|[^A-Za-z0-9_])")  # what stands before a name: no part of a longer one
set(_means
  # C++ streams on files
  "${_b}(basic_)?(i|o)?fstream([^A-Za-z0-9_]|$)"
  "${_b}(basic_)?filebuf([^A-Za-z0-9_]|$)"
  # the C library's and the system's opens of a file by its name, and temporary files
  "${_b}(fopen|fopen64|fdopen|freopen|freopen64|tmpfile|tmpfile64|mkstemp|mkostemp|mkstemps|mkostemps)[ \t\n]*\\("
  "${_b}(open|open64|openat|openat64|creat|creat64|truncate|truncate64)[ \t\n]*\\("
  # renames (the C library's, the system's, std::filesystem's, Qt's)
  "${_b}(rename|renameat|renameat2)[ \t\n]*\\("
  # std::filesystem's writing copies
  "${_b}(copy_file|copy_symlink|resize_file)[ \t\n]*\\("
  "${_b}(filesystem|fs)::copy[ \t\n]*\\("
  # Qt's files (QFile's name conversions aside, and its header, which they need)
  "${_b}(QFile|QSaveFile|QTemporaryFile|QLockFile|QSettings|QImageReader|QImageWriter)([^A-Za-z0-9_>]|$)"
)

# QFile's name conversions open nothing.
set(_allowed "QFile::(decodeName|encodeName)")

set(_faults 0)
set(_files "")
foreach(_top engine script network economy apps tools)
  file(GLOB_RECURSE _found RELATIVE "${ROOT}" "${ROOT}/${_top}/*.h" "${ROOT}/${_top}/*.cpp")
  list(APPEND _files ${_found})
endforeach()

foreach(_file ${_files})
  file(READ "${ROOT}/${_file}" _text)
  # The character literal '"' first (it would open a string), then strings, then comments (a "//"
  # inside a string is no comment), then the other character literals (an apostrophe in a comment
  # is none).
  string(REGEX REPLACE "'\\\\?\"'" "''" _text "${_text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" _text "${_text}")
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " _text "${_text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)+'" "''" _text "${_text}")
  string(REGEX REPLACE "${_allowed}" "" _text "${_text}")
  foreach(_m ${_means})
    string(REGEX MATCHALL "${_m}" _hits "${_text}")
    foreach(_hit ${_hits})
      string(REGEX REPLACE "^[^A-Za-z_]+" "" _hit "${_hit}")
      string(REGEX REPLACE "[ \t\n]+" "" _hit "${_hit}")
      string(REGEX REPLACE "[^A-Za-z0-9_(]+$" "" _hit "${_hit}")
      message("${_file}: opens a file by ${_hit}, not through platform/")
      math(EXPR _faults "${_faults} + 1")
    endforeach()
  endforeach()
endforeach()

if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} uses open files outside platform/")
endif()
list(LENGTH _files _count)
message("${_count} files open files only through platform/")
