// The pieces of the depfile and their tokens: the blocks of the line reader cut into pieces, with
// the fast tokens, agree with the plain form (fgets into 800 characters, tokens split at spaces,
// values of the decimal conversion), from a regular file and from a pipe.
#include "text/pieces.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reference/fgets_pieces.h"
#include "temp_file.h"
#include "text/lines.h"
#include "text/numbers.h"
#include "text/piececut.h"

namespace {

std::vector<std::string> tokens(std::string_view piece) {
  std::vector<std::string> out;
  text::for_each_piece_token(piece, [&](std::string_view t) { out.emplace_back(t); });
  return out;
}

TEST(PieceTokens, SpaceIsTheOnlySeparator) {
  struct Case {
    const char *piece;
    std::vector<std::string> want;
  } cases[] = {
      {"12 0 5 7 \n", {"12", "0", "5", "7", "\n"}},
      {"12 0 5 7\n", {"12", "0", "5", "7\n"}},
      {"   3   5  ", {"3", "5"}},
      {"\n", {"\n"}},
      {"    \n", {"\n"}},
      {"", {}},
      {"   ", {}},
      {"a\tb c", {"a\tb", "c"}},
  };
  for (const auto &c : cases) EXPECT_EQ(tokens(c.piece), c.want) << '"' << c.piece << '"';
}

TEST(PieceTokens, NumberTokens) {
  struct Case {
    const char *token;
    bool number;
  } cases[] = {
      {"12", true},   {"-3", true},    {"+4", true},     {"5\n", true}, {"\n", true},
      {"\r\n", true}, {"\t7", true},   {"12abc", false}, {"-", false},  {"+\n", false},
      {"x", false},   {"1\t2", false}, {"3.5", false},
  };
  for (const auto &c : cases) EXPECT_EQ(text::number_token(c.token), c.number) << c.token;
}

// What a reader gives for one piece: its text (cut at a zero byte), its line, whether it is the
// first piece of a long line, its tokens and the values of the first five.
struct Piece {
  std::string text;
  long line;
  bool first_long;
  int tokens;
  std::vector<int64_t> values;
  bool operator==(const Piece &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Piece &p) {
  return os << "line " << p.line << (p.first_long ? " (long)" : "") << " \"" << p.text
            << "\" tokens " << p.tokens;
}

// The plain form: the pieces of fgets, tokens split at spaces and the decimal conversion.
std::vector<Piece> plain(const std::string &text) {
  TempFile f(text);
  std::vector<Piece> out;
  for (const reference::PlainPiece &piece : reference::fgets_pieces(f.fp, text)) {
    Piece p{piece.text, piece.line, piece.first_long, 0, {}};
    text::for_each_piece_token(p.text, [&](std::string_view t) {
      if (p.tokens++ < 5) p.values.push_back(text::token_value(t));
    });
    out.push_back(p);
  }
  return out;
}

// Calls f(block, size, lines before it) for every block of the line reader on fd.
template <class F>
void for_each_block(int fd, F &&f) {
  text::LineReader in(fd, text::Gzip::kAsIs);
  const char *block;
  size_t size;
  while (in.next_block(block, size)) f(block, size, in.lines_before_block());
  EXPECT_FALSE(in.failed()) << in.error();
}

// A piece with its fast tokens, on line `line` of the file.
Piece fast_piece(const char *data, size_t n, long line, bool first) {
  int64_t t[5];
  const int k = text::piece_tokens(data, n, t);
  return Piece{std::string(data, n), line, first, k, std::vector<int64_t>(t, t + (k < 5 ? k : 5))};
}

// The fast form: the blocks of the line reader on fd, cut into pieces, with the fast tokens.
std::vector<Piece> fast(int fd) {
  std::vector<Piece> out;
  for_each_block(fd, [&](const char *block, size_t size, long before) {
    text::for_each_piece(block, size, [&](const char *data, size_t n, uint32_t line, bool first) {
      out.push_back(fast_piece(data, n, before + line, first));
      return true;
    });
  });
  return out;
}

// The same from a pipe that a thread fills in writes of the given size.
std::vector<Piece> fast_from_pipe(const std::string &text, size_t write_size) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::thread writer([&] {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fds[1], text.data() + done, std::min(write_size, text.size() - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
  });
  auto out = fast(fds[0]);
  writer.join();
  close(fds[0]);
  return out;
}

// A whole line of the common form (see text::common_lines): at most 64 characters with its end,
// digits, spaces and the line end only, runs of at most 8 digits, 2 to 5 tokens.
bool common_form(const Piece &p) {
  const std::string &s = p.text;
  if (s.empty() || s.size() > 64 || s.back() != '\n' || p.tokens < 2 || p.tokens > 5) return false;
  int run = 0;
  for (char c : s) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && c != ' ' && c != '\n') return false;
    run = digit ? run + 1 : 0;
    if (run > 8) return false;
  }
  return true;
}

// What for_each_line gives for these pieces: a whole line of the common form as its tokens
// alone (no text, the values of the first four), any other piece as it is.
std::vector<Piece> as_lines(std::vector<Piece> pieces) {
  long line = 0;
  for (Piece &p : pieces) {
    const bool starts_line = p.line != line;
    line = p.line;
    if (starts_line && common_form(p)) {
      p.text.clear();
      if (p.values.size() > 4) p.values.resize(4);
    }
  }
  return pieces;
}

// The blocks of the line reader on fd read with for_each_line.
std::vector<Piece> by_lines(int fd) {
  std::vector<Piece> out;
  for_each_block(fd, [&](const char *block, size_t size, long before) {
    text::for_each_line(
        block, size,
        [&](const text::LineTokens &l, uint32_t line) {
          for (int j = l.k; j < 4; ++j) EXPECT_EQ(l.t[j], 0) << "a value past the last token";
          out.push_back(Piece{"", before + line, false, l.k,
                              std::vector<int64_t>(l.t, l.t + std::min(l.k, 4))});
          return true;
        },
        [&](const char *data, size_t n, uint32_t line, bool first) {
          out.push_back(fast_piece(data, n, before + line, first));
          return true;
        });
  });
  return out;
}

void expect_same(const std::string &text, const std::string &what) {
  const std::vector<Piece> want = plain(text);
  TempFile f(text);
  EXPECT_EQ(fast(fileno(f.fp)), want) << what << ", regular file";
  TempFile g(text);
  EXPECT_EQ(by_lines(fileno(g.fp)), as_lines(want)) << what << ", by lines";
  for (size_t write_size : {size_t{1}, size_t{97}, size_t{1} << 16}) {
    if (write_size == 1 && text.size() > 10000) continue;  // a byte a time: small texts only
    EXPECT_EQ(fast_from_pipe(text, write_size), want) << what << ", pipe, writes of " << write_size;
  }
}

TEST(DepfilePieces, LongLinesComeInPiecesOf799) {
  TempFile f(std::string(799 * 2 + 5, '7') + "\nnext\n");
  const std::vector<Piece> got = fast(fileno(f.fp));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (Piece{std::string(799, '7'), 1, true, 1, {INT64_MAX}}));
  EXPECT_EQ(got[1], (Piece{std::string(799, '7'), 1, false, 1, {INT64_MAX}}));
  EXPECT_EQ(got[2], (Piece{"77777\n", 1, false, 1, {77777}}));
  EXPECT_EQ(got[3], (Piece{"next\n", 2, false, 1, {0}}));
}

TEST(DepfilePieces, SameAsThePlainForm) {
  const std::string long_line = std::string("7 0").append(800, ' ') + "8 \n";
  std::string many;
  for (int i = 0; i < 100000; ++i) many += std::to_string(i) + " 1 2\n";
  const std::string texts[] = {
      "",
      "1 2\n\n3",
      std::string(798, '1') + "\n",
      std::string(799, '1'),
      std::string(799, '1') + "\n",
      std::string(799 * 2 + 5, '7') + "\nnext\n",
      std::string(1000, '3'),
      std::string("12\0 34\n5\n", 9),
      many,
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

TEST(DepfilePieces, SameAsThePlainFormOnRandomTexts) {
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

// for_each_line stops at the line whose callback returns false, of either kind, and counts the
// lines up to it.
TEST(DepfileLines, StopWhereACallbackSaysSo) {
  const std::string text = "1 2 \n3 4 \nx y\n5 6 \n" + std::string(900, '7') + "\n8 9\n";
  struct Case {
    uint32_t stop;  // the line whose callback stops; 0: none
    uint32_t lines, calls;
  } cases[] = {{0, 6, 7}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 7}};
  for (const Case &c : cases) {
    std::vector<char> buf(text.begin(), text.end());
    buf.resize(text.size() + text::LineReader::kPadding, '\0');
    uint32_t calls = 0;
    const uint32_t lines = text::for_each_line(
        buf.data(), text.size(),
        [&](const text::LineTokens &, uint32_t line) { return ++calls, line != c.stop; },
        [&](const char *, size_t, uint32_t line, bool) { return ++calls, line != c.stop; });
    EXPECT_EQ(lines, c.lines) << "stop at " << c.stop;
    EXPECT_EQ(calls, c.calls) << "stop at " << c.stop;
  }
}

}  // namespace
