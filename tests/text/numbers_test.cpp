// The number readers of the tables: the "%d" reader yields exactly the numbers that successive
// "%d" conversions read, and a token's value is the standard decimal conversion's.
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "temp_file.h"

namespace {

using text::line_of_number;
using text::NumberScanner;

TEST(TokenValue, FollowsTheDecimalConversion) {
  struct Case {
    const char *token;
    int64_t want;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+8", 8},
      {"007", 7},
      {"12abc", 12},
      {"x", 0},
      {"\n", 0},
      {"5\n", 5},
      {"\t 9", 9},
      {"-", 0},
      {"A", 0},
      {"- 5", 0},
      {"3.9", 3},
      {"-0", 0},
      {"2147483648", 2147483648},
      {"99999999999999999999999", INT64_MAX},
      {"-99999999999999999999999", -INT64_MAX},
  };
  for (const auto &c : cases) EXPECT_EQ(text::token_value(c.token), c.want) << c.token;
}

// Groups of n numbers as a loop of fscanf calls reads them, flattened.
std::vector<int> by_fscanf(const std::string &text, int n) {
  TempFile f(text);
  std::vector<int> out;
  int a, b, c;
  if (n == 1) {
    while (std::fscanf(f.fp, "%d", &a) == 1) out.push_back(a);
  } else if (n == 2) {
    while (std::fscanf(f.fp, "%d %d", &a, &b) == 2) out.insert(out.end(), {a, b});
  } else {
    while (std::fscanf(f.fp, "%d %d %d", &a, &b, &c) == 3) out.insert(out.end(), {a, b, c});
  }
  return out;
}

std::vector<int> by_scanner(const std::string &text, int n) {
  const std::string padded = text + std::string(64, '\0');  // the reader's zero padding
  NumberScanner in(padded.data(), text.size());
  std::vector<int> all;
  int v[7];
  // Batches of odd sizes, so that batches end anywhere.
  for (size_t got; (got = in.take(v, 1 + all.size() % 7)) > 0;) all.insert(all.end(), v, v + got);
  EXPECT_EQ(in.status(), NumberScanner::kEnd) << text;
  all.resize(all.size() - all.size() % static_cast<size_t>(n));  // the incomplete group
  return all;
}

TEST(NumberScanner, ReadsWhatFscanfReads) {
  const std::string texts[] = {
      "",
      "1 2 3\n4 5 6\n",
      "1\t2\v3\f4\r5\n6",
      "   \n\n  7 8 9   \n",
      "+5 -0 007 -12 +0012 33\n",
      "-2147483648 2147483647 0\n",
      "5 0 x\n6 1 2\n",
      "12abc 1 2 3\n",
      "1 2 3abc 4 5 6",
      "1 2\n3 4 5\n6\n",  // a short line shifts every later group
      "1 2 - 3 4 5",
      "1 2 +\n3",
      "1 2 3 4 -",
      "1 2 3 .5 6 7",
      "12-5+7 8",
      "00000000000000000000000000000000000000000000000000000000000042 1 2",
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30",
      "-1 -2 -3\n\n\n-4 -5 -6 -7",
  };
  for (const std::string &text : texts) {
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(by_scanner(text, n), by_fscanf(text, n))
          << "groups of " << n << ": \"" << text << '"';
    }
  }
}

// Random texts of numbers (signs, leading zeros, runs of every white space), sometimes ended by
// text that is not a number: long enough that whole windows are crossed.
TEST(NumberScanner, ReadsWhatFscanfReadsOnRandomTexts) {
  std::mt19937 rng(7);
  const char *spaces[] = {" ", "\n", "\t", "\r\n", "  ", "\v", "\f", "                     "};
  const char *stops[] = {"x", "-", "+ 1", "--3", "-\n4", ".5", "+", "1x", "\0017"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 400);
    for (int i = 0; i < count; ++i) {
      std::string number;
      switch (rng() % 6) {
        case 0:
          number += '-';
          break;
        case 1:
          number += '+';
          break;
        default:
          break;
      }
      if (rng() % 20 == 0) number += std::string(rng() % 90, '0');
      const unsigned magnitude = rng() % 10;
      uint32_t v = static_cast<uint32_t>(rng());
      for (unsigned k = 0; k < magnitude; ++k) v /= 10;
      number += std::to_string(v % 2147483648u);
      // A sign may follow the digits of the number before without white space.
      if ((number[0] != '-' && number[0] != '+') || rng() % 4 != 0 || text.empty()) {
        if (!text.empty()) text += spaces[rng() % 8];
      }
      text += number;
    }
    if (rng() % 3 == 0) {
      text += ' ';
      text += stops[rng() % 9];
      text += " 1 2 3";
    }
    for (int n : {1, 3}) {
      ASSERT_EQ(by_scanner(text, n), by_fscanf(text, n))
          << "round " << round << ", groups of " << n;
    }
  }
}

TEST(NumberScanner, ZeroByteEndsTheReading) {
  const std::string text("9 8 7\0 6 5 4", 12);
  EXPECT_EQ(by_scanner(text, 1), (std::vector<int>{9, 8, 7}));
  EXPECT_EQ(by_fscanf(text, 1), (std::vector<int>{9, 8, 7}));
}

TEST(NumberScanner, NumbersAcrossWindows) {
  std::string text;
  std::vector<int> want;
  for (int i = 0; i < 5000; ++i) {
    int v = (i * 7919) % 200001 - 100000;
    text += std::to_string(v) + (i % 7 == 0 ? "\n" : "  ");
    want.push_back(v);
  }
  EXPECT_EQ(by_scanner(text, 1), want);
  // Every end of the text: the careful way near the end takes over from the windows anywhere.
  for (size_t cut = text.size() - 200; cut < text.size(); ++cut) {
    const std::string part = text.substr(0, cut);
    EXPECT_EQ(by_scanner(part, 1), by_fscanf(part, 1)) << cut;
  }
}

TEST(NumberScanner, BeyondThirtyTwoBitsAndLineNumbers) {
  struct Case {
    const char *text;
    uint64_t before;  // numbers read before the overflow
    long line;        // line of the offending number
  } cases[] = {
      {"1\n2\n2147483648\n", 2, 3},
      {"-2147483649", 0, 1},
      {"5\n\n 99999999999999999999999\n", 1, 3},
      {"\n\n\n+4294967296", 0, 4},
      {"1-2+3\n\n4 -99999999999", 4, 3},
  };
  for (const auto &c : cases) {
    const std::string text = c.text, padded = text + std::string(64, '\0');
    NumberScanner in(padded.data(), text.size());
    int v;
    while (in.next(v) == NumberScanner::kNumber) {
    }
    EXPECT_EQ(in.status(), NumberScanner::kOverflow) << c.text;
    EXPECT_EQ(in.count(), c.before) << c.text;
    TempFile f(c.text);
    EXPECT_EQ(line_of_number(f.fp, in.count()), c.line) << c.text;
  }
}

// The line of every number of a text, walked whole and in two pieces cut anywhere, from the
// start and from a later number: the line of the number's first character, signs included;
// past the last number, or at text that is not a number, the line where the reading ends.
TEST(NumberLine, LineOfEveryNumberWalkedInPieces) {
  const std::string text = "12 -3\n\n+4\t5\n-\n6+7 8x 9\n";
  const long want[] = {1, 1, 3, 3, 4, 5, 5, 5, 5, 5, 5};
  for (uint64_t index = 0; index < std::size(want); ++index) {
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      text::NumberLine at(index);
      if (!at.walk(text.data(), cut)) at.walk(text.data() + cut, text.size() - cut);
      EXPECT_EQ(at.line(), want[index]) << "number " << index << ", cut at " << cut;
    }
    TempFile f(text.c_str());
    EXPECT_EQ(line_of_number(f.fp, index), want[index]) << "number " << index;
  }
  // Walking from the third number, on line 3.
  text::NumberLine at(5, 2, 3);
  at.walk(text.data() + 7, text.size() - 7);
  EXPECT_EQ(at.line(), 5);
}

}  // namespace
