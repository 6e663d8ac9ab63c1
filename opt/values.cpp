// Values: the per-type table, conversion from text, rendering as text, type labels, the
// number check.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt_core.h"

namespace {

// The shared buffers behind opt_getstrval and optstrtyp.
std::string strval_buf;
// Separate from strval_buf, so a label and a value can be held at the same time.
std::string sttyp_buf;

template <class T>
T load(const void *var) {
  T v;
  std::memcpy(&v, var, sizeof v);
  return v;
}

template <class T>
void store(void *var, T v) {
  std::memcpy(var, &v, sizeof v);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// ---- Conversion from text. ----

// The decimal value of the text, as the standard conversion reads it.
double decimal(const char *text) {
  return std::atof(text);
}

// The decimal value of the text truncated toward zero into lo..hi: a value beyond the range
// stores the nearest end of it, and is warned about like a text that is not an integer.
int32_t to_int32(const char *text, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX) {
  const double d = decimal(text);
  int32_t v;
  bool clamped = false;
  // NaN, which atof yields for "nan", fails both range tests and must not reach the integer cast.
  if (std::isnan(d)) {
    v = 0;
  } else if (d >= static_cast<double>(hi) + 1.0) {
    // A double holds all 32-bit integers exactly, so hi + 1.0 is exact: 2147483647.5 still
    // truncates to hi without clamping, while 2147483648 is clamped to 2147483647.
    v = hi;
    clamped = true;
  } else if (d <= static_cast<double>(lo) - 1.0) {
    v = lo;
    clamped = true;
  } else {
    v = static_cast<int32_t>(d);
  }
  const int check = opt_isvalidnumber(text);
  // Bit 2 means a decimal point or a negative exponent, so "3.0" is warned about although it
  // converts to 3; "1e3" passes as 1000.
  if (check == 0 || (check & 2) || clamped)
    opt_warningf("String [%s] is not a valid integer, will use [%ld]", text, static_cast<long>(v));
  return v;
}

uint32_t to_uint32(const char *text, uint32_t hi = UINT32_MAX) {
  const double d = decimal(text);
  uint32_t v;
  bool clamped = false;
  // Negative values become 0 without setting clamped; the minus sign shows up as bit 4 in check &
  // 6 below, so "-5" is still reported.
  if (std::isnan(d) || d <= 0) {
    v = 0;
  } else if (d >= static_cast<double>(hi) + 1.0) {
    v = hi;
    clamped = true;
  } else {
    v = static_cast<uint32_t>(d);
  }
  const int check = opt_isvalidnumber(text);
  if (check == 0 || (check & 6) || clamped)
    opt_warningf("String [%s] is not a valid positive integer, will use [%lu]", text,
                 static_cast<unsigned long>(v));
  return v;
}

double to_double(const char *text) {
  const double d = decimal(text);
  if (opt_isvalidnumber(text) == 0)
    opt_warningf("String [%s] is not a valid number, will use [%g]", text, d);
  return d;
}

void parse_int(void *var, const char *text) {
  store<int32_t>(var, to_int32(text));
}
// The limits are applied before the narrowing cast, so "40000" stores 32767 instead of wrapping to
// a negative number.
void parse_short(void *var, const char *text) {
  store<int16_t>(var, static_cast<int16_t>(to_int32(text, INT16_MIN, INT16_MAX)));
}
void parse_uint(void *var, const char *text) {
  store<uint32_t>(var, to_uint32(text));
}
void parse_ushort(void *var, const char *text) {
  store<uint16_t>(var, static_cast<uint16_t>(to_uint32(text, UINT16_MAX)));
}
void parse_float(void *var, const char *text) {
  store<float>(var, static_cast<float>(to_double(text)));
}
void parse_double(void *var, const char *text) {
  store<double>(var, to_double(text));
}
void parse_char(void *var, const char *text) {
  store<char>(var, text[0]);
}
void parse_string(void *var, const char *text) {
  store<char *>(var, opt_strdup(text));
}
void parse_cstring(void *var, const char *text) {
  // Cut to the buffer's guaranteed size, zero-filled; a longer text is reported, since a
  // silently shortened file name would send the output to another file.
  std::strncpy(static_cast<char *>(var), text, OPT_CSTRING_MAX);
  // A text of exactly OPT_CSTRING_MAX characters fits and is not reported, but leaves no room for
  // a terminating zero; render_cstring allows for that.
  if (std::strlen(text) > static_cast<size_t>(OPT_CSTRING_MAX))
    opt_warningf("String [%.*s...] cut to %d characters", OPT_CSTRING_MAX, text, OPT_CSTRING_MAX);
}

// ---- Rendering. ----

bool render_empty(const void *, std::string &out) {
  out.clear();
  return true;
}
bool render_int(const void *var, std::string &out) {
  out = opt_format("%d", load<int32_t>(var));
  return true;
}
bool render_short(const void *var, std::string &out) {
  out = opt_format("%d", load<int16_t>(var));
  return true;
}
// LONG is kept in 32 bits whatever the platform's long is; it is widened only for the format.
bool render_long(const void *var, std::string &out) {
  out = opt_format("%ld", static_cast<long>(load<int32_t>(var)));
  return true;
}
bool render_char(const void *var, std::string &out) {
  const char c = load<char>(var);
  out.assign(c ? 1 : 0, c);
  return true;
}
bool render_uint(const void *var, std::string &out) {
  out = opt_format("%u", load<uint32_t>(var));
  return true;
}
bool render_ushort(const void *var, std::string &out) {
  out = opt_format("%u", static_cast<unsigned>(load<uint16_t>(var)));
  return true;
}
bool render_ulong(const void *var, std::string &out) {
  out = opt_format("%lu", static_cast<unsigned long>(load<uint32_t>(var)));
  return true;
}
bool render_float(const void *var, std::string &out) {
  out = opt_format("%g", static_cast<double>(load<float>(var)));
  return true;
}
bool render_double(const void *var, std::string &out) {
  out = opt_format("%g", load<double>(var));
  return true;
}
bool render_flag(const void *var, std::string &out) {
  // Only the value 1 renders as '+'; 0 and everything else give '-'.
  out.assign(1, load<int32_t>(var) == 1 ? '+' : '-');
  return true;
}
// The mirror image of render_flag: 1 renders as '-', and 0, the flag_on value of the NEG rows in
// the table, as '+'.
bool render_negflag(const void *var, std::string &out) {
  out.assign(1, load<int32_t>(var) == 1 ? '-' : '+');
  return true;
}
bool render_level(const void *var, std::string &out) {
  const int32_t v = load<int32_t>(var);
  if (v < 0) opt_fatalf("Invalid (negative) value [v=%d] for OPT_INTLEVEL", v);
  if (v > 9) {
    opt_warningf("Cannot set string for OPT_INTLEVEL v=%d > 9", v);
    return false;
  }
  out = opt_format("%1d", v);
  return true;
}
bool render_string(const void *var, std::string &out) {
  const char *s = var ? load<const char *>(var) : nullptr;
  out.assign(1, '"');
  if (s) out += s;
  out += '"';
  return true;
}
bool render_cstring(const void *var, std::string &out) {
  // At most the buffer's guaranteed size: a text of 160 characters has no terminating zero.
  const char *s = static_cast<const char *>(var);
  out.assign(1, '"');
  out.append(s, strnlen(s, OPT_CSTRING_MAX));
  out += '"';
  return true;
}

using T = OptTake;
// Indexed by type code, so the rows must keep the order of the codes; the assertion below checks
// just their number. A null parse or render marks an operation the type lacks, and opt_setvalue or
// opt_getstrval then ends in a fatal error.
const OptTypeInfo kTypes[] = {
    // name, labelled, size, array_ok, take, flag_on, flag_flips, parse, render
    {"NUL", true, 4, false, T::nothing, 0, false, nullptr, render_empty},
    {"INT", true, 4, true, T::number, 0, false, parse_int, render_int},
    {"SHORT", true, 2, true, T::number, 0, false, parse_short, render_short},
    {"LONG", true, 4, true, T::number, 0, false, parse_int, render_long},
    {"CHAR", true, 1, false, T::character, 0, false, parse_char, render_char},
    {"UINT", true, 4, true, T::number, 0, false, parse_uint, render_uint},
    {"USHORT", true, 2, true, T::number, 0, false, parse_ushort, render_ushort},
    {"ULONG", true, 4, true, T::number, 0, false, parse_uint, render_ulong},
    {"UCHAR", true, 1, false, T::character, 0, false, parse_char, render_char},
    {"FLOAT", true, 4, true, T::number, 0, false, parse_float, render_float},
    {"DOUBLE", true, 8, true, T::number, 0, false, parse_double, render_double},
    {"TOGGLE", true, 4, false, T::flag, 1, true, nullptr, render_flag},
    {"BOOL", true, 4, false, T::flag, 1, false, nullptr, render_flag},
    {"NEGTOGGLE", true, 4, false, T::flag, 0, true, nullptr, render_negflag},
    {"NEGBOOL", true, 4, false, T::flag, 0, false, nullptr, render_negflag},
    {"INTLEVEL", true, 4, false, T::level, 0, false, nullptr, render_level},
    {"STRING", true, static_cast<int>(sizeof(char *)), true, T::string, 0, false, parse_string,
     render_string},
    {"UNDELIM", false, 0, false, T::undefined, 0, false, nullptr, nullptr},
    {"STRING", true, 4, false, T::cstring, 0, false, parse_cstring, render_cstring},
    {"UNDELIMC", false, 0, false, T::undefined, 0, false, nullptr, nullptr},
};
static_assert(sizeof kTypes / sizeof kTypes[0] == OPT_UNDELIMC + 1, "one row per type code");

}  // namespace

const OptTypeInfo *opt_typeinfo(int type) {
  if (type < 0 || type > OPT_UNDELIMC) return nullptr;
  return &kTypes[type];
}

// The size is the step between array elements in optarray_getstrval, so a type without one is
// fatal.
int optsizeof(int type) {
  const OptTypeInfo *t = opt_typeinfo(type);
  if (!t || t->size == 0) opt_fatalf("optsizeof: Undefined o-type");
  return t->size;
}

// INT gives <INT>, or <INT ARRAY> for an array; the undelimited types and unknown codes give no
// value.
std::optional<std::string> opt_type_label(int type, bool array) {
  const OptTypeInfo *t = opt_typeinfo(type);
  if (!t || !t->labelled) return std::nullopt;
  return std::string("<") + t->name + (array ? " ARRAY>" : ">");
}

// Returns 0 for text that is not a number, otherwise a sum of bits: 1 for a number, 2 for a
// decimal point or negative exponent, 4 for a minus sign. For "-3.5e2" the sign gives 5 and the
// point makes it 7; "12x" gives 0 because of the trailing x. Empty text counts as a number, so the
// conversions turn it into 0 without a warning.
int opt_isvalidnumber(const char *text) {
  if (!text) return 0;
  const char *p = text;
  while (opt_is_space(*p)) ++p;
  int bits = 1;
  if (*p == '-') {
    bits = 5;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  if (*p == 'e' || *p == 'E') return 0;
  while (is_digit(*p)) ++p;
  if (*p == '.') {
    bits |= 2;
    ++p;
    while (is_digit(*p)) ++p;
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (!*p) return 0;
    if (*p == '-' || *p == '+') {
      // A negative exponent can leave a fraction, as 1e-2 does, so it counts like a decimal point.
      if (*p == '-') bits |= 2;
      ++p;
      if (!*p) return bits;
    }
    while (is_digit(*p)) ++p;
  }
  while (opt_is_space(*p)) ++p;
  return *p ? 0 : bits;
}

int32_t opt_atoi(const char *text) {
  return to_int32(text ? text : "");
}
uint32_t opt_atou(const char *text) {
  return to_uint32(text ? text : "");
}
double opt_atof(const char *text) {
  return to_double(text ? text : "");
}

void opt_setvalue(void *var, int type, const char *text) {
  const OptTypeInfo *t = opt_typeinfo(type);
  // Flags and levels have no parser and end here, as does a null variable.
  if (!t || !t->parse || !var) opt_fatalf("Invalid type");
  t->parse(var, text ? text : "");
}

// The result points into strval_buf and lasts until the next call.
char *opt_getstrval(void *var, int type) {
  const OptTypeInfo *t = opt_typeinfo(type);
  if (!t || !t->render) opt_fatalf("opt_getstrval: Undefined o-type");
  if (!var && t->take != OptTake::string) {
    // Only an OPT_NUL option may lack a variable; it renders as the empty text.
    strval_buf.clear();
  } else {
    t->render(var, strval_buf);
  }
  return strval_buf.data();
}

// For an array option this renders the cell, so the joined text comes back in quotes.
char *optstrval(int i) {
  if (i < 0 || i >= opt_nreg()) return nullptr;
  return opt_getstrval(optlist[i].value, optlist[i].type);
}

char *optstrtyp(int i) {
  if (i < 0 || i >= opt_nreg()) opt_fatalf("usage: undefined o-type");
  const Option &o = optlist[i];
  // An array option is registered as OPT_STRING, so its label must come from the element type.
  const std::optional<std::string> label =
      o.array ? opt_type_label(o.array->type, true) : opt_type_label(o.type, false);
  if (!label) opt_fatalf("usage: undefined o-type");
  sttyp_buf = *label;
  return sttyp_buf.data();
}

// base is the address of the program's pointer to the elements, not of the first element, so a
// reallocated block is picked up on the next call. The result is a malloc block for the caller to
// own, or null when there is nothing to join.
char *optarray_getstrval(int n, void *base, int type, char delim) {
  if (n <= 0 || !base) return nullptr;
  const char *block = load<const char *>(base);
  if (!block) return nullptr;
  const int size = optsizeof(type);
  std::string out;
  for (int i = 0; i < n; ++i) {
    // The value is appended at once, before the next call overwrites the shared buffer. With
    // doubles, element 2 lies at byte 16.
    out += opt_getstrval(const_cast<char *>(block) + static_cast<size_t>(i) * size, type);
    if (i < n - 1) out += delim;
  }
  return opt_strdup(out.c_str());
}

char *opt_setstring(char **place, const char *text) {
  if (!place) return nullptr;
  // The old text is freed before the new one is copied, so *place must be null or a malloc block,
  // and text must not point into it.
  free(*place);
  *place = text ? opt_strdup(text) : nullptr;
  return *place;
}
