#!/bin/sh
# check_file_opens_test.sh CHECK: the check that only platform/ opens files finds each means of
# opening, writing, copying, renaming, removing or linking a file, of loading or saving a picture by
# a name and of starting a program, called or taken as a pointer, when a source outside platform/
# uses it, and names the file; a source that only names such means in comments and texts, converts
# a name with QFile, includes its header, removes from a sequence, names a variable "link" or makes
# a picture in memory passes, and so does every means inside platform/. A root given relative to
# the current folder is checked as well; a root that holds no source (missing, empty) fails the
# check, which found nothing to check.
set -eu
check="$1"
fails=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "$1"
  fails=$((fails + 1))
}

mkdir -p "$tmp/engine/base" "$tmp/script" "$tmp/network" "$tmp/economy" "$tmp/apps/common" "$tmp/tools" \
  "$tmp/platform"
# One offender a file: the file's name says what it uses.
n=0
plant() {
  n=$((n + 1))
  printf '%s\n' "void f$n() {" "  $2" "}" >"$tmp/$1"
}
plant engine/base/ofstream.cpp 'std::ofstream out(path, std::ios::binary);'
plant engine/base/ifstream.h 'std::ifstream in(path);'
plant script/fstream.cpp 'std::fstream both;'
plant script/filebuf.cpp 'std::filebuf buffer;'
plant network/fopen.cpp 'FILE* f = std::fopen(name.c_str(), "wb");'
plant network/freopen.cpp 'freopen(name, "w", stdout);'
plant network/fdopen.cpp 'FILE* f = fdopen(fd, "rb");'
plant network/tmpfile.cpp 'FILE* f = std::tmpfile();'
plant network/mkstemp.cpp 'int fd = mkstemp(name);'
plant economy/open.cpp 'int fd = ::open(path, O_WRONLY | O_CREAT, 0666);'
plant economy/bareopen.cpp 'int fd = open (path,'
plant economy/openat.cpp 'int fd = openat(dir, name, O_RDONLY);'
plant economy/creat.cpp 'int fd = creat(path, 0666);'
plant economy/truncate.cpp 'truncate(path, 0);'
plant economy/memberopen.cpp 'file.open(QIODevice::WriteOnly);'
plant apps/common/rename.cpp 'std::rename(from.c_str(), to.c_str());'
plant apps/common/fsrename.cpp 'std::filesystem::rename(from, to);'
plant apps/common/renameat.cpp 'renameat(a, from, b, to);'
plant apps/common/copy_file.cpp 'fs::copy_file(from, to, fs::copy_options::skip_existing);'
plant apps/common/fscopy.cpp 'std::filesystem::copy(from, to);'
plant apps/common/copy_symlink.cpp 'fs::copy_symlink(from, to);'
plant apps/common/resize_file.cpp 'std::filesystem::resize_file(path, 0);'
plant apps/common/qfile.cpp 'QFile file(name);'
plant apps/common/qfilecopy.cpp 'QFile::copy(from, to);'
plant apps/common/qsavefile.cpp 'QSaveFile file(name);'
plant apps/common/qtemporaryfile.cpp 'QTemporaryFile file;'
plant apps/common/qsettings.cpp 'QSettings ini(name, QSettings::IniFormat);'
plant apps/common/qimagewriter.cpp 'QImageWriter out(name);'
plant apps/common/fopenpointer.cpp 'FILE* (*opener)(const char*, const char*) = std::fopen;'
plant apps/common/openpointer.cpp 'auto opener = &::open;'
plant apps/common/removepointer.cpp 'call(&std::remove);'
plant apps/common/remove.cpp 'std::remove(path.c_str());'
plant apps/common/unlink.cpp 'unlink(path);'
plant apps/common/unlinkat.cpp 'unlinkat(dir, name, 0);'
plant apps/common/rmdir.cpp 'rmdir(path);'
plant apps/common/fsremove.cpp 'std::filesystem::remove(path, ec);'
plant apps/common/fsremove_all.cpp 'fs::remove_all(path);'
plant apps/common/link.cpp 'link(from, to);'
plant apps/common/linkat.cpp 'linkat(a, from, b, to, 0);'
plant apps/common/symlink.cpp 'symlink(from, to);'
plant apps/common/create_symlink.cpp 'std::filesystem::create_symlink(from, to);'
plant apps/common/create_directory_symlink.cpp 'fs::create_directory_symlink(from, to);'
plant apps/common/create_hard_link.cpp 'fs::create_hard_link(from, to, ec);'
plant apps/common/qdirremove.cpp 'QDir(folder).remove(name);'
plant apps/common/qdirstatic.cpp 'QDir::rename(from, to);'
plant apps/common/qdirtree.cpp 'dir.removeRecursively();'
plant apps/common/qfileremove.cpp 'QFile::remove(name);'
plant apps/common/popen.cpp 'FILE* p = popen(command, "r");'
plant apps/common/system.cpp 'std::system(command.c_str());'
plant apps/common/execvp.cpp 'execvp(argv[0], argv);'
plant apps/common/execl.cpp 'execl("/bin/sh", "sh", "-c", command, nullptr);'
plant apps/common/posix_spawn.cpp 'posix_spawn(&pid, path, nullptr, nullptr, argv, environ);'
plant apps/common/qprocess.cpp 'QProcess::startDetached(program);'
plant apps/common/qimage.cpp 'QImage picture(path);'
plant apps/common/qimageformat.cpp 'QImage picture(path, "BMP");'
plant apps/common/qimageload.cpp 'QImage picture; picture.load(path);'
plant apps/common/qimagesave.cpp 'QImage picture(4, 4, QImage::Format_RGB32); picture.save(path);'
plant apps/common/qpixmap.cpp 'QPixmap pixmap(QString::fromStdString(path));'
plant apps/common/qpixmapload.cpp 'QPixmap pixmap; pixmap.load(name);'
plant apps/common/qicon.cpp 'QIcon icon("x.png");'
plant apps/common/qmovie.cpp 'QMovie* movie = new QMovie(name);'
plant apps/common/qbitmap.cpp 'QBitmap mask{name};'
plant tools/sample.cpp 'std::ofstream out(path);'
offenders=$n

# What passes: the platform's own means, and sources that only name means where nothing opens.
printf '%s\n' '#include <fstream>' 'int f() { return ::open("x", 0) + (std::fopen("y", "r") != nullptr); }' \
  >"$tmp/platform/platform.cpp"
cat >"$tmp/apps/common/clean.cpp" <<'EOF'
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
// Opened as fopen(path, "ab") opens it, or std::ofstream would; open( and rename( in a comment.
/* A block comment naming QFile file(name) and ::open(path). */
const char* kText = "Select mesh-file to open(), rename(x) or fopen(y)";
const char kQuote = '"';
const char* kAfterQuote = "fopen(z)";
std::string Name(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString Shown(const std::string& s) { return QFile::decodeName(s.c_str()); }
int Opened(const std::string& p) { return platform::OpenRegularFd(p) + reopen_count(p) + MeshOpen(p); }
void Sorted(std::vector<int>& v) { std::copy(v.begin(), v.end(), v.begin()); dialog.exec(); }
void Erased(std::string& t) { t.erase(std::remove(t.begin(), t.end(), ' '), t.end()); }
int Linked(Links& links, int i) { const auto& link = links[i]; TLink& other = link.Next; return other.Count; }
QImage Placeholder() { QImage picture(160, 120, QImage::Format_RGB32); picture.fill(Qt::gray); return picture; }
QPixmap Shot(const QImage& image) { return QPixmap::fromImage(image); }
// system(x), unlink(y), QImage(path) in a comment; remove( and popen( in a text:
const char* kMore = "remove(x) popen(y) QIcon(z)";
EOF

out="$tmp/out.txt"
if cmake -DROOT="$tmp" -P "$check" >"$out" 2>&1; then
  fail "the check passes a tree with $offenders offenders"
fi
found=$(grep ': opens a file by ' "$out" | cut -d: -f1 | sort -u | wc -l)
[ "$found" -eq "$offenders" ] || fail "the check names $found files, not $offenders"
for f in $(cd "$tmp" && find engine script network economy apps tools -name '*.cpp' -o -name '*.h' | sort); do
  case "$f" in
    apps/common/clean.cpp)
      ! grep -q "^$f:" "$out" || fail "the check finds a use in $f: $(grep "^$f:" "$out")" ;;
    *) grep -q "^$f: opens a file by " "$out" || fail "the check misses $f" ;;
  esac
done
grep -q '^platform/' "$out" && fail "the check looks into platform/"
(cd "$(dirname "$tmp")" && cmake -DROOT="$(basename "$tmp")" -P "$check" >"$tmp/relative.txt" 2>&1) &&
  fail "the check passes the tree given relative to the current folder"
found=$(grep -c ': opens a file by ' "$tmp/relative.txt" || true)
[ "$found" -eq "$(grep -c ': opens a file by ' "$out")" ] || fail "the tree given relative gives $found uses"

# Without the offenders the tree passes.
for f in $(cd "$tmp" && find engine script network economy apps tools -name '*.cpp' -o -name '*.h'); do
  [ "$f" = apps/common/clean.cpp ] || rm "$tmp/$f"
done
cmake -DROOT="$tmp" -P "$check" >"$out" 2>&1 || fail "the check fails a tree without offenders: $(cat "$out")"

# Nothing to check: no tree there, or a tree without sources; the word says so whatever the length
# of the root's path (the message is wrapped after its first words).
mkdir "$tmp/empty"
roots="$tmp/missing $tmp/empty $tmp/platform"
for length in $(seq 2 3 60); do roots="$roots $tmp/$(printf "%0${length}d" 0)/missing"; done
for root in $roots; do
  if cmake -DROOT="$root" -P "$check" >"$out" 2>&1; then
    fail "the check passes $root, where it checked nothing"
  fi
  # CMake wraps its message where the root's name makes it long: the words are looked for across lines.
  tr -s ' \n' '  ' <"$out" | grep -q "nothing was checked" || fail "the check does not say it found nothing in $root: $(cat "$out")"
done

if [ "$fails" -ne 0 ]; then
  cat "$out"
  exit 1
fi
