// Writes an options file from values taken from the input, reads it back into other variables
// and compares: every value a file can hold comes back as written.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "opt.h"
#include "opt_internal.h"

namespace {

// Takes values from the input, front to back; zeros when it is used up.
class Bytes {
 public:
  // Keeps only pointers into the input, so the data must outlive this object.
  Bytes(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  template <class T>
  T take() {
    // Starting from zero matters when fewer bytes are left than T needs: only those are copied and
    // the rest of v stays zero. With the two bytes 01 02 left, an int32_t becomes 0x0201 on a
    // little-endian machine.
    T v{};
    const size_t n = std::min(sizeof v, static_cast<size_t>(end_ - p_));
    memcpy(&v, p_, n);
    p_ += n;
    return v;
  }
  // A text of up to max characters.
  std::string text(size_t max) {
    // One byte gives the length, reduced to 0 to max: with max 159, a byte of 200 asks for 40
    // characters. The next line cuts that to what the input still holds.
    const size_t want = take<uint8_t>() % (max + 1);
    const size_t n = std::min(want, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char *>(p_), n);
    p_ += n;
    return s;
  }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

// One object is written to the file and a second one is filled from it. The registry is given the
// addresses of these fields, so an object must stay in place while it is registered.
struct Values {
  int32_t i = 0;
  int16_t s = 0;
  int32_t l = 0;
  char c = 0;
  uint32_t u = 0;
  uint16_t us = 0;
  uint32_t ul = 0;
  unsigned char uc = 0;
  float f = 0;
  double d = 0;
  int32_t toggle = 0, boolean = 0, negtoggle = 0, negbool = 0;
  int32_t level = 0, longlevel = 0;
  char longchar = 0;
  int32_t longint = 0;
  char *str = nullptr;
  char *longstr = nullptr;
  char cstr[200] = {};
  int nints = 0;
  int32_t *ints = nullptr;
};

// Both objects go through this one function, so the names in the file written from the first match
// the options that read into the second.
void register_values(Values &v) {
  optrega(&v.i, OPT_INT, 'i', "int", "int");
  optreg(&v.s, OPT_SHORT, 's', "short");
  optreg(&v.l, OPT_LONG, 'l', "long");
  optreg(&v.c, OPT_CHAR, 'c', "char");
  optreg(&v.u, OPT_UINT, 'u', "uint");
  optreg(&v.us, OPT_USHORT, 'w', "ushort");
  optreg(&v.ul, OPT_ULONG, 'L', "ulong");
  optreg(&v.uc, OPT_UCHAR, 'U', "uchar");
  optreg(&v.f, OPT_FLOAT, 'f', "float");
  optreg(&v.d, OPT_DOUBLE, 'd', "a description long enough to be wrapped below the option line");
  optreg(&v.toggle, OPT_TOGGLE, 't', "toggle");
  optreg(&v.boolean, OPT_BOOL, 'b', "bool");
  optreg(&v.negtoggle, OPT_NEGTOGGLE, 'T', "negtoggle");
  optreg(&v.negbool, OPT_NEGBOOL, 'B', "negbool");
  optreg(&v.level, OPT_INTLEVEL, 'v', "level");
  optregsb(&v.longlevel, OPT_INTLEVEL, "longlevel", "long-only level");
  optregsb(&v.longchar, OPT_CHAR, "longchar", "long-only character");
  optregsb(&v.longint, OPT_INT, "a_long_name_of_thirty_four_chars__", "width one");
  optreg(&v.str, OPT_STRING, 'S', "string");
  optregsb(&v.longstr, OPT_STRING, "longstring", "long-only string");
  optreg(v.cstr, OPT_CSTRING, 'C', "cstring");
  optreg_array(&v.nints, &v.ints, OPT_INT, 'I', "int array");
}

// What a character option reads back as: no word holds a newline or a double quote.
char char_back(char c) {
  return c == '\n' || c == '"' ? 0 : c;
}
// Only 1 counts as set; any other value, such as 2 or -1, is expected back as 0.
int32_t flag_back(int32_t v) {
  return v == 1 ? 1 : 0;
}
// What a text reads back as: one holding a newline or a double quote is written as "".
std::string text_back(const char *s) {
  return strpbrk(s, "\"\n") ? "" : s;
}
float float_back(float f) {
  // "%g" keeps six significant digits, so 0.1234567 is expected back as 0.123457; comparing with
  // the unrounded value would fail.
  return static_cast<float>(atof(opt_format("%g", static_cast<double>(f)).c_str()));
}
double double_back(double d) {
  return atof(opt_format("%g", d).c_str());
}
template <class T>
bool same(T a, T b) {
  // A NaN is unequal even to itself, so two of them need their own test to count as a match.
  return a == b || (std::isnan(static_cast<double>(a)) && std::isnan(static_cast<double>(b)));
}

void release(Values &v) {
  free(v.str);
  free(v.longstr);
  free(v.ints);
  v.str = v.longstr = nullptr;
  v.ints = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::in_private_folder()) return 0;
  Bytes in(data, size);
  Values a;
  a.i = in.take<int32_t>();
  a.s = in.take<int16_t>();
  a.l = in.take<int32_t>();
  a.c = in.take<char>();
  a.u = in.take<uint32_t>();
  a.us = in.take<uint16_t>();
  a.ul = in.take<uint32_t>();
  a.uc = in.take<unsigned char>();
  a.f = in.take<float>();
  a.d = in.take<double>();
  // A signed byte gives -128 to 127, so flags are also tried with values other than 0 and 1.
  a.toggle = in.take<int8_t>();
  a.boolean = in.take<int8_t>();
  a.negtoggle = in.take<int8_t>();
  a.negbool = in.take<int8_t>();
  a.level = in.take<uint8_t>() % 201;
  a.longlevel = in.take<uint8_t>() % 61;
  a.longchar = in.take<char>();
  a.longint = in.take<int32_t>();
  // The copy is allocated with malloc, as release() uses free; it ends at the first zero byte of
  // the text.
  a.str = strdup(in.text(255).c_str());
  a.longstr = strdup(in.text(255).c_str());
  snprintf(a.cstr, sizeof a.cstr, "%s", in.text(159).c_str());
  a.nints = in.take<uint8_t>() % 8;
  // The extra element keeps the requested size above zero when nints is 0.
  a.ints = static_cast<int32_t *>(malloc(sizeof(int32_t) * (a.nints + 1)));
  for (int k = 0; k < a.nints; ++k) a.ints[k] = in.take<int32_t>();

  Values b;
  // These starting values differ from the defaults, so an option that the reading leaves untouched
  // shows up, for example a level of 0 that would still be 5 in b.
  memset(b.cstr, 'x', 10);
  b.level = b.longlevel = 5;
  b.c = b.longchar = 'q';
  try {
    opt_free();
    static char name[] = "roundtrip";
    optProgName(name);
    register_values(a);
    if (!opt_tofname("rt.opt")) fuzz::fail("options file not written");
    // Unregisters a before b is registered under the same names, so that the reading stores into b
    // and a keeps the values to compare with.
    opt_free();
    register_values(b);
    if (!opt_fromfname("rt.opt")) fuzz::fail("options file not read");
    opt_free();
  } catch (const fuzz::LibraryExit &) {
    fuzz::fail("the library exited");
  }

// The do/while form makes the macro a single statement, so it can be the body of a for loop
// without braces.
#define CHECK(cond, what)                                   \
  do {                                                      \
    if (!(cond)) fuzz::fail("%s does not read back", what); \
  } while (0)
  CHECK(b.i == a.i, "int");
  CHECK(b.s == a.s, "short");
  CHECK(b.l == a.l, "long");
  CHECK(b.c == char_back(a.c), "char");
  CHECK(b.u == a.u, "uint");
  CHECK(b.us == a.us, "ushort");
  CHECK(b.ul == a.ul, "ulong");
  CHECK(static_cast<char>(b.uc) == char_back(static_cast<char>(a.uc)), "uchar");
  CHECK(same(b.f, float_back(a.f)), "float");
  CHECK(same(b.d, double_back(a.d)), "double");
  CHECK(b.toggle == flag_back(a.toggle), "toggle");
  CHECK(b.boolean == flag_back(a.boolean), "bool");
  CHECK(b.negtoggle == flag_back(a.negtoggle), "negtoggle");
  CHECK(b.negbool == flag_back(a.negbool), "negbool");
  CHECK(b.level == a.level, "level");
  CHECK(b.longlevel == a.longlevel, "long-only level");
  CHECK(b.longchar == char_back(a.longchar), "long-only char");
  CHECK(b.longint == a.longint, "long-only int");
  CHECK(b.str && b.str == text_back(a.str), "string");
  CHECK(b.longstr && b.longstr == text_back(a.longstr), "long string");
  CHECK(b.cstr == text_back(a.cstr), "cstring");
  CHECK(b.nints == a.nints, "int array count");
  for (int k = 0; k < a.nints; ++k) CHECK(b.ints[k] == a.ints[k], "int array element");
#undef CHECK
  release(a);
  release(b);
  fuzz::clear_private_folder();
  return 0;
}
