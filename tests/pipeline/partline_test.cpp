// The reader of line-oriented tables in pieces: tokens, values and pieces.
#include "partline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "temp_file.h"

namespace {

using partline::for_each_token;
using partline::LineReader;
using partline::token_value;

std::vector<std::string> tokens(std::string_view piece) {
  std::vector<std::string> out;
  for_each_token(piece, [&](std::string_view t) { out.emplace_back(t); });
  return out;
}

// A newline or tab is an ordinary character here. "5 7\n" ends in the token "7\n", while "7 \n"
// gives the newline as a token of its own.
TEST(Tokens, SpaceIsTheOnlySeparator) {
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

TEST(Tokens, ValuesFollowTheDecimalConversion) {
  // Leading white space and one sign are accepted, then digits up to the first other character;
  // without digits the value is 0. So "3.9" gives 3 and "- 5" gives 0. 2147483648 is one more than
  // 32 signed bits hold. Values too large stop at INT64_MAX, and on the negative side at
  // -INT64_MAX, not at INT64_MIN as in the PartitionReader tests.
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
  for (const auto &c : cases) EXPECT_EQ(token_value(c.token), c.want) << c.token;
}

// Copies each piece before the next call to next. When lines is not null it receives, for each
// piece, the number of the line that piece belongs to, so both lists have the same length.
std::vector<std::string> read_pieces(FILE *fp, std::vector<long> *lines) {
  LineReader r(fp, "test");
  std::vector<std::string> out;
  std::string_view p;
  while (r.next(p)) {
    out.emplace_back(p);
    if (lines) lines->push_back(r.line());
  }
  return out;
}

std::vector<std::string> pieces(const std::string &text, std::vector<long> *lines = nullptr) {
  TempFile f(text);
  return read_pieces(f.fp, lines);
}

// The same through a pipe, which a writer thread fills with the text and then closes.
std::vector<std::string> pipe_pieces(const std::string &text, std::vector<long> *lines) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // The writer needs its own thread: a pipe holds a limited amount, and a longer text would block
  // write for good if nobody were reading yet.
  std::thread writer([&] {
    // write may take only part of the text, so the loop goes on from the bytes already done.
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // The reader sees the end of its input only when the write end is closed; without this
    // read_pieces would not return.
    close(fds[1]);
  });
  FILE *in = fdopen(fds[0], "r");
  auto out = read_pieces(in, lines);
  std::fclose(in);
  writer.join();
  return out;
}

TEST(LineReader, LinesAndTheirNumbers) {
  std::vector<long> lines;
  EXPECT_EQ(pieces("1 2\n\n3", &lines), (std::vector<std::string>{"1 2\n", "\n", "3"}));
  EXPECT_EQ(lines, (std::vector<long>{1, 2, 3}));
  EXPECT_TRUE(pieces("").empty());
}

TEST(LineReader, LongLinesComeInPiecesOf799WithOneWarning) {
  std::string longline(799 * 2 + 5, '7');
  std::vector<long> lines;
  testing::internal::CaptureStderr();
  auto got = pieces(longline + "\nnext\n", &lines);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], std::string(799, '7'));
  EXPECT_EQ(got[1], std::string(799, '7'));
  EXPECT_EQ(got[2], "77777\n");
  EXPECT_EQ(got[3], "next\n");
  EXPECT_EQ(lines, (std::vector<long>{1, 1, 1, 2}));
  EXPECT_EQ(err, "test line 1: longer than 799 characters; read in pieces\n");
}

TEST(LineReader, PieceBoundaries) {
  // This capture spans both of the next two cases, so neither of them may warn.
  testing::internal::CaptureStderr();
  // 798 characters and the newline fit in one piece.
  EXPECT_EQ(pieces(std::string(798, '1') + "\n").size(), 1u);
  // 799 characters at the end of the file without a newline: one piece, no warning.
  EXPECT_EQ(pieces(std::string(799, '1')).size(), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // 799 characters and the newline: the newline comes alone as the next piece.
  testing::internal::CaptureStderr();
  // With the newline the line has 800 characters, one more than a piece takes, so even this
  // smallest excess brings the warning.
  auto got = pieces(std::string(799, '1') + "\n");
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "\n");
}

TEST(LineReader, TextAfterAZeroByteIsNotSeen) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte, at which a plain literal would end. The rest of that line is
  // dropped together with its newline, hence "12" and not "12\n"; the next line is read as usual.
  EXPECT_EQ(pieces("12\0 34\n5\n"s), (std::vector<std::string>{"12", "5\n"}));
}

TEST(LineReader, ManyLinesAcrossBufferRefills) {
  std::string text;
  // The text comes to 3188890 bytes, and the growing numbers change the line length, so buffer
  // ends fall at varying places within lines.
  for (int i = 0; i < 300000; ++i) text += std::to_string(i) + " 1 2\n";
  auto got = pieces(text);
  ASSERT_EQ(got.size(), 300000u);
  EXPECT_EQ(got[123456], "123456 1 2\n");
  EXPECT_EQ(got.back(), "299999 1 2\n");
}

TEST(LineReader, APipeGivesEachLineAsSoonAsItHasArrived) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE *in = fdopen(fds[0], "r");
  ASSERT_NE(in, nullptr);
  // The writer sends a line and a half and keeps the pipe open until the reader has seen the
  // first line, or gives up after a few seconds.
  std::atomic<bool> seen{false}, closed{false};
  std::thread writer([&] {
    EXPECT_EQ(write(fds[1], "1 2\n3", 5), 5);
    // At most 500 waits of 10 ms, about five seconds, so a reader that waits for the end of the
    // pipe fails the test instead of hanging it.
    for (int i = 0; i < 500 && !seen; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Set before the close: a reader that was released only by the end of the pipe is then certain
    // to find closed true.
    closed = true;
    close(fds[1]);
  });
  LineReader r(in, "pipe");
  std::string_view p;
  EXPECT_TRUE(r.next(p));
  EXPECT_EQ(p, "1 2\n");
  EXPECT_FALSE(closed) << "the first line waited for the end of the pipe";
  // Lets the writer close the pipe. The "3" has no newline, so only that close shows that its line
  // is complete.
  seen = true;
  EXPECT_TRUE(r.next(p));
  EXPECT_EQ(p, "3");
  EXPECT_FALSE(r.next(p));
  writer.join();
  std::fclose(in);
}

TEST(LineReader, APipeGivesTheSamePiecesAsAFile) {
  using namespace std::string_literals;
  std::string many;
  // 188890 bytes, more than the 64 KiB a Linux pipe holds by default, so the writer has to wait
  // for the reader along the way.
  for (int i = 0; i < 20000; ++i) many += std::to_string(i) + " 1 2\n";
  const std::string texts[] = {
      "",
      "1 2\n\n3",
      std::string(798, '1') + "\n",
      std::string(799, '1'),
      std::string(799, '1') + "\n",
      std::string(799 * 2 + 5, '7') + "\nnext\n",
      std::string(1000, '3'),
      "12\0 34\n5\n"s,
      many,
  };
  for (const auto &text : texts) {
    std::vector<long> filelines, pipelines;
    testing::internal::CaptureStderr();
    // The file reading is the reference. Its messages are captured apart from those of the pipe,
    // so that warnings are compared as well as pieces and line numbers.
    auto want = pieces(text, &filelines);
    std::string wanterr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    auto got = pipe_pieces(text, &pipelines);
    std::string goterr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, want) << text.substr(0, 40);
    EXPECT_EQ(pipelines, filelines) << text.substr(0, 40);
    EXPECT_EQ(goterr, wanterr) << text.substr(0, 40);
  }
}

}  // namespace
