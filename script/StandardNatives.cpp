#include "script/StandardNatives.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "platform/CrtRandom.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptArray.h"
#include "script/ScriptRunState.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"
#include "script/TextPart.h"

namespace {

// Float to int toward zero without undefined behaviour: NaN gives 0 and
// values beyond the int range saturate.
int64_t Truncate(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int64_t>(x);
}

ScriptStdLib* Lib(void* holder) { return static_cast<ScriptStdLib*>(holder); }

// --- engine queries ---

int NativeCompileScript(void* holder, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  Lib(holder)->RequestCompile();
  result->SetInt(0);
  return 0;
}

// "isdebug", "isAIdebug", "isLoopTest" and "randomizetimer": the delivered
// build answers 0 and does nothing else.
int NativeZero(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(0);
  return 0;
}

int NativeGetBuildDate(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetString("May 26 2003");
  return 0;
}

int NativeCheckObjectType(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(1);
  return 0;
}

// A dynamic object is a record the machine allocated whose values include a
// type name; the first one among its first 128 values names its type.
int NativeGetObjectType(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  const ScriptValue* object = static_cast<const ScriptValue*>(vm.Arg(0)->VmObject());
  if (object == nullptr) return 0;  // no object: the result stays empty
  if (!vm.RunState().arrays.IsLive(object)) {
    Log("GetObjectType: the argument is not a live object record\n");
    return 0;
  }
  int32_t count = ScriptArrayTable::Count(object);
  if (count > ScriptStdLib::kObjectTypeSearch) count = ScriptStdLib::kObjectTypeSearch;
  for (int32_t i = 0; i < count; ++i) {
    if (object[i].Type() == SVT_TYPENAME) {
      result->SetString(object[i].Text());
      return 0;
    }
  }
  result->SetString("not a dynamic type");
  return 0;
}

// --- texts ---

int NativePrint(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Log("%s", NativeText(vm, 0));
  return 0;
}

int NativePrintln(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue*) {
  Log("%s\n", NativeText(vm, 0));
  return 0;
}

int NativeStrlen(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  size_t n = std::strlen(NativeText(vm, 0));
  result->SetInt(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
  return 0;
}

int NativeStrcmp(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  int c = std::strcmp(NativeText(vm, 0), NativeText(vm, 1));  // compares unsigned bytes
  result->SetInt(c < 0 ? -1 : (c > 0 ? 1 : 0));
  return 0;
}

// Whether word is one of the tokens of text, tokens being the maximal runs
// of characters that are not delimiters (what strtok yields): a non-empty
// word without delimiters that stands somewhere in text with a delimiter or
// an end of the text on each side. Works on the argument as it is; nothing
// is cut up.
bool HasToken(const char* text, const char* word, const char* delimiters) {
  if (*word == '\0' || word[std::strcspn(word, delimiters)] != '\0') return false;
  const size_t length = std::strlen(word);
  for (const char* p = std::strstr(text, word); p != nullptr; p = std::strstr(p + 1, word)) {
    // p[-1] and a non-zero p[length] are characters of text, never its end.
    const bool starts = p == text || std::strchr(delimiters, p[-1]) != nullptr;
    const bool ends = p[length] == '\0' || std::strchr(delimiters, p[length]) != nullptr;
    if (starts && ends) return true;
  }
  return false;
}

int NativeStrfind(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(HasToken(NativeText(vm, 0), NativeText(vm, 1), NativeText(vm, 2)) ? 1 : 0);
  return 0;
}

// Upper and lower case as the "C" locale has them: ASCII letters only.
int NativeStrupr(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  std::string s = NativeText(vm, 0);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  result->SetString(s.c_str());
  return 0;
}

int NativeStrlwr(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  std::string s = NativeText(vm, 0);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  result->SetString(s.c_str());
  return 0;
}

int NativeStrcat(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  const char* a = NativeText(vm, 0);
  const char* b = NativeText(vm, 1);
  size_t lengthA = std::strlen(a), lengthB = std::strlen(b);
  if (lengthA + lengthB > static_cast<size_t>(ScriptStdLib::kMaxTextLength)) {
    Log("strcat: the joined text of %zu bytes is longer than %d, result left empty\n",
        lengthA + lengthB, ScriptStdLib::kMaxTextLength);
    result->SetString("");
    return 0;
  }
  std::string joined;
  joined.reserve(lengthA + lengthB);
  joined.append(a, lengthA).append(b, lengthB);
  result->SetString(joined.c_str());
  return 0;
}

// "ctoi" and "itoc": the same int back.
int NativeSameInt(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(NativeInt(vm, 0));
  return 0;
}

// The decimal digits as "%d" writes them, without the format machinery.
int NativeItoa(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  char text[16];
  *std::to_chars(text, text + sizeof text - 1, NativeInt(vm, 0)).ptr = '\0';
  result->SetString(text);
  return 0;
}

int NativeItohex8(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(NativeInt(vm, 0)) & 0xFFu);
  result->SetString(text);
  return 0;
}

// atoi as the original runtime has it: leading blanks, a sign, digits; 0
// when there are none; values beyond the int range saturate.
int NativeAtoi(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  errno = 0;
  long long v = std::strtoll(NativeText(vm, 0), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  result->SetInt(static_cast<int32_t>(v));
  return 0;
}

int NativeAtof(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetFloat(static_cast<float>(std::strtod(NativeText(vm, 0), nullptr)));
  return 0;
}

// "%5.5f": five decimals, correctly rounded as printf rounds them. A finite
// number never needs the width's padding (its shortest text has seven
// characters); NaNs and infinities get it from printf itself.
int NativeFtoa(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  char text[64];  // the largest float takes 39 digits before the point
  const double x = static_cast<double>(NativeFloat(vm, 0));
  std::to_chars_result written{text, std::errc::value_too_large};
  if (std::isfinite(x))
    written = std::to_chars(text, text + sizeof text - 1, x, std::chars_format::fixed, 5);
  if (written.ec == std::errc())
    *written.ptr = '\0';
  else
    std::snprintf(text, sizeof text, "%5.5f", x);
  result->SetString(text);
  return 0;
}

int NativeFormattedftoa(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  float x = NativeFloat(vm, 0);
  int32_t width = NativeInt(vm, 1);
  int32_t precision = NativeInt(vm, 2);
  const int32_t limit = ScriptStdLib::kMaxFormattedLength;
  // A negative width left-justifies, as "%-8.2f" does; a negative precision
  // would make no valid format, and anything wider than the limit cannot fit.
  if (precision < 0 || precision > limit || width > limit || width < -limit) {
    Log("Formattedftoa: width %d and precision %d refused, result left empty\n", width, precision);
    result->SetString("");
    return 0;
  }
  char format[32];
  std::snprintf(format, sizeof format, "%%%d.%df", width, precision);
  char text[128];
  int n = std::snprintf(text, sizeof text, format, static_cast<double>(x));
  if (n < 0 || n > limit) {
    Log("Formattedftoa: the text of %d characters is longer than %d, result left empty\n", n, limit);
    result->SetString("");
    return 0;
  }
  result->SetString(text);
  return 0;
}

int NativeGetHMS(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  char text[32];
  FormatHms(NativeFloat(vm, 0), text, sizeof text);
  result->SetString(text);
  return 0;
}

int NativeGetMonetary(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  char text[64];
  float amount = NativeFloat(vm, 0);
  if (!FormatMonetary(amount, text, sizeof text))
    Log("GetMonetary: %g is no amount of at most %d characters, result left empty\n",
        static_cast<double>(amount), ScriptStdLib::kMaxMonetaryLength);
  result->SetString(text);
  return 0;
}

int NativeRemoveWhiteSpace(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  std::string kept;
  for (const char* p = NativeText(vm, 0);
       *p != '\0' && kept.size() < static_cast<size_t>(ScriptStdLib::kMaxFilteredLength); ++p)
    if (static_cast<unsigned char>(*p) > 32) kept.push_back(*p);
  result->SetString(kept.c_str());
  return 0;
}

int NativeGetNumeric(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  std::string kept;
  for (const char* p = NativeText(vm, 0);
       *p != '\0' && kept.size() < static_cast<size_t>(ScriptStdLib::kMaxFilteredLength); ++p)
    if (*p >= '0' && *p <= '9') kept.push_back(*p);
  result->SetString(kept.c_str());
  return 0;
}

// --- random numbers: the one process-wide generator ---

int NativeRand(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  int32_t n = NativeInt(vm, 0);
  if (n == 0) {
    // No draw: the sequence the simulation shares stays where it was.
    Log("rand: called with 0, result 0\n");
    result->SetInt(0);
    return 0;
  }
  result->SetInt(platform::CrtRand() % n);  // r is 0 to 32767, so no overflow
  return 0;
}

int NativeRandomize(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  platform::CrtSrand(static_cast<uint32_t>(NativeInt(vm, 0)));
  result->SetInt(0);
  return 0;
}

// --- bits and ints ---

// The bit a bit number names: the number taken modulo 32, so bit 32 is bit 0
// and bit -1 is bit 31.
uint32_t BitOf(int32_t b) { return 1u << (static_cast<uint32_t>(b) & 31u); }

// The bit's value in place, not 0 or 1.
int NativeGetBit(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  const uint32_t v = static_cast<uint32_t>(NativeInt(vm, 0));
  result->SetInt(static_cast<int32_t>(v & BitOf(NativeInt(vm, 1))));
  return 0;
}

// The value with the bit set when the third argument is not 0, cleared when
// it is.
int NativeSetBit(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  uint32_t v = static_cast<uint32_t>(NativeInt(vm, 0));
  const uint32_t bit = BitOf(NativeInt(vm, 1));
  v = NativeInt(vm, 2) != 0 ? (v | bit) : (v & ~bit);
  result->SetInt(static_cast<int32_t>(v));
  return 0;
}

// The most negative int stays itself, as the machine's negation gives it.
int NativeAbs(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  int32_t v = NativeInt(vm, 0);
  result->SetInt(v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v);
  return 0;
}

// --- floats ---

template <double (*F)(double)>
int NativeMath(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetFloat(static_cast<float>(F(static_cast<double>(NativeFloat(vm, 0)))));
  return 0;
}

double Fabs(double x) { return std::fabs(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Cos(double x) { return std::cos(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }

int NativeFmod(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetFloat(static_cast<float>(
      std::fmod(static_cast<double>(NativeFloat(vm, 0)), static_cast<double>(NativeFloat(vm, 1)))));
  return 0;
}

int NativeGetRatio(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  float x = NativeFloat(vm, 0), lo = NativeFloat(vm, 1), hi = NativeFloat(vm, 2);
  float r;
  if (x <= lo)
    r = 0.0f;
  else if (x >= hi)
    r = 1.0f;
  else
    r = (x - lo) / (hi - lo);
  result->SetFloat(r);
  return 0;
}

int NativeGetBetween(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  float t = NativeFloat(vm, 0), a = NativeFloat(vm, 1), b = NativeFloat(vm, 2);
  result->SetFloat((1.0f - t) * a + t * b);
  return 0;
}

// --- colours ---

int NativeMakeARGB(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  uint32_t a = static_cast<uint32_t>(NativeInt(vm, 0)), r = static_cast<uint32_t>(NativeInt(vm, 1));
  uint32_t g = static_cast<uint32_t>(NativeInt(vm, 2)), b = static_cast<uint32_t>(NativeInt(vm, 3));
  result->SetInt(static_cast<int32_t>((a << 24) | (r << 16) | (g << 8) | b));
  return 0;
}

template <unsigned Shift>
int NativeChannel(void*, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
  result->SetInt(static_cast<int32_t>((static_cast<uint32_t>(NativeInt(vm, 0)) >> Shift) & 0xFFu));
  return 0;
}

struct NativeEntry {
  const char* name;
  NativeCallback callback;
  // kBorrows: reads its text arguments through NativeText and nothing more.
  NativeTexts texts = NativeTexts::kCopies;
};
constexpr NativeTexts kBorrows = NativeTexts::kBorrows;

const NativeEntry kNatives[] = {
    {"CompileScript", NativeCompileScript},
    {"isdebug", NativeZero},
    {"isAIdebug", NativeZero},
    {"isLoopTest", NativeZero},
    {"GetBuildDate", NativeGetBuildDate},
    {"CheckObjectType", NativeCheckObjectType},
    {"GetObjectType", NativeGetObjectType},
    {"print", NativePrint, kBorrows},
    {"println", NativePrintln, kBorrows},
    {"strlen", NativeStrlen, kBorrows},
    {"strcmp", NativeStrcmp, kBorrows},
    {"strfind", NativeStrfind, kBorrows},
    {"strupr", NativeStrupr, kBorrows},
    {"strlwr", NativeStrlwr, kBorrows},
    {"strncpy", NativeTextPart, kBorrows},
    {"strcat", NativeStrcat, kBorrows},
    {"ctoi", NativeSameInt},
    {"itoc", NativeSameInt},
    {"itoa", NativeItoa},
    {"itohex8", NativeItohex8},
    {"atoi", NativeAtoi, kBorrows},
    {"ftoa", NativeFtoa},
    {"Formattedftoa", NativeFormattedftoa},
    {"GetHMS", NativeGetHMS},
    {"GetMonetary", NativeGetMonetary},
    {"RemoveWhiteSpace", NativeRemoveWhiteSpace, kBorrows},
    {"GetNumeric", NativeGetNumeric, kBorrows},
    {"atof", NativeAtof, kBorrows},
    {"rand", NativeRand},
    {"randomize", NativeRandomize},
    {"randomizetimer", NativeZero},
    {"GetBit", NativeGetBit},
    {"SetBit", NativeSetBit},
    {"abs", NativeAbs},
    {"fabs", NativeMath<Fabs>},
    {"fmod", NativeFmod},
    {"cos", NativeMath<Cos>},
    {"sin", NativeMath<Sin>},
    {"tan", NativeMath<Tan>},
    {"acos", NativeMath<Acos>},
    {"asin", NativeMath<Asin>},
    {"atan", NativeMath<Atan>},
    {"sqrt", NativeMath<Sqrt>},
    {"getratio", NativeGetRatio},
    {"getbetween", NativeGetBetween},
    {"MakeARGB", NativeMakeARGB},
    {"GetAlpha", NativeChannel<24>},
    {"GetRed", NativeChannel<16>},
    {"GetGreen", NativeChannel<8>},
    {"GetBlue", NativeChannel<0>},
};
static_assert(sizeof(kNatives) / sizeof(kNatives[0]) == 50, "the standard library has 50 natives");

}  // namespace

namespace {
void AskParserToCompile(void* parser) { static_cast<Parser*>(parser)->RequestCompile(); }
}  // namespace

ScriptStdLib::ScriptStdLib(Parser* parser)
    : request_(parser ? &AskParserToCompile : nullptr), context_(parser) {}

bool ScriptStdLib::RequestCompile() {
  if (request_ == nullptr) {
    Log("CompileScript: no script engine takes compile requests here\n");
    return false;
  }
  request_(context_);
  return true;
}

void ScriptStdLib::Register(ScriptVM& vm) {
  for (const NativeEntry& e : kNatives) vm.Image().RegisterNative(this, e.name, e.callback, e.texts);
}

void RegisterStandardNatives(ScriptVM& vm, ScriptStdLib& lib) { lib.Register(vm); }

void RegisterStandardNatives(ScriptVM& vm) {
  static ScriptStdLib shared;
  shared.Register(vm);
}

// h = x / 3600, m = (x mod 3600) / 60 and s = x mod 60 rounded, with the
// original's single-precision constants; a rounded-up 60 carries into the
// minutes and the hours. "%ih%02i'%02i", "%i'%02i" or "%i". A negative
// duration is its length behind a minus sign: taken apart as it stands, each
// part would truncate toward zero with a sign of its own and the text would
// show only the seconds.
bool FormatHms(float x, char* out, size_t size) {
  if (out == nullptr || size == 0) return false;
  const bool negative = x < 0.0f;
  if (negative) x = -x;
  int64_t h = Truncate(static_cast<double>(x * 0.00027777778f));
  float r = static_cast<float>(std::fmod(static_cast<double>(x), 3600.0));
  int64_t m = Truncate(static_cast<double>(r * 0.016666668f));
  int64_t s = Truncate(std::fmod(static_cast<double>(r), 60.0) + 0.5);
  if (s == 60) {
    s = 0;
    if (++m == 60) {
      m = 0;
      ++h;
    }
  }
  // A duration past 999 hours does not fit the text: it reads as the
  // longest one there is rather than as 999 hours and the value's own
  // minutes and seconds.
  if (h > 999) {
    h = 999;
    m = 59;
    s = 59;
  }
  // A length that rounds to nothing has no sign.
  const char* sign = negative && (h > 0 || m > 0 || s > 0) ? "-" : "";
  int n;
  if (h > 0)
    n = std::snprintf(out, size, "%s%lldh%02lld'%02lld", sign, static_cast<long long>(h),
                      static_cast<long long>(m), static_cast<long long>(s));
  else if (m > 0)
    n = std::snprintf(out, size, "%s%lld'%02lld", sign, static_cast<long long>(m), static_cast<long long>(s));
  else
    n = std::snprintf(out, size, "%s%lld", sign, static_cast<long long>(s));
  if (n < 0 || static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

// "%3.2f", then the digits before the point in groups of three from the
// right, a blank before each group (so a multiple of three digits starts
// with a blank); the decimals are dropped and a sign counts as a digit.
bool FormatMonetary(float x, char* out, size_t size) {
  if (out == nullptr || size == 0) return false;
  out[0] = '\0';
  // An infinity or NaN is no amount: its letters would be cut into groups.
  if (!std::isfinite(x)) return false;
  char formatted[64];
  int n = std::snprintf(formatted, sizeof formatted, "%3.2f", static_cast<double>(x));
  if (n < 0 || n > ScriptStdLib::kMaxMonetaryLength) return false;
  // An amount whose whole part is zero has no sign: -0.4 (or a negative
  // zero) is 0, not -0.
  const char* digits = formatted;
  if (std::strncmp(digits, "-0.", 3) == 0) ++digits;
  size_t k = std::strcspn(digits, ".");
  size_t g = k % 3;
  std::string grouped;
  for (size_t i = 0; i < k; ++i) {
    if (g == 0) {
      grouped.push_back(' ');
      g = 3;
    }
    grouped.push_back(digits[i]);
    --g;
  }
  if (grouped.size() >= size) return false;
  std::memcpy(out, grouped.c_str(), grouped.size() + 1);
  return true;
}
