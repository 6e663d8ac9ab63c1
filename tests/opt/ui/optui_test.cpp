// The word wrapper shared by the usage tables, the options-file comments and the menu rows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "opt.h"

namespace {

// indent and initial are the columns at which later lines and the first line begin. width limits
// the text alone: the prefix case fits the seven characters of "aaa bbb" into width 8, although an
// indent and a prefix stand before them.
struct JustifyCase {
  const char *what;
  // No value is passed on as a null pointer, which is a different input from the empty string.
  std::optional<std::string> text;
  int width, indent, initial;
  const char *prefix;
  std::string expected;
};

// Test listings name a case by its description, not by its bytes.
void PrintTo(const JustifyCase &c, std::ostream *os) {
  *os << c.what;
}

const std::string five_letter_words = "abcde fghij klmno pqrst uvwxy zabcd efghi jklmn opqrs tuvwx";
const std::string fifty(50, 'w');
const std::string sp38(38, ' ');

class Justify : public testing::TestWithParam<JustifyCase> {};

TEST_P(Justify, Wraps) {
  const JustifyCase &c = GetParam();
  char *out =
      opt_justify(c.text ? c.text->c_str() : nullptr, c.width, c.indent, c.initial, c.prefix);
  // A std::string cannot be built from a null pointer, so the test has to end here if there is no
  // result.
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out), c.expected);
  free(out);
}

// A line must stay shorter than the width: with width 10, "abcd efgh" (9) stays whole and "abcd
// efghi" (10) is broken. Seven five-letter words take 41 characters of 43, and an eighth would
// make 47. A word that is too long is never cut. Empty text gives no indent or prefix, but white
// space alone gives both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Justify,
    testing::Values(
        JustifyCase{"absent text", std::nullopt, 43, 38, 0, nullptr, ""},
        JustifyCase{"empty text with indent and prefix", "", 55, 20, 20, "; ", ""},
        JustifyCase{"white space only keeps indent and prefix", " \t ", 55, 20, 20, "; ",
                    std::string(20, ' ') + "; "},
        JustifyCase{"one word", "one", 43, 38, 0, nullptr, "one"},
        JustifyCase{"runs of white space collapse", "  a  b\t\tc\r\nd  ", 43, 38, 0, nullptr,
                    "a b c d"},
        JustifyCase{"five-letter words: seven to a line", five_letter_words, 43, 38, 0, nullptr,
                    "abcde fghij klmno pqrst uvwxy zabcd efghi\n" + sp38 + "jklmn opqrs tuvwx"},
        JustifyCase{"line one short of the width stays", "abcd efgh", 10, 2, 0, nullptr,
                    "abcd efgh"},
        JustifyCase{"line reaching the width breaks", "abcd efghi", 10, 2, 0, nullptr,
                    "abcd\n  efghi"},
        JustifyCase{"long word stands alone", "ab " + fifty + " cd", 43, 38, 0, nullptr,
                    "ab\n" + sp38 + fifty + "\n" + sp38 + "cd"},
        JustifyCase{"long first word", fifty + " x", 43, 38, 0, nullptr, fifty + "\n" + sp38 + "x"},
        JustifyCase{"prefix on every line", "aaa bbb ccc", 8, 1, 2, "; ", "  ; aaa bbb\n ; ccc"},
        JustifyCase{"first-line indent", "x y", 43, 38, 38, nullptr, sp38 + "x y"}),
    [](const testing::TestParamInfo<JustifyCase> &info) {
      // GoogleTest accepts only letters, digits and underscores in a test name, so "one word"
      // becomes one_word. Descriptions that differ only in punctuation would collide, and names
      // must be unique.
      std::string name;
      for (const char *p = info.param.what; *p; ++p)
        name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace

namespace {

// Outside opt() no options-file name is held: the command table shows empty brackets.
TEST(CommandTable, EmptyBracketsWithoutFileName) {
  testing::internal::CaptureStdout();
  opt_help(nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\t@@ Get options from file []\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\t%% Put options in file []\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\t$ Invoke menu         \n"), std::string::npos) << out;
}

// Indexes outside the registry give no row and no XML element.
TEST(Registry, IndexOutsideGivesNothing) {
  // Nothing in this file registers an option, so index 0 is outside the registry as well.
  EXPECT_EQ(opt_mstring(-1), nullptr);
  EXPECT_EQ(opt_mstring(0), nullptr);
  testing::internal::CaptureStdout();
  opt_xml(3, stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
