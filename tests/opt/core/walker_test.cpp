// Line splitting, the argument walker and the line reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support.h"

namespace {

// The words and the array that holds them are separate heap blocks owned by the caller, so the
// words are freed first and the array last. The strings in the result are copies and outlive both.
std::vector<std::string> split(const char *line) {
  int argc = -1;
  char **argv = nullptr;
  const int n = line2argv(&argc, &argv, line);
  EXPECT_EQ(n, argc);
  std::vector<std::string> out = words_of(argc, argv);
  for (int i = 0; i < argc; ++i) free(argv[i]);
  free(argv);
  return out;
}

struct SplitCase {
  const char *line;
  std::vector<std::string> words;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, Words) {
  EXPECT_EQ(split(GetParam().line), GetParam().words) << GetParam().line;
}

// A quote begins a new word even in the middle of one: ab"cd ef" gives ab and cd ef, and a""b
// gives three words, the middle one empty. A quote left open runs to the end of the line. A line
// of white space alone yields one empty word, but the empty line yields none. Byte 0xa0 does not
// separate words, and a semicolon is an ordinary character at this level.
INSTANTIATE_TEST_SUITE_P(
    Lines, Split,
    ::testing::Values(SplitCase{"abc   ", {"abc"}}, SplitCase{"  a  b  ", {"a", "b"}},
                      SplitCase{"\"a b\" c", {"a b", "c"}},
                      SplitCase{"ab\"cd ef\"", {"ab", "cd ef"}},
                      SplitCase{"--name=\"x y\"", {"--name=", "x y"}}, SplitCase{"\"\"", {""}},
                      SplitCase{"\"abc", {"abc"}}, SplitCase{"a\"\"b", {"a", "", "b"}},
                      SplitCase{"x \"\" y", {"x", "", "y"}}, SplitCase{" ", {""}},
                      SplitCase{" \t\r\n", {""}}, SplitCase{"ab\" x\"", {"ab", " x"}},
                      SplitCase{"ab\"   ", {"ab"}}, SplitCase{"", {}},
                      SplitCase{"a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
                      SplitCase{"caf\xc3\xa9 \xa0x", {"caf\xc3\xa9", "\xa0x"}},
                      SplitCase{"; comment", {";", "comment"}},
                      SplitCase{"-a \"two words\" -n5", {"-a", "two words", "-n5"}}));

TEST(SplitAbsent, AbsentLineHasNoVector) {
  int argc = -1;
  // Starts as a non-null pointer, so the null found afterwards must have been stored by the call.
  char **argv = reinterpret_cast<char **>(&argc);
  EXPECT_EQ(line2argv(&argc, &argv, nullptr), 0);
  EXPECT_EQ(argc, 0);
  EXPECT_EQ(argv, nullptr);
}

TEST(SplitLine, LeavesTheLineAndCopiesWords) {
  const char line[] = "one \"two three\"";
  int argc = 0;
  char **argv = nullptr;
  line2argv(&argc, &argv, line);
  EXPECT_STREQ(line, "one \"two three\"");
  ASSERT_EQ(argc, 2);
  // A word that still pointed into the line would have an address inside this array.
  EXPECT_TRUE(argv[0] < line || argv[0] > line + sizeof line);
  for (int i = 0; i < argc; ++i) free(argv[i]);
  free(argv);
}

TEST(SplitL2a, CountsWithoutVectorAndCutsWithOne) {
  // The written zero and the literal's own terminator leave two zero bytes at the end, the same
  // ending the line reader tests look for after a line.
  char buf[] = "a \"b c\" d\0";
  // Counting leaves the buffer unchanged, so the same buffer can be passed again once the vector
  // has its three places. That vector has no room for a closing null pointer.
  EXPECT_EQ(l2a(buf, nullptr), 3);
  EXPECT_STREQ(buf, "a \"b c\" d");
  char *argv[3];
  EXPECT_EQ(l2a(buf, argv), 3);
  EXPECT_STREQ(argv[0], "a");
  EXPECT_STREQ(argv[1], "b c");
  EXPECT_STREQ(argv[2], "d");
  // The stored entries are copies, not pointers into the buffer.
  EXPECT_TRUE(argv[1] < buf || argv[1] >= buf + sizeof buf);
  for (char *w : argv) free(w);
}

// ---- Walker. ----

class Walker : public ::testing::Test {
 protected:
  // Words are numbered from 0. Word 2 is empty, which lets the tests cross a word without
  // characters. The walker only borrows this vector, so the vector has to outlive it.
  Argv words{"-a", "5", "", "xyz"};
  ArgWalker *ag = nullptr;
  void SetUp() override { ag = ag_new(words.argc(), words.argv()); }
  void TearDown() override { ag_free(ag); }
  // Sets the position without a range check: iw is the word and ic the character in it. Tests use
  // this to stand on a terminator, as in (3, 3), or past the last word, as in (9, 0).
  void at(int iw, int ic) {
    ag->iw = iw;
    ag->ic = ic;
  }
};

TEST_F(Walker, NewSharesTheVector) {
  EXPECT_EQ(ag->words, words.argv());
  EXPECT_EQ(ag->nwords, 4);
  EXPECT_EQ(ag_w_number(ag), 0);
  EXPECT_EQ(ag_argc(ag), 4);
  EXPECT_EQ(ag_argv(ag), words.argv());
}

TEST_F(Walker, Positions) {
  // ag_eow: past the current word; ag_end: past the last word.
  const struct {
    // At (0, 2) the walker is past "-a" but more words follow, so only eow is 1. The empty word 2
    // is at its end from the start. (3, 2) is still on the z of the last word, and (3, 3) is past
    // it.
    int iw, ic, eow, end;
  } rows[] = {{0, 0, 0, 0}, {0, 2, 1, 0}, {2, 0, 1, 0}, {3, 2, 0, 0},
              {3, 3, 1, 1}, {4, 0, 1, 1}, {9, 0, 1, 1}};
  for (const auto &r : rows) {
    at(r.iw, r.ic);
    EXPECT_EQ(ag_eow(ag), r.eow) << r.iw << "," << r.ic;
    EXPECT_EQ(ag_end(ag), r.end) << r.iw << "," << r.ic;
  }
  // An empty last word already counts as the end, although iw still names an existing word.
  Argv last_empty{"a", ""};
  ArgWalker *w = ag_new(last_empty.argc(), last_empty.argv());
  w->iw = 1;
  EXPECT_EQ(ag_end(w), 1);
  ag_free(w);
}

TEST_F(Walker, CharacterAccess) {
  at(0, 0);
  EXPECT_EQ(ag_c(ag), '-');
  EXPECT_EQ(ag_c_next(ag), 'a');
  EXPECT_EQ(ag_cnn_next(ag), 'a');
  EXPECT_STREQ(ag_s(ag), "-a");
  EXPECT_STREQ(ag_s_next(ag), "a");
  // On the last character of a word, ag_c_next stops at the terminator, while ag_cnn_next and
  // ag_s_next go on to the next word.
  at(0, 1);
  EXPECT_EQ(ag_c_next(ag), '\0');
  EXPECT_EQ(ag_cnn_next(ag), '5');
  EXPECT_STREQ(ag_s_next(ag), "5");
  at(3, 2);
  EXPECT_EQ(ag_cnn_next(ag), '\0');
  EXPECT_EQ(ag_s_next(ag), nullptr);
  // On the terminator of the last word ag_s gives an empty string; past the last word it gives
  // null, so callers have to tell the two apart.
  at(3, 3);
  EXPECT_EQ(ag_c(ag), '\0');
  EXPECT_STREQ(ag_s(ag), "");
  at(4, 0);
  EXPECT_EQ(ag_s(ag), nullptr);
}

TEST_F(Walker, Moves) {
  at(1, 1);
  EXPECT_EQ(ag_reset(ag), ag);
  EXPECT_EQ(ag->iw, 0);
  EXPECT_EQ(ag->ic, 0);
  at(1, 1);
  EXPECT_EQ(ag_w_advance(ag), ag);
  EXPECT_EQ(ag->iw, 2);
  EXPECT_EQ(ag->ic, 0);
  // Only the word index goes back. ic stays 2 although word 2 is empty, so the new position may
  // lie beyond the end of its word.
  at(3, 2);
  EXPECT_EQ(ag_backword(ag), ag);
  EXPECT_EQ(ag->iw, 2);
  EXPECT_EQ(ag->ic, 2);
  // The count and the vector are those of the words still to come: 4 - 2 = 2, beginning at word 2.
  at(2, 0);
  EXPECT_EQ(ag_argc(ag), 2);
  EXPECT_EQ(ag_argv(ag), words.argv() + 2);
}

TEST_F(Walker, CharAdvanceStaysInItsWord) {
  EXPECT_EQ(ag_c_advance(ag), '-');
  EXPECT_EQ(ag_c_advance(ag), 'a');
  // On the terminator the call returns zero and does not move, so ic stays 2 however the walker is
  // asked to go on by characters.
  EXPECT_EQ(ag_c_advance(ag), '\0');
  EXPECT_EQ(ag->iw, 0);
  EXPECT_EQ(ag->ic, 2);
  // The next string advance takes the whole next word.
  EXPECT_STREQ(ag_s_advance(ag), "5");
  EXPECT_EQ(ag->iw, 2);
  EXPECT_EQ(ag->ic, 0);
  // Standing on an empty word counts as past its end: the word after it is taken.
  EXPECT_STREQ(ag_s_advance(ag), "xyz");
  EXPECT_EQ(ag->iw, 4);
  EXPECT_EQ(ag_s_advance(ag), nullptr);
  EXPECT_EQ(ag->iw, 4);
  at(4, 0);
  EXPECT_EQ(ag_c_advance(ag), '\0');
}

TEST_F(Walker, ArgnextRestThenEmpty) {
  at(3, 2);
  EXPECT_STREQ(argnext(ag), "z");
  char *empty = argnext(ag);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(argnext(ag), empty);  // one shared constant
  at(0, 1);
  EXPECT_STREQ(argnext(ag), "a");
  EXPECT_STREQ(argnext(ag), "5");
}

// Backspace moves back one character and returns the one it then stands on.
TEST_F(Walker, Backspace) {
  at(3, 1);  // just read the first character of word 3
  EXPECT_EQ(ag_backspace(ag), 'x');
  EXPECT_EQ(ag->iw, 3);
  EXPECT_EQ(ag->ic, 0);
  // Back across the empty word onto the last character of word 1.
  EXPECT_EQ(ag_backspace(ag), '5');
  EXPECT_EQ(ag->iw, 1);
  EXPECT_EQ(ag->ic, 0);
  EXPECT_EQ(ag_backspace(ag), 'a');
  EXPECT_EQ(ag->iw, 0);
  EXPECT_EQ(ag->ic, 1);
  // At the very beginning there is nothing to go back to: the first character is returned and the
  // position stays.
  at(0, 0);
  EXPECT_EQ(ag_backspace(ag), '-');
  EXPECT_EQ(ag->iw, 0);
  EXPECT_EQ(ag->ic, 0);
  at(4, 0);  // past the last word
  EXPECT_EQ(ag_backspace(ag), 'z');
  EXPECT_EQ(ag->iw, 3);
  EXPECT_EQ(ag->ic, 2);
}

TEST_F(Walker, ClearMovesToTheEnd) {
  at(0, 1);
  EXPECT_EQ(ag_clear(ag), 1);
  EXPECT_TRUE(ag_end(ag));
}

TEST_F(Walker, CopyAndPrepend) {
  at(1, 0);
  ArgWalker *copy = ag_copy(ag);
  ASSERT_EQ(copy->nwords, 4);
  EXPECT_EQ(copy->iw, 0);
  EXPECT_NE(copy->words[3], words.argv()[3]);
  EXPECT_STREQ(copy->words[3], "xyz");
  ag_freeall(copy);

  // The new vector is the given word followed by the words from the current position on, here 1 +
  // 3 = 4. It is a new array holding the old word pointers, so only the array and the walker are
  // freed, the array first because it is reached through the walker.
  ArgWalker *pre = ag_prepend_argv0(ag, words.argv()[0]);
  ASSERT_EQ(pre->nwords, 4);
  EXPECT_EQ(pre->iw, 0);
  EXPECT_EQ(pre->words[0], words.argv()[0]);
  EXPECT_EQ(pre->words[1], words.argv()[1]);
  EXPECT_EQ(pre->words[3], words.argv()[3]);
  free(pre->words);
  ag_free(pre);
}

TEST_F(Walker, Print) {
  char *text = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&text, &size);
  Argv two{"-a", "5"};
  ArgWalker *w = ag_new(two.argc(), two.argv());
  ag_w_advance(w);
  ag_fprint(fp, w);
  ag_fprint(fp, nullptr);
  // The memory stream sets text and size when it is flushed or closed, so text is read only after
  // this. The buffer then belongs to the caller. In the expected output <1> <0> is the position
  // after one word advance.
  fclose(fp);
  EXPECT_STREQ(text, "[-a][5], <1> <0>\nag=<nul>\n");
  free(text);
  ag_free(w);
}

// ---- Line reader. ----

class LineReader : public ::testing::Test {
 protected:
  FILE *fp = nullptr;
  void feed(const std::string &text) {
    fp = tmpfile();
    fwrite(text.data(), 1, text.size(), fp);
    // A stream that was written must be repositioned before it can be read.
    rewind(fp);
  }
  void TearDown() override {
    if (fp) fclose(fp);
  }
};

TEST_F(LineReader, LinesAndEnd) {
  feed("one\n\nlast");
  // Room for a line of the full limit and two zero bytes. The x filling shows that the zeros found
  // later were written by the reader.
  std::vector<char> buf(OPT_MAXLINE + 2, 'x');
  EXPECT_EQ(opt_getline(buf.data(), fp), 3);
  EXPECT_STREQ(buf.data(), "one");
  EXPECT_EQ(buf[4], '\0');
  EXPECT_EQ(opt_getline(buf.data(), fp), 0);
  EXPECT_EQ(opt_getline(buf.data(), fp), 4);
  EXPECT_STREQ(buf.data(), "last");
  std::string line;
  bool eof = false;
  // An empty line also has length 0, so only the flag tells the end of the file.
  EXPECT_EQ(opt_read_line(fp, line, &eof), 0);
  EXPECT_TRUE(eof);
}

TEST_F(LineReader, LongLinesAreCut) {
  // A line of exactly the limit warns; the newline left behind reads as an empty line.
  feed(std::string(OPT_MAXLINE, 'a') + "\n" + std::string(OPT_MAXLINE + 3, 'b') + "\n");
  std::vector<char> buf(OPT_MAXLINE + 2, 'x');
  int n = 0;
  EXPECT_EQ(stderr_of([&] { n = opt_getline(buf.data(), fp); }),
            "OPT Warning: Options line too long\n");
  EXPECT_EQ(n, OPT_MAXLINE);
  EXPECT_EQ(buf[OPT_MAXLINE], '\0');
  EXPECT_EQ(buf[OPT_MAXLINE + 1], '\0');
  EXPECT_EQ(opt_getline(buf.data(), fp), 0);
  // The second line is three characters over the limit. This read takes the first OPT_MAXLINE of
  // them, and the rest, bbb, comes back from the next read as a line of its own.
  stderr_of([&] { n = opt_getline(buf.data(), fp); });
  EXPECT_EQ(n, OPT_MAXLINE);
  std::string line;
  // Starts as true so that the false found below must come from the call.
  bool eof = true;
  EXPECT_EQ(opt_read_line(fp, line, &eof), 3);
  EXPECT_EQ(line, "bbb");
  EXPECT_FALSE(eof);
}

}  // namespace
