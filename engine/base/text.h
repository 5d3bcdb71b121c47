// The base library's text routines: splitting a line into words, comma fields or items while
// text between single quotes stays one piece, upper-casing, replacing, and conversions between
// numbers and text. None of them reports an error.
//
// Routines that work on a short string take at most its first 255 characters; their results
// are at most 255 characters long. The counting routines read the whole text. Texts are
// Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decimals with which a script value shows a float as text.
extern int32_t FloatDecimals;  // 3
// Decimals of FloatToStrPoint.
extern int32_t PointDecimals;  // 2
// Open mode for existing files: 0, read-only. Every file layer opens files it only reads that way.
extern int32_t FileMode;

// ---- Splitting. N counts from 1; a quote (') switches the quote state, and a separator inside
// quotes does not count. The quotes stay part of the piece. An N outside 1..number of pieces
// gives the whole text; two separators in a row enclose an empty piece.
bool IsSignedDigits(std::string_view S);  // only '0'..'9', '+', '-'; true for ""
int32_t CountWords(std::string_view S);   // 0 for "", else 1 + blanks outside quotes
std::string GetWord(std::string_view S, int32_t N);
int32_t CountFields(std::string_view S);  // 0 for "", else 1 + commas outside quotes
std::string GetField(std::string_view S, int32_t N);
int32_t CountItems(std::string_view S, char Sep);
std::string GetItem(std::string_view S, int32_t N, char Sep);
// GetWord and GetField as views into S, for readers that only look at the piece.
std::string_view WordView(std::string_view S, int32_t N);
std::string_view FieldView(std::string_view S, int32_t N);
// One pass for a reader of the first words: Words[k] becomes WordView(S, k + 1) for k below N;
// gives CountWords(S).
int32_t SplitWords(std::string_view S, std::string_view* Words, int32_t N);

// ---- Case and replacement
// 'a'..'z' become 'A'..'Z'; every other byte stays.
std::string UpperShort(std::string_view S);
// The same over the whole text, never cut: for a name on the disk, which a cut would lead to
// another file.
std::string UpperWhole(std::string_view S);
// Replaces every occurrence of Find (compared without regard to case) by Repl; S never grows
// beyond MaxLen characters (at most 255). After each replacement the search starts again from the
// first character, so an occurrence that the replacement forms with its neighbours is replaced
// too; a Repl that contains Find (which would be found again forever) is instead replaced once
// per occurrence, searching on after each inserted text. An empty Find changes nothing.
void ReplaceAll(std::string& S, int32_t MaxLen, std::string_view Find, std::string_view Repl);

// ---- Line ends of the game's text files
// The game's own files come from Windows and end their lines with CR LF; the files an author writes
// on this system end them with LF alone. Every reader of the game's text files (frame lists, .ANI
// files, ini, language, news and tutorial texts, script source) ends a line at the first CR or LF:
// the plain rule, a line ends at CR, would take an LF-only file for one line of all its lines. What
// a reader skips after a CR stays its own rule, as before.
inline bool IsLineBreak(char C) { return C == '\r' || C == '\n'; }
// The first CR or LF among the N bytes at P; nullptr when there is none.
const char* FindLineBreak(const char* P, size_t N);

// ---- Number to text
std::string IntToStrShort(int32_t N);       // "-12"
std::string IntToStrUnderscore(int32_t N);  // "_12": the minus sign written as '_'
// Fixed point with exactly Digits decimals and '.', a leading '-' for negative values, never an
// exponent, ties to even on the float's exact value. Zero shows without a sign; NaN shows as
// "NAN", infinities as "INF" and "-INF".
std::string FloatToStrDigits(int32_t Digits, float X);
// The same text without making a string: it lies in Buf, or is a constant for NaN and the
// infinities. The longest text to_chars can write for a float with the most decimals kept.
constexpr size_t kFloatTextMax = 64 + 255;
std::string_view FloatToCharsDigits(int32_t Digits, float X, char (&Buf)[kFloatTextMax]);
std::string FloatToStrPoint(float X);  // FloatToStrDigits(PointDecimals, X)
// FloatToStrDigits with at least MinDigits decimals, more when fewer would not read back as the
// same float (ControlTextToFloat): 12.5 with 2 gives "12.50", 0.125 gives "0.125". NaN and the
// infinities as FloatToStrDigits shows them.
std::string FloatToStrExact(int32_t MinDigits, float X);

// ---- Text to number, never an error. Leading blanks are skipped.
// A whole valid text gives its value. At the first character that does not fit (or where the
// value would leave the 32-bit range) the parse stops and the result is the digits read so far,
// without the sign: "-3.7" gives 3. Hexadecimal after '$', 'x', 'X', "0x", "0X" (no sign
// before it); up to eight hexadecimal digits, read as a 32-bit pattern. "" gives 0.
int32_t StrToIntVal(std::string_view S);
// sign, digits, '.', digits, exponent (E or e, sign, digits). A whole valid text gives its value
// rounded to a float; at the first character that does not fit, the digits read so far taken as
// one whole number, without point, exponent or sign: "2.5x" gives 25. "" gives 0.
float StrToFloatVal(std::string_view S);
// The same readings adding their work to Work, for a caller that charges it (the script
// interpreter counts its steps by it): in characters' worth, each about the time a reading takes
// to pass a character. A reading passes the text's characters (at most 255). A float whose value
// the reading cannot find at once (more than 19 significant digits, or a power of ten below
// 10^-27, within the floats' range) takes the long exact conversion besides: kLongConversionWork
// more, and kLongDigitWork per significant digit. Every other value comes in a bounded time.
constexpr uint32_t kLongConversionWork = 256;
constexpr uint32_t kLongDigitWork = 2;
int32_t StrToIntVal(std::string_view S, uint32_t& Work);
float StrToFloatVal(std::string_view S, uint32_t& Work);

// ---- Numbers typed into the windows' controls: the longest valid number at the start of the
// text, with its sign, point and exponent; the rest is ignored. Never an error; no number gives 0.
// "-3.7" gives -3, "2.5x" gives 2.5, "0.5 " gives 0.5, "abc" gives 0. Integers beyond the 32-bit
// range saturate; floats round to the nearest float, and a value beyond the float range gives the
// largest finite float of its sign ("1e39" gives 3.4028235e38): rounding would give an infinity,
// which the files store but the controls show as "INF", read back as 0 at the next save.
// Both editors read every typed number with these, for what they draw and what they save alike:
// StrToIntVal and StrToFloatVal would turn "0.5 " into 5 and "-3.7" into 3, a plainly wrong value
// stored without a word. Data files and script values keep StrToIntVal and StrToFloatVal.
int32_t ControlTextToInt(std::string_view S);
float ControlTextToFloat(std::string_view S);

// Whether a typed text is wholly one number as ControlTextToFloat reads it: blanks around it
// aside, nothing but the number, within the 255 characters the reading takes. A text of blanks
// only counts (it reads as 0). "2.5", " -.5 ", "1.5e3" and "7." do; "2,25", "2.5x", "1e" and
// "abc" do not, though the reading takes their start.
bool ControlTextIsFloat(std::string_view S);
// Whether a typed text is wholly one number (ControlTextIsFloat) whose value lies in the float
// range: it rounds to a finite float, where ControlTextToFloat would make "1e39" the largest one.
bool ControlTextFloatFits(std::string_view S);

// ---- Integer routines
int32_t ClampNegative(int32_t X);  // limited to -10000..0
int32_t IntMax(int32_t A, int32_t B);
// Whether a typed text is wholly one whole number as ControlTextToInt reads it (blanks around it
// aside, decimal or hexadecimal, blanks only for 0; as ControlTextIsFloat) and that number lies
// in Min..Max. False for "125.000" or "2OO", whose start the reading would take, and where the
// reading saturates (the text's number lies beyond the 32-bit range).
bool ControlTextIntFits(std::string_view S, int64_t Min, int64_t Max);

// ---- Windows-1252 and the disk's names
// The character (UTF-16) of a Windows-1252 byte; the five bytes the code page leaves free stand
// for the control characters of the same number, so every byte has one.
char16_t WinCharOf(uint8_t b);
// A file name as a record keeps it (Windows-1252) spelt as the disk spells names (UTF-8): the
// name to join to a folder on disk. Joined as it is, "zug-\xE4.mas" would name another file than
// the "zug-ä.mas" the author saved.
std::string DiskNameOfWinText(std::string_view bytes);
