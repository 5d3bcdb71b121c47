# Checks that no source outside platform/ opens, writes, copies, renames, removes or links a file,
# loads or saves a picture by a file's name, or starts another program by its own means, nor takes
# a pointer to such a routine: every such means goes through platform/'s routines
# (OpenRegularForReading, OpenRegularFdForWriting, SaveFileReplacing, RemoveRegularFile, ...), which
# refuse a pipe, a device, a socket or a folder under a file's name. The means looked for are those
# listed below: C++ streams, the C library's and the system's opens, temporary files, renames,
# removals and links, std::filesystem's copies, removals and links, program starts (popen, system,
# exec*, posix_spawn, Qt's QProcess), Qt's file classes, and Qt's pictures (QImage, QPixmap, QIcon,
# QBitmap, QMovie, QPicture) made from a name or loaded or saved. The test programs, the benchmarks
# and the fuzz targets keep their own means (they make pipes and sockets on purpose) and are not
# checked.
#   cmake -DROOT=<source tree> -P check_file_opens.cmake
# Prints each file and what it opens a file by, and fails when there is one. Comments, string and
# character literals are left out before the search.

if(NOT ROOT)
  message(FATAL_ERROR "check_file_opens: ROOT is not set")
endif()
# A relative root is taken from the current folder.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The means, each a regular expression over the source with comments and literals removed.
set(_b "(^|[^A-Za-z0-9_])")  # what stands before a name: no part of a longer one
set(_means
  # C++ streams on files
  "${_b}(basic_)?(i|o)?fstream([^A-Za-z0-9_]|$)"
  "${_b}(basic_)?filebuf([^A-Za-z0-9_]|$)"
  # the C library's and the system's opens of a file by its name, temporary files, removals, links
  # and program starts whose names mean nothing else: called, or taken as a pointer
  "${_b}(fopen|fopen64|fdopen|freopen|freopen64|tmpfile|tmpfile64|mkstemp|mkostemp|mkstemps|mkostemps)([^A-Za-z0-9_]|$)"
  "${_b}(unlink|unlinkat|rmdir|symlink|symlinkat|linkat|popen|execl|execlp|execle|execv|execvp|execvpe|execve)([^A-Za-z0-9_]|$)"
  "${_b}(fexecve|posix_spawn|posix_spawnp)([^A-Za-z0-9_]|$)"
  # those whose names other things have too: called (remove with one argument: the algorithm takes
  # three), or taken as a pointer
  "${_b}(open|open64|openat|openat64|creat|creat64|truncate|truncate64)[ \t\n]*\\("
  "${_b}(rename|renameat|renameat2|link|system)[ \t\n]*\\("
  "${_b}remove[ \t\n]*\\(([^(),]|\\([^()]*\\))*\\)"
  "(^|[^A-Za-z0-9_)>&])&[ \t\n]*(::|std::)?(open|open64|openat|creat|truncate|rename|renameat|remove|link|system)([^A-Za-z0-9_(:]|$)"
  # std::filesystem's writing copies, removals and links
  "${_b}(copy_file|copy_symlink|resize_file|remove_all|create_symlink|create_directory_symlink|create_hard_link)[ \t\n]*\\("
  "${_b}(filesystem|fs)::(copy|remove)[ \t\n]*\\("
  # Qt's files and folders, and its program starts (QFile's name conversions aside, and its header,
  # which they need)
  "${_b}(QFile|QSaveFile|QTemporaryFile|QLockFile|QSettings|QImageReader|QImageWriter)([^A-Za-z0-9_>]|$)"
  "${_b}(QProcess|QDesktopServices)([^A-Za-z0-9_>]|$)"
  "${_b}QDir::(remove|rename|rmdir|mkdir|mkpath|rmpath|removeRecursively)([^A-Za-z0-9_]|$)"
  "[.>][ \t\n]*(removeRecursively|rmdir|rmpath|mkpath)[ \t\n]*\\("
  # Qt's pictures made from a name: one argument that is a name, a text or a call (no number, no
  # parameter of a declaration), or such and a format's text
  "${_b}(QImage|QPixmap|QIcon|QBitmap|QMovie|QPicture)([ \t\n]+[A-Za-z_][A-Za-z0-9_]*)?[ \t\n]*[({][ \t\n]*[A-Za-z_\"]([A-Za-z0-9_.:>\"-]|\\([^()]*\\))*([)}]|,[ \t\n]*\"\")"
)
# Loads and saves of a picture, looked for in the files that name one of Qt's picture classes.
set(_picture "(QImage|QPixmap|QIcon|QBitmap|QMovie|QPicture)")
set(_picture_means "[.>][ \t\n]*(load|save|setFileName)[ \t\n]*\\(")

# QFile's name conversions open nothing.
set(_allowed "QFile::(decodeName|encodeName)")

set(_faults 0)
set(_files "")
foreach(_top engine script network economy apps tools)
  file(GLOB_RECURSE _found RELATIVE "${ROOT}" "${ROOT}/${_top}/*.h" "${ROOT}/${_top}/*.cpp")
  list(APPEND _files ${_found})
endforeach()
# A root that is not the source tree (mistyped, missing) holds nothing to check, which passes no check.
if(NOT _files)
  message(FATAL_ERROR "check_file_opens: nothing was checked: no source file in engine/, script/, network/, economy/, apps/ and tools/ of ${ROOT}")
endif()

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
  set(_file_means ${_means})
  if(_text MATCHES "${_b}${_picture}([^A-Za-z0-9_]|$)")
    list(APPEND _file_means ${_picture_means})
  endif()
  foreach(_m ${_file_means})
    string(REGEX MATCHALL "${_m}" _hits "${_text}")
    foreach(_hit ${_hits})
      string(REGEX REPLACE "^[^A-Za-z_]+" "" _hit "${_hit}")
      string(REGEX REPLACE "[ \t\n]+" "" _hit "${_hit}")
      string(REGEX REPLACE "[^A-Za-z0-9_(]+$" "" _hit "${_hit}")
      string(REGEX REPLACE "\\(.*" "(" _hit "${_hit}")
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
