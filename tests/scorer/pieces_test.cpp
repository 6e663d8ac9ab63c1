// The depfile's fast tokens of raw pieces agree with the plain pieces and tokens of the line
// reader, across read sizes.
#include "pieces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "partline.h"
#include "temp_file.h"

namespace {

// What a reader gives for one piece: its text (cut at a zero byte), its line, its tokens and the
// values of the first five.
struct Piece {
  std::string text;
  long line;
  int tokens;
  std::vector<int64_t> values;
  bool operator==(const Piece &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Piece &p) {
  return os << "line " << p.line << " \"" << p.text << "\" tokens " << p.tokens;
}

std::vector<Piece> by_line_reader(const std::string &text, std::string &warnings) {
  TempFile f(text);
  testing::internal::CaptureStderr();
  std::vector<Piece> out;
  {
    partline::LineReader in(f.fp, "file");
    std::string_view piece;
    while (in.next(piece)) {
      Piece p{std::string(piece), in.line(), 0, {}};
      partline::for_each_token(piece, [&](std::string_view t) {
        if (p.tokens++ < 5) p.values.push_back(partline::token_value(t));
      });
      out.push_back(p);
    }
  }
  warnings = testing::internal::GetCapturedStderr();
  return out;
}

std::vector<Piece> by_fast_tokens(const std::string &text, size_t block, std::string &warnings) {
  TempFile f(text);
  testing::internal::CaptureStderr();
  std::vector<Piece> out;
  {
    partline::LineReader in(f.fp, "file", block);
    const char *data;
    size_t len;
    while (in.next_raw(data, len)) {
      int64_t t[5];
      const int k = piece_tokens(data, len, t);
      out.push_back(Piece{std::string(data, len), in.line(), k,
                          std::vector<int64_t>(t, t + (k < 5 ? k : 5))});
    }
  }
  warnings = testing::internal::GetCapturedStderr();
  return out;
}

void expect_same(const std::string &text, const std::string &what) {
  std::string want_warnings;
  const std::vector<Piece> want = by_line_reader(text, want_warnings);
  for (size_t block : {size_t{1}, size_t{2000}, size_t{1} << 20}) {
    std::string warnings;
    EXPECT_EQ(by_fast_tokens(text, block, warnings), want) << what << ", block " << block;
    EXPECT_EQ(warnings, want_warnings) << what << ", block " << block;
  }
}

TEST(DepfileTokens, SameAsLineReader) {
  const std::string long_line = std::string("7 0").append(800, ' ') + "8 \n";
  const std::string texts[] = {
      "",
      "1 0 2 3 \n1 1 4\n2 0 5 \n",
      "\n\n   \n4\n",
      "12 0 5 7\n12 0 5 7 \n",
      "no newline at the end",
      "-5 +6 --7 +x - 12abc \t9 \n",
      "1 0 99999999999999999999999 123456789 12345678 \n",
      "a\tb c\r\n",
      long_line,
      long_line + long_line + "1 2\n",
      std::string(799, '1') + "\n" + std::string(798, '2') + "\n",
      std::string(1600, '3'),
      std::string("1 2\0 3 4\n5 6\n", 13),
      std::string("\0\n", 2),
      std::string(63, ' ') + "5\n" + std::string(62, ' ') + "-6\n",
      // Pieces of 64 characters without a space, one token filling the whole piece.
      std::string(63, '1') + "\n",
      std::string(64, '2'),
      std::string("-").append(63, '3'),
      std::string("4 ").append(61, '5') + "\n",
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29\n",
      // Pieces of digits and spaces only: runs of 8 and 9 digits, more than five tokens, the
      // line end after a digit or alone, no line end at all, and lengths about 32 and 64.
      "12345678 87654321 0 00000009 \n1 123456789 2\n",
      "1 2 3 4 5 6 7 \n1 2 3 4 5 6\n 9\n \n  7  8  \n",
      "779999 7 779999 779999 \n5 0\n6 1 2",
      std::string(30, '1') + " \n" + std::string(31, '2') + " \n" + "3 " + std::string(30, '4'),
      std::string("5 ").append(29, ' ') + "6\n" + std::string(60, ' ') + "12\n",
      std::string(56, ' ') + "12345678\n" + std::string(55, ' ') + "12345678\n",
  };
  for (const std::string &text : texts) expect_same(text, '"' + text.substr(0, 60) + '"');
}

TEST(DepfileTokens, SameAsLineReaderOnRandomTexts) {
  std::mt19937 rng(11);
  const std::string alphabet = "0123456789 0123456789   \n\n-+\tx\r";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const size_t size = rng() % 3000;
    while (text.size() < size) {
      if (rng() % 500 == 0) text += std::string(rng() % 900, rng() % 2 ? ' ' : '7');
      if (rng() % 1000 == 0) text += '\0';
      text += alphabet[rng() % alphabet.size()];
    }
    expect_same(text, "round " + std::to_string(round));
  }
}

}  // namespace
