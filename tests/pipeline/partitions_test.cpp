// The reader of partition lines: whole lines, tokens at any white space, whole numbers only,
// zeros skipped, sizes, the first bad token, numbers as written, and the "A" line.
#include "pipeline/partitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_file.h"
#include "text/lines.h"

namespace {

// Holds its own copies of a line's numbers and bad token, so lines read earlier can still be
// compared once the reader has moved on.
struct Line {
  std::vector<int64_t> values;
  long size;
  std::string bad;
  bool operator==(const Line &) const = default;
};

// GoogleTest prints both sides of a failed comparison with this; without it a Line would show as
// raw bytes.
std::ostream &operator<<(std::ostream &os, const Line &l) {
  os << "{";
  for (int64_t v : l.values) os << v << ",";
  return os << " size " << l.size << ", bad '" << l.bad << "'}";
}

struct Read {
  std::vector<Line> lines;
  std::string ending;
};

Read read(const std::string &text) {
  TempFile f(text);
  text::LineReader lines(fileno(f.fp));
  pipeline::PartitionReader reader(lines, "partfile p.txt");
  pipeline::PartitionLine p;
  Read r;
  while (reader.next(p)) {
    r.lines.push_back({{p.values.begin(), p.values.end()}, p.size, std::string(p.bad)});
  }
  r.ending = reader.ending();
  return r;
}

// Size counts the nonzero numbers and every bad token, though only the first bad one is kept: "3 0
// 5 x" gives values 3 and 5 but size 3, and the five bad tokens of "1e5 0x10 - + 3.0" give size 5.
// Numbers beyond 64 bits stop at the nearest limit. The case with a zero byte passes its length,
// 4, since the literal would otherwise end at that byte.
TEST(PartitionReader, Lines) {
  struct Case {
    std::string text;
    std::vector<Line> want;
  } cases[] = {
      {"3 0 5\n", {{{3, 5}, 2, ""}}},
      {"1\t2 3\n", {{{1, 2, 3}, 3, ""}}},
      {"1\t2\r\n\v4\f5\n", {{{1, 2}, 2, ""}, {{4, 5}, 2, ""}}},
      {"\n   \n\t\n", {{{}, 0, ""}, {{}, 0, ""}, {{}, 0, ""}}},
      {"+8 -7 007 -0 +0 000\n", {{{8, -7, 7}, 3, ""}}},
      {"3 0 5 x\n", {{{3, 5}, 3, "x"}}},
      {"1,2,3\n", {{{}, 1, "1,2,3"}}},
      {"3abc 4\n", {{{4}, 2, "3abc"}}},
      {"1e5 0x10 - + 3.0\n", {{{}, 5, "1e5"}}},
      {"4 A 6\n", {{{4, 6}, 3, "A"}}},
      {"0 0 y 0\n", {{{}, 1, "y"}}},
      {std::string("1\0002\n", 4), {{{}, 1, std::string("1\0002", 3)}}},
      {"99999999999999999999 -99999999999999999999\n", {{{INT64_MAX, INT64_MIN}, 2, ""}}},
      {"5", {{{5}, 1, ""}}},
  };
  for (const Case &c : cases) {
    const Read r = read(c.text);
    EXPECT_EQ(r.lines, c.want) << c.text;
    EXPECT_EQ(r.ending, "") << c.text;
  }
}

TEST(PartitionReader, ALongLineIsOneLine) {
  std::string text;
  // The numbers and their blanks come to 23893 bytes, and the blank after 5000 must not add a
  // value.
  for (int i = 1; i <= 5000; ++i) text += std::to_string(i) + " ";
  const Read r = read(text + "\n7\n");
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].values.size(), 5000u);
  EXPECT_EQ(r.lines[0].values.back(), 5000);
  EXPECT_EQ(r.lines[1].values, std::vector<int64_t>{7});
}

TEST(PartitionReader, TheFirstTokenBeginningWithAEndsThePartitions) {
  const std::string warning =
      "partfile p.txt line 2: a line beginning with \"A\" ends the partitions; the lines after "
      "it are not read\n";
  // More text on the "A" line itself, or white space after it, leaves the ending empty; a token on
  // a later line, such as the x two lines below its "A", brings the warning.
  struct Case {
    std::string text;
    size_t lines;
    std::string ending;
  } cases[] = {
      {"1\nA\n", 1, ""},
      {"1\nA 1 2", 1, ""},
      {"1\n  A\n \n\t\r\n   ", 1, ""},
      {"1\n\tA 1\n", 1, ""},
      {"1\nAbc\n2\n", 1, warning},
      {"1\nA\n\n  x\n", 1, warning},
      {"1\n\tA\n7", 1, warning},
      {"A\n", 0, ""},
  };
  for (const Case &c : cases) {
    const Read r = read(c.text);
    EXPECT_EQ(r.lines.size(), c.lines) << c.text;
    EXPECT_EQ(r.ending, c.ending) << c.text;
  }
}

TEST(PartitionReader, NumbersAsWritten) {
  TempFile f("12 +5 007 99999999999999999999 -3\n12 5\n");
  text::LineReader lines(fileno(f.fp));
  pipeline::PartitionReader reader(lines, "p");
  pipeline::PartitionLine p;
  ASSERT_TRUE(reader.next(p));
  const std::vector<std::string> want = {"12", "+5", "007", "99999999999999999999", "-3"};
  ASSERT_EQ(p.values.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(p.number(i), want[i]);
  ASSERT_TRUE(reader.next(p));
  // The same p is filled again, so the spellings of the first line must not linger; for these
  // plain numbers written is empty and number still gives the digits.
  EXPECT_EQ(p.written, "");
  EXPECT_EQ(p.number(1), "5");
}

}  // namespace
