// Number check, conversion from text, rendering as text and type labels.
#include <cstdlib>
#include <cstring>

#include "support.h"

namespace {

// Pairs a text with the exact result that opt_isvalidnumber must give for it.
struct NumberCase {
  const char *text;
  // Sum of flags, as the table uses them: 1 for an accepted number, 2 more when it has a decimal
  // point or a negative exponent, 4 more when it starts with a minus. So "-3" gives 1 + 4 = 5 and
  // "-.5" gives 1 + 2 + 4 = 7, while a rejected text gives 0.
  int bits;
};

class NumberCheck : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCheck, Bits) {
  // Equality rather than a bit test, so an extra flag fails as well as a missing one. The brackets
  // in the message make blanks, tabs and the empty text visible.
  EXPECT_EQ(opt_isvalidnumber(GetParam().text), GetParam().bits) << "[" << GetParam().text << "]";
}

// The check judges the form of the text and not its value: "3.0" counts as a non-integer although
// it is whole, and "1e5" stays an integer. Blanks are accepted around a number but not inside it.
// An exponent mark that ends the text is rejected, as in "1e", yet a sign or a blank after it is
// enough, as in "1e+" and "1e ".
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberCheck,
    ::testing::Values(
        // valid integers
        NumberCase{"", 1}, NumberCase{"42", 1}, NumberCase{"  42  ", 1}, NumberCase{"\t42\n", 1},
        NumberCase{"1e5", 1}, NumberCase{"+", 1}, NumberCase{"1e+", 1}, NumberCase{"+7", 1},
        NumberCase{"1E+3", 1}, NumberCase{"1e ", 1},
        // not integers: a decimal point or a negative exponent
        NumberCase{"3.0", 3}, NumberCase{".5", 3}, NumberCase{"1e-5", 3}, NumberCase{"1e-", 3},
        NumberCase{"5.", 3},
        // negative
        NumberCase{"-3", 5}, NumberCase{"-", 5}, NumberCase{"-.5", 7}, NumberCase{"-2e-2", 7},
        // invalid
        NumberCase{"1e", 0}, NumberCase{"e5", 0}, NumberCase{"+e", 0}, NumberCase{"1x", 0},
        NumberCase{"4 2", 0}, NumberCase{"1.5.3", 0}, NumberCase{"abc", 0}, NumberCase{"--1", 0},
        NumberCase{"0x10", 0}, NumberCase{"1e5e", 0}));

// Null and empty differ: the empty text yields 1 in the table above, a null pointer yields 0.
TEST(NumberCheckAbsent, AbsentTextIsInvalid) {
  EXPECT_EQ(opt_isvalidnumber(nullptr), 0);
}

// A text converted into a variable of a type, shown by its rendering, with the warning.
struct ConversionCase {
  // Selects both how the text is stored and how the stored bytes are read back for the comparison.
  OptType type;
  const char *text;
  // Text types come back inside double quotes, characters without them.
  const char *rendered;
  // An empty string here demands a silent conversion.
  const char *warning;  // the complete standard error output
};

// WithParamInterface adds the parameter without a second Test base, which TestWithParam would
// bring in beside OptCore. The library is thus reset before and after each row.
class Conversion : public OptCore, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, StoresAndWarns) {
  const ConversionCase &c = GetParam();
  // One zeroed buffer serves every row: the alignment suits a double, and the size leaves room for
  // the 160 characters of an OPT_CSTRING.
  alignas(8) unsigned char buf[200] = {};
  // Only the conversion runs under capture, so the text compared below holds nothing written by
  // the rendering.
  const std::string err = stderr_of([&] { opt_setvalue(buf, c.type, c.text); });
  EXPECT_STREQ(opt_getstrval(buf, c.type), c.rendered);
  EXPECT_EQ(err, c.warning);
}

// Integer types drop the fraction towards zero, so "-3.7" becomes -3, and an exponent is applied
// first, so "1e3" becomes 1000. OPT_LONG has the range of a 32-bit integer, hence 3000000000 ends
// at 2147483647. Unsigned types turn a negative number into 0 instead of wrapping it. A text with
// two defects, such as "70000.5" for OPT_SHORT, gives a single warning. Floating types differ on
// overflow: "1e40" becomes inf in a float without a warning.
INSTANTIATE_TEST_SUITE_P(
    Types, Conversion,
    ::testing::Values(
        ConversionCase{OPT_INT, "42", "42", ""}, ConversionCase{OPT_INT, " -17 ", "-17", ""},
        ConversionCase{OPT_INT, "", "0", ""}, ConversionCase{OPT_INT, "1e3", "1000", ""},
        ConversionCase{OPT_INT, "3.7", "3",
                       "OPT Warning: String [3.7] is not a valid integer, will use [3]\n"},
        ConversionCase{OPT_INT, "-3.7", "-3",
                       "OPT Warning: String [-3.7] is not a valid integer, will use [-3]\n"},
        ConversionCase{OPT_INT, "12abc", "12",
                       "OPT Warning: String [12abc] is not a valid integer, will use [12]\n"},
        ConversionCase{OPT_INT, "1e-5", "0",
                       "OPT Warning: String [1e-5] is not a valid integer, will use [0]\n"},
        // Beyond the type's range: the nearest end of it, with the warning.
        ConversionCase{OPT_INT, "9999999999", "2147483647",
                       "OPT Warning: String [9999999999] is not a valid integer, will use "
                       "[2147483647]\n"},
        ConversionCase{OPT_INT, "2147483648", "2147483647",
                       "OPT Warning: String [2147483648] is not a valid integer, will use "
                       "[2147483647]\n"},
        ConversionCase{OPT_INT, "1e10", "2147483647",
                       "OPT Warning: String [1e10] is not a valid integer, will use "
                       "[2147483647]\n"},
        ConversionCase{OPT_INT, "-9999999999", "-2147483648",
                       "OPT Warning: String [-9999999999] is not a valid integer, will use "
                       "[-2147483648]\n"},
        ConversionCase{OPT_INT, "2147483647", "2147483647", ""},
        ConversionCase{OPT_INT, "-2147483648", "-2147483648", ""},
        ConversionCase{OPT_LONG, "3000000000", "2147483647",
                       "OPT Warning: String [3000000000] is not a valid integer, will use "
                       "[2147483647]\n"},
        ConversionCase{OPT_LONG, "-5", "-5", ""},
        ConversionCase{OPT_LONG, "x", "0",
                       "OPT Warning: String [x] is not a valid integer, will use [0]\n"},
        ConversionCase{OPT_SHORT, "40000", "32767",
                       "OPT Warning: String [40000] is not a valid integer, will use [32767]\n"},
        ConversionCase{OPT_SHORT, "-40000", "-32768",
                       "OPT Warning: String [-40000] is not a valid integer, will use [-32768]\n"},
        ConversionCase{OPT_SHORT, "32767", "32767", ""}, ConversionCase{OPT_SHORT, "-7", "-7", ""},
        ConversionCase{OPT_SHORT, "70000.5", "32767",
                       "OPT Warning: String [70000.5] is not a valid integer, will use [32767]\n"},
        ConversionCase{OPT_UINT, "4294967295", "4294967295", ""},
        ConversionCase{OPT_UINT, "4294967296", "4294967295",
                       "OPT Warning: String [4294967296] is not a valid positive integer, will use "
                       "[4294967295]\n"},
        ConversionCase{OPT_UINT, "-5", "0",
                       "OPT Warning: String [-5] is not a valid positive integer, will use [0]\n"},
        ConversionCase{OPT_UINT, "2.5", "2",
                       "OPT Warning: String [2.5] is not a valid positive integer, will use [2]\n"},
        ConversionCase{OPT_ULONG, "7", "7", ""},
        ConversionCase{OPT_USHORT, "65537", "65535",
                       "OPT Warning: String [65537] is not a valid positive integer, will use "
                       "[65535]\n"},
        ConversionCase{OPT_USHORT, "65535", "65535", ""},
        ConversionCase{OPT_USHORT, "-1", "0",
                       "OPT Warning: String [-1] is not a valid positive integer, will use [0]\n"},
        ConversionCase{OPT_DOUBLE, "2.5", "2.5", ""},
        ConversionCase{OPT_DOUBLE, "-1e-3", "-0.001", ""},
        ConversionCase{OPT_DOUBLE, "abc", "0",
                       "OPT Warning: String [abc] is not a valid number, will use [0]\n"},
        ConversionCase{OPT_DOUBLE, "1.5x", "1.5",
                       "OPT Warning: String [1.5x] is not a valid number, will use [1.5]\n"},
        ConversionCase{OPT_FLOAT, "0.1", "0.1", ""}, ConversionCase{OPT_FLOAT, "1e40", "inf", ""},
        ConversionCase{OPT_CHAR, "xyz", "x", ""}, ConversionCase{OPT_CHAR, "", "", ""},
        ConversionCase{OPT_UCHAR, "\xe9", "\xe9", ""},
        ConversionCase{OPT_CSTRING, "file name.txt", "\"file name.txt\"", ""},
        ConversionCase{OPT_CSTRING, "", "\"\"", ""}));

TEST_F(OptCore, StringConversionStoresACopy) {
  char *s = nullptr;
  const char text[] = "hello";
  // The variable of an OPT_STRING is the pointer itself, so its address is passed.
  opt_setvalue(&s, OPT_STRING, text);
  ASSERT_NE(s, nullptr);
  // The addresses must differ: equal text alone would not tell a copy from a stored pointer to the
  // caller's array.
  EXPECT_NE(s, text);
  EXPECT_STREQ(s, "hello");
  EXPECT_STREQ(opt_getstrval(&s, OPT_STRING), "\"hello\"");
  // The copy is on the malloc heap and belongs to the test here, which releases it.
  free(s);
}

TEST_F(OptCore, CStringCutTo160WithWarning) {
  // A longer text is cut to its first 160 characters, the rest of the first 160 are zeros, and
  // the buffer beyond them is not touched.
  char buf[200];
  // The filler makes a stray write visible: index 160, the first byte past the field, must still
  // hold 'z' after each conversion.
  memset(buf, 'z', sizeof buf);
  const std::string long_text(170, 'a');
  const std::string err = stderr_of([&] { opt_setvalue(buf, OPT_CSTRING, long_text.c_str()); });
  // The length is given explicitly because the 160 characters fill the field and leave no
  // terminating zero.
  EXPECT_EQ(std::string(buf, 160), std::string(160, 'a'));
  EXPECT_EQ(buf[160], 'z');
  // The warning quotes the 160 characters that were kept, followed by dots, and not the whole text
  // of 170.
  EXPECT_EQ(err, "OPT Warning: String [" + std::string(160, 'a') + "...] cut to 160 characters\n");
  // Rendering reads at most 160 characters: the buffer has no terminating zero inside them.
  EXPECT_EQ(std::string(opt_getstrval(buf, OPT_CSTRING)), "\"" + std::string(160, 'a') + "\"");

  // Filled again so that the next check of index 160 does not depend on the first conversion.
  memset(buf, 'z', sizeof buf);
  // The boundary case: exactly 160 characters fit, so nothing is cut and no warning appears.
  const std::string exact(160, 'b');
  EXPECT_EQ(stderr_of([&] { opt_setvalue(buf, OPT_CSTRING, exact.c_str()); }), "");
  EXPECT_EQ(buf[160], 'z');

  // The field still holds 160 times 'b' at this point, so the zeros found after "ab" must come
  // from this call.
  opt_setvalue(buf, OPT_CSTRING, "ab");
  EXPECT_STREQ(buf, "ab");
  // Starts at 2 because "ab" takes indexes 0 and 1, and stops at the first wrong byte instead of
  // reporting up to 158 of them.
  for (int i = 2; i < 160; ++i) ASSERT_EQ(buf[i], '\0') << i;
  EXPECT_EQ(buf[160], 'z');
}

// These functions return the converted value directly and share the warnings of opt_setvalue.
TEST(StandaloneConversion, AtoiAtouAtof) {
  EXPECT_EQ(opt_atoi("-12"), -12);
  EXPECT_EQ(opt_atou("12"), 12u);
  EXPECT_DOUBLE_EQ(opt_atof("0.25"), 0.25);
  // The inner check tests the value while the capture is active, the outer one tests the warning
  // of the same call.
  EXPECT_EQ(stderr_of([] { EXPECT_EQ(opt_atoi("2.9"), 2); }),
            "OPT Warning: String [2.9] is not a valid integer, will use [2]\n");
  // A negative text gives 0 and not the wrapped value 4294967295.
  EXPECT_EQ(stderr_of([] { EXPECT_EQ(opt_atou("-1"), 0u); }),
            "OPT Warning: String [-1] is not a valid positive integer, will use [0]\n");
  EXPECT_EQ(stderr_of([] { EXPECT_DOUBLE_EQ(opt_atof("q"), 0.0); }),
            "OPT Warning: String [q] is not a valid number, will use [0]\n");
}

// Rendering of raw values.
TEST(Rendering, NumbersAndCharacters) {
  int32_t i = -42;
  int16_t sh = -3;
  // The largest value shows that the type is read as unsigned: the same 16 bits read as signed
  // would render as -1.
  uint16_t ush = 65535;
  uint32_t u = 4294967295u;
  char c = 'q';
  // 200 is 0xc8, and it is rendered as that one raw byte, not as a number.
  unsigned char uc = 200;
  float f = 0.5f;
  double d = 1e20;
  EXPECT_STREQ(opt_getstrval(&i, OPT_INT), "-42");
  // OPT_LONG reads the same 32-bit variable as OPT_INT. Reading a 64-bit long here would run past
  // the end of i.
  EXPECT_STREQ(opt_getstrval(&i, OPT_LONG), "-42");
  EXPECT_STREQ(opt_getstrval(&sh, OPT_SHORT), "-3");
  EXPECT_STREQ(opt_getstrval(&ush, OPT_USHORT), "65535");
  EXPECT_STREQ(opt_getstrval(&u, OPT_UINT), "4294967295");
  EXPECT_STREQ(opt_getstrval(&u, OPT_ULONG), "4294967295");
  EXPECT_STREQ(opt_getstrval(&c, OPT_CHAR), "q");
  EXPECT_STREQ(opt_getstrval(&uc, OPT_UCHAR), "\xc8");
  EXPECT_STREQ(opt_getstrval(&f, OPT_FLOAT), "0.5");
  EXPECT_STREQ(opt_getstrval(&d, OPT_DOUBLE), "1e+20");
  EXPECT_STREQ(opt_getstrval(nullptr, OPT_NUL), "");
  // OPT_NUL renders as nothing even when the address points to a real value.
  EXPECT_STREQ(opt_getstrval(&i, OPT_NUL), "");
}

// A raw flag value, which may be other than 0 and 1, and the sign it must be shown as.
struct FlagCase {
  OptType type;
  int32_t value;
  const char *rendered;
};

class FlagRendering : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagRendering, Sign) {
  int32_t v = GetParam().value;
  EXPECT_STREQ(opt_getstrval(&v, GetParam().type), GetParam().rendered);
}

// Only the exact value 1 counts as set, not every nonzero value. A plain flag shows "+" for 1 and
// "-" otherwise, so 2 gives "-". A negated flag shows "-" for 1 and "+" otherwise, so 7 gives "+".
INSTANTIATE_TEST_SUITE_P(
    Types, FlagRendering,
    ::testing::Values(FlagCase{OPT_TOGGLE, 1, "+"}, FlagCase{OPT_TOGGLE, 0, "-"},
                      FlagCase{OPT_TOGGLE, 2, "-"}, FlagCase{OPT_BOOL, 1, "+"},
                      FlagCase{OPT_BOOL, 0, "-"}, FlagCase{OPT_NEGTOGGLE, 1, "-"},
                      FlagCase{OPT_NEGTOGGLE, 0, "+"}, FlagCase{OPT_NEGBOOL, 0, "+"},
                      FlagCase{OPT_NEGBOOL, 1, "-"}, FlagCase{OPT_NEGBOOL, 7, "+"}));

TEST(Rendering, Levels) {
  int32_t v = 7;
  EXPECT_STREQ(opt_getstrval(&v, OPT_INTLEVEL), "7");
  v = 0;
  EXPECT_STREQ(opt_getstrval(&v, OPT_INTLEVEL), "0");
  // Above 9: a warning, and the buffer keeps the previous rendering.
  int32_t other = 123;
  // Puts "123" into the rendering buffer that the calls share, so that the leftover can be
  // recognised below.
  opt_getstrval(&other, OPT_INT);
  v = 12;
  char *s = nullptr;
  // The result is taken out through s because the capture helper returns only the warning text.
  EXPECT_EQ(stderr_of([&] { s = opt_getstrval(&v, OPT_INTLEVEL); }),
            "OPT Warning: Cannot set string for OPT_INTLEVEL v=12 > 9\n");
  // A caller that ignores the warning sees the text of an unrelated earlier value. It also follows
  // that a returned pointer is good only until the next rendering.
  EXPECT_STREQ(s, "123");
}

TEST(Rendering, Strings) {
  char *absent = nullptr;
  EXPECT_STREQ(opt_getstrval(&absent, OPT_STRING), "\"\"");
  // A null address is accepted for this type and looks the same as a variable that holds a null
  // pointer.
  EXPECT_STREQ(opt_getstrval(nullptr, OPT_STRING), "\"\"");
  char text[] = "a \"quoted\" word";
  char *p = text;
  // Quotes inside the text are not escaped, so the outer pair is not a reliable delimiter for
  // parsing the result.
  EXPECT_STREQ(opt_getstrval(&p, OPT_STRING), "\"a \"quoted\" word\"");
  // The array has the full 160 bytes because that is as far as the rendering of this type may
  // read.
  char buf[160] = "in a buffer";
  EXPECT_STREQ(opt_getstrval(buf, OPT_CSTRING), "\"in a buffer\"");
}

TEST(Rendering, BufferGrowsToAnyLength) {
  std::string big(100000, 'x');
  char *p = big.data();
  // With the two quotes the result has 100002 characters, and comparing whole strings would show
  // any cut.
  EXPECT_EQ(std::string(opt_getstrval(&p, OPT_STRING)), "\"" + big + "\"");
}

// Uses the fixture because the labels are looked up by registration index, and the reset empties
// the registry again afterwards.
TEST_F(OptCore, TypeLabels) {
  const struct {
    OptType type;
    const char *label;
  } rows[] = {{OPT_NUL, "<NUL>"},         {OPT_INT, "<INT>"},
              {OPT_SHORT, "<SHORT>"},     {OPT_LONG, "<LONG>"},
              {OPT_CHAR, "<CHAR>"},       {OPT_UINT, "<UINT>"},
              {OPT_USHORT, "<USHORT>"},   {OPT_ULONG, "<ULONG>"},
              {OPT_UCHAR, "<UCHAR>"},     {OPT_FLOAT, "<FLOAT>"},
              {OPT_DOUBLE, "<DOUBLE>"},   {OPT_TOGGLE, "<TOGGLE>"},
              {OPT_BOOL, "<BOOL>"},       {OPT_NEGTOGGLE, "<NEGTOGGLE>"},
              {OPT_NEGBOOL, "<NEGBOOL>"}, {OPT_INTLEVEL, "<INTLEVEL>"},
              {OPT_STRING, "<STRING>"},   {OPT_CSTRING, "<STRING>"},
              {OPT_UNDELIM, "<STRING>"},  {OPT_UNDELIMC, "<STRING>"}};
  // Each registration gets a row of its own, so no two share an address. Static storage keeps the
  // rows valid while TearDown frees the registry, after this body has ended.
  alignas(8) static unsigned char vars[20][200];
  for (size_t k = 0; k < std::size(rows); ++k) {
    const int i = optrega(vars[k], rows[k].type, 0, nullptr, nullptr);
    // The four text types share one label, so the label alone does not identify the type. The
    // printed k tells which row failed.
    EXPECT_STREQ(optstrtyp(i), rows[k].label) << k;
  }
  int n = 0;
  double *d = nullptr;
  // An array is registered through two addresses, its count and its data pointer, and the label is
  // that of the element type with ARRAY added.
  const int a = optrega_array(&n, &d, OPT_DOUBLE, 'd', nullptr, nullptr);
  EXPECT_STREQ(optstrtyp(a), "<DOUBLE ARRAY>");
}

}  // namespace

namespace {

TEST(SetString, ReplacesALibraryOwnedText) {
  // Must start as null, since the function releases whatever the place already holds.
  char *place = nullptr;
  char *first = opt_setstring(&place, "one");
  // The return value is the stored pointer itself and not a second copy, so there is only one
  // allocation to release.
  EXPECT_EQ(first, place);
  EXPECT_STREQ(place, "one");
  opt_setstring(&place, "two");  // the old copy is released (checked by the leak checker)
  EXPECT_STREQ(place, "two");
  // Null releases the text and clears the place, so the test ends with nothing left to free.
  EXPECT_EQ(opt_setstring(&place, nullptr), nullptr);
  EXPECT_EQ(place, nullptr);
}

}  // namespace
