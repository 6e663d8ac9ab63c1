// The shared reading of text inputs: white space, tokens, whole numbers, whole lines from
// regular files, pipes and gzip data, and the fixed message texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "temp_file.h"
#include "text/lines.h"
#include "text/messages.h"
#include "text/piececut.h"
#include "text/results.h"
#include "text/tokens.h"

namespace {

using namespace std::chrono_literals;

// Goes through all 256 character values, so the bytes from 128 up are checked as well as ASCII. A
// test program starts in the "C" locale, and with no setlocale here that is the locale
// std::isspace answers for.
TEST(Space, IsTheCLocalesWhiteSpace) {
  for (int c = -128; c < 128; ++c) {
    const char ch = static_cast<char>(c);
    // std::isspace takes an unsigned char's value or EOF, so a negative char has to be converted
    // first. It may return any nonzero value for yes, hence the comparison with 0.
    EXPECT_EQ(text::is_space(ch), std::isspace(static_cast<unsigned char>(ch)) != 0) << c;
  }
}

std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  // The views handed to the callback point into the line, so each one is copied into a string of
  // its own.
  text::for_each_token(line, [&](std::string_view t) { out.emplace_back(t); });
  return out;
}

// A zero byte is not white space: "x\0y z" gives a token of three characters and then "z". The
// explicit lengths are needed because a string built from a plain literal would stop at the zero
// byte.
TEST(Tokens, AnyWhiteSpaceSeparates) {
  struct Case {
    std::string line;
    std::vector<std::string> want;
  } cases[] = {
      {"12 0 5 7 ", {"12", "0", "5", "7"}},
      {"1\t2 3", {"1", "2", "3"}},
      {"\t\v\f\r 3  \r", {"3"}},
      {"a\tb\rc\fd\ve", {"a", "b", "c", "d", "e"}},
      {"", {}},
      {" \t ", {}},
      {std::string("x\0y z", 5), {std::string("x\0y", 3), "z"}},
  };
  for (const Case &c : cases) EXPECT_EQ(tokens(c.line), c.want) << c.line;
}

// The line that ends the partitions, for the programs' reader and the runner's cutter alike: its
// first token begins with "A", whatever white space comes before it; the cutter asks with the
// first character after the leading white space alone.
TEST(EndOfPartitions, FirstTokenBeginsWithA) {
  // Two cases guard the comparison itself. "\xc1" is "A" with the top bit set, so a test that
  // looked at seven bits only would accept it. In "\0A" the zero byte is not skipped as white
  // space, so it begins the first token and the answer is no.
  struct Case {
    std::string line;
    bool ends;
  } cases[] = {
      {"A", true},         {"A\n", true},
      {"  A 3 4\n", true}, {"\t\r\v\fAbc", true},
      {"Axyz 1", true},    {"", false},
      {"\n", false},       {" \t \n", false},
      {"a", false},        {"3 A", false},
      {"B A", false},      {"+A", false},
      {"\xc1", false},     {std::string("\0A", 2), false},
  };
  for (const Case &c : cases) EXPECT_EQ(text::ends_partitions(c.line), c.ends) << c.line;
  // A view of one character with no zero byte after it: the function has to keep within the view's
  // length.
  const char first = 'A';
  EXPECT_TRUE(text::ends_partitions({&first, 1}));
  // These two are checked while compiling, so ends_partitions has to stay usable in constant
  // expressions, and a changed score text stops the build instead of failing a run.
  static_assert(text::ends_partitions(" A"));
  static_assert(text::kNoDerivationText == "999999");
}

// Three outcomes are told apart, and the value is set in each: the number itself, the nearest
// int64_t limit when out of range, and 0 when the token is no number. The whole token decides, so
// "99999999999999999999x" is not a number although its digits alone would be out of range.
TEST(WholeNumbers, SignAndDigitsOnly) {
  using text::Whole;
  struct Case {
    const char *token;
    Whole kind;
    int64_t value;
  } cases[] = {
      {"42", Whole::kNumber, 42},
      {"-7", Whole::kNumber, -7},
      {"+8", Whole::kNumber, 8},
      {"007", Whole::kNumber, 7},
      {"0", Whole::kNumber, 0},
      {"-0", Whole::kNumber, 0},
      {"999999999999999999", Whole::kNumber, 999999999999999999},
      {"9223372036854775807", Whole::kNumber, INT64_MAX},
      {"-9223372036854775808", Whole::kNumber, INT64_MIN},
      {"00000000000000000000000000042", Whole::kNumber, 42},
      {"9223372036854775808", Whole::kOutOfRange, INT64_MAX},
      {"-9223372036854775809", Whole::kOutOfRange, INT64_MIN},
      {"99999999999999999999", Whole::kOutOfRange, INT64_MAX},
      {"184467440737095516160", Whole::kOutOfRange, INT64_MAX},  // wraps past 2^64 * 10
      {"", Whole::kNotNumber, 0},
      {"-", Whole::kNotNumber, 0},
      {"+", Whole::kNotNumber, 0},
      {"x", Whole::kNotNumber, 0},
      {"12abc", Whole::kNotNumber, 0},
      {"1,2", Whole::kNotNumber, 0},
      {"1e5", Whole::kNotNumber, 0},
      {"0x10", Whole::kNotNumber, 0},
      {"3.0", Whole::kNotNumber, 0},
      {"--3", Whole::kNotNumber, 0},
      {"+-3", Whole::kNotNumber, 0},
      {" 3", Whole::kNotNumber, 0},
      {"3 ", Whole::kNotNumber, 0},
      {"A", Whole::kNotNumber, 0},
      {"99999999999999999999x", Whole::kNotNumber, 0},
      {"\xd9\x41", Whole::kNotNumber, 0},
  };
  for (const Case &c : cases) {
    // No case expects -1, so a reader that left v untouched on a refused token would fail here.
    int64_t v = -1;
    EXPECT_EQ(text::read_whole(c.token, v), c.kind) << c.token;
    EXPECT_EQ(v, c.value) << c.token;
  }
}

// The lines and their numbers run in parallel: numbers[i] is what line() returned right after
// lines[i] was read.
struct Got {
  std::vector<std::string> lines;
  std::vector<long> numbers;
  bool failed = false;
  std::string error;
};

// Each line is copied out, so the result can outlive the reader, as it does in read_text. The loop
// ends the same way at the end of the input and on an error, so failed() is asked only afterwards.
Got read_all(text::LineReader &r) {
  Got g;
  std::string_view line;
  while (r.next(line)) {
    g.lines.emplace_back(line);
    g.numbers.push_back(r.line());
  }
  g.failed = r.failed();
  g.error = r.error();
  return g;
}

// Reads the bytes from a regular file with the reader's default treatment of gzip, so callers can
// pass plain text or the result of gzip() and get lines of text either way.
Got read_text(const std::string &bytes) {
  TempFile f(bytes);
  text::LineReader r(fileno(f.fp));
  return read_all(r);
}

// Compresses the text into one complete gzip member in a single deflate call. Adding 16 to the
// window bits asks zlib for the gzip header and trailer instead of its own format. Level 0 stores
// the data without compressing it.
std::string gzip(const std::string &text, int level = 6) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The output has to hold the whole result, because deflate is called just once: with too little
  // room it would return Z_OK and not Z_STREAM_END.
  std::string out(deflateBound(&zs, text.size()) + 32, '\0');
  // The cast drops const only to fit the type of next_in; deflate reads its input and does not
  // write to it.
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // The buffer was sized by an upper bound, so it is cut to the bytes really written. Leftover
  // zero bytes would count as data after the end of the member.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

using Lines = std::vector<std::string>;

// A final line counts with or without its line end, so "1 2\n\n3" gives the same three lines as
// with "\n" added. The empty text has no lines, but a lone "\n" is one empty line. Only "\n" is
// taken off: a carriage return or a zero byte stays in the line.
TEST(LineReader, WholeLinesAndTheirNumbers) {
  struct Case {
    std::string text;
    Lines want;
  } cases[] = {
      {"1 2\n\n3", {"1 2", "", "3"}},
      {"1 2\n\n3\n", {"1 2", "", "3"}},
      {"", {}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
      {std::string(3'000'000, '7') + "\nnext", {std::string(3'000'000, '7'), "next"}},
  };
  for (const Case &c : cases) {
    const Got g = read_text(c.text);
    EXPECT_EQ(g.lines, c.want) << c.text.substr(0, 20);
    // Lines are numbered from 1 and empty ones count, so the expected numbers are simply 1 to the
    // number of lines.
    std::vector<long> numbers;
    for (size_t i = 0; i < c.want.size(); ++i) numbers.push_back(static_cast<long>(i + 1));
    EXPECT_EQ(g.numbers, numbers);
    EXPECT_FALSE(g.failed);
  }
}

TEST(LineReader, ManyLinesAcrossRefills) {
  std::string text;
  Lines want;
  for (int i = 0; i < 300'000; ++i) {
    // The 0 to 22 trailing spaces vary the line length, so in about 5.3 million bytes the line
    // ends fall at many different places against the reader's buffer. They also show that trailing
    // spaces are kept.
    want.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 23), ' '));
    text += want.back() + "\n";
  }
  EXPECT_EQ(read_text(text).lines, want);
  EXPECT_EQ(read_text(gzip(text)).lines, want);
}

// In the concatenated case the line "3\t4" begins in the first member and ends in the second, so
// the end of a member must not end a line.
TEST(LineReader, GzipIsReadAsItsText) {
  const std::string text = "1 2\n3\t4\n" + std::string(200'000, '5') + "\nlast";
  const Lines want = {"1 2", "3\t4", std::string(200'000, '5'), "last"};
  EXPECT_EQ(read_text(gzip(text)).lines, want);
  EXPECT_EQ(read_text(gzip(text, 0)).lines, want);  // stored, not compressed
  // Concatenated gzip files are one text.
  EXPECT_EQ(read_text(gzip("1 2\n3") + gzip("\t4\n")).lines, (Lines{"1 2", "3\t4"}));
  // A gzip member holding no text is valid input: no lines and no error, just as for an empty
  // plain file.
  EXPECT_TRUE(read_text(gzip("")).lines.empty());
  EXPECT_FALSE(read_text(gzip("")).failed);
  // Only the first two bytes tell: a text beginning with other bytes is plain.
  EXPECT_EQ(read_text("\x1f\x8a 1\n").lines, (Lines{"\x1f\x8a 1"}));
  // With a single byte there is no second one to compare, so the text stays plain even though it
  // begins like gzip data.
  EXPECT_EQ(read_text("\x1f").lines, (Lines{"\x1f"}));
}

// Damaged input may still yield the lines decoded before the damage, but not a part of a line.
// That is why each line received is compared with the full line that the formula gives for its
// index.
TEST(LineReader, BadGzipFailsAfterWholeLinesOnly) {
  std::string text;
  for (int i = 0; i < 20'000; ++i) text += std::to_string(i * 7919) + " 12 13\n";
  const std::string z = gzip(text);
  const Got cut = read_text(z.substr(0, z.size() / 2));
  EXPECT_TRUE(cut.failed);
  EXPECT_EQ(cut.error, "the gzip data is cut short");
  // Without this the loop below could pass by checking no lines at all.
  ASSERT_FALSE(cut.lines.empty());
  for (size_t i = 0; i < cut.lines.size(); ++i) {
    EXPECT_EQ(cut.lines[i], std::to_string(i * 7919) + " 12 13");
  }
  std::string broken = z;
  // An exclusive or with a nonzero value changes the byte whatever it was, so the data is sure to
  // differ. Only the failure is checked and not its text, since where the damage is noticed
  // depends on the data.
  broken[z.size() / 2] = static_cast<char>(broken[z.size() / 2] ^ 0x55);
  broken[z.size() / 2 + 1] = static_cast<char>(broken[z.size() / 2 + 1] ^ 0x55);
  const Got bad = read_text(broken);
  EXPECT_TRUE(bad.failed);
  // The member before the extra bytes is complete, so this checks that what follows it is reported
  // and not silently dropped.
  const Got trailing = read_text(z + "garbage");
  EXPECT_TRUE(trailing.failed);
  EXPECT_EQ(trailing.error, "the gzip data is corrupt");
}

// A pipe whose writing end a thread fills with the chunks, pausing between them.
struct Pipe {
  // An end holding -1 is skipped by the destructor, which lets close_write close the writing end
  // early without a second close.
  int fd[2] = {-1, -1};
  // EXPECT and not ASSERT, because the ASSERT macros of GoogleTest return from the function and
  // cannot be used in a constructor.
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  // A write may accept only a part of the bytes, so the loop continues from where the last one
  // stopped. When the pipe is full it blocks, so a text larger than the pipe has to be written
  // from another thread than the reading one.
  void write_all(const std::string &s) {
    for (size_t done = 0; done < s.size();) {
      const ssize_t n = ::write(fd[1], s.data() + done, s.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }
  // The reader sees the end of the input only once the writing end is closed. Setting -1 keeps the
  // destructor from closing a descriptor number that may be in use again by then.
  void close_write() {
    close(fd[1]);
    fd[1] = -1;
  }
};

// Writing and reading share one thread, so a reader that tried to fill its buffer before giving a
// line would wait forever here: nobody else could write the missing bytes.
TEST(LineReader, APipeGivesEachLineAsSoonAsItHasArrived) {
  for (bool compressed : {false, true}) {
    Pipe p;
    text::LineReader r(p.fd[0]);
    int waits = 0;
    std::string_view line;
    for (int i = 1; i <= 4; ++i) {
      const std::string text = std::to_string(i) + " 5\n";
      if (compressed) {
        // A gzip member for every line: each is complete when it arrives.
        p.write_all(gzip(text));
      } else {
        p.write_all(text);
      }
      ASSERT_TRUE(r.next(line)) << i;
      EXPECT_EQ(line, std::to_string(i) + " 5");
    }
    // Nothing has come yet: the hook runs before the read waits (here it writes the line).
    r.set_wait_hook([&] {
      // Only the first run writes, so the next call below gets exactly one line. If the hook did
      // not run before the read, that read would block for good.
      if (waits++ == 0) p.write_all(compressed ? gzip("9\n") : "9\n");
    });
    ASSERT_TRUE(r.next(line));
    EXPECT_EQ(line, "9");
    // Checked before the pipe is closed, because a later read may run the hook again.
    EXPECT_EQ(waits, 1);
    p.close_write();
    EXPECT_FALSE(r.next(line));
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.compressed(), compressed);
  }
}

// The text is about 744,000 bytes, more than a Linux pipe holds by default, so it is written by a
// thread while this one reads. Plain or compressed, the lines must equal those that the plain text
// gives from a regular file.
TEST(LineReader, APipeGivesTheLinesOfAFile) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::string(static_cast<size_t>(i % 301), 'x') + "\n";
  text += "end";
  for (const std::string &bytes : {text, gzip(text)}) {
    Pipe p;
    std::thread writer([&] {
      // Chunks of 4093 bytes do not line up with lines or with powers of two, so they end in the
      // middle of lines. Since 4093 leaves 5 when divided by 7, the pause comes after every
      // seventh chunk.
      for (size_t at = 0; at < bytes.size(); at += 4093) {
        p.write_all(bytes.substr(at, 4093));
        if (at % 7 == 0) std::this_thread::sleep_for(100us);
      }
      p.close_write();
    });
    text::LineReader r(p.fd[0]);
    const Got g = read_all(r);
    writer.join();
    EXPECT_EQ(g.lines, read_text(text).lines);
  }
}

// What next_block gives: the blocks, where they begin, the lines before and up to their ends,
// and whether every block was followed by kPadding zero bytes.
struct Blocks {
  // The vectors run in parallel, one entry for each block, and expect_blocks_of relies on that.
  std::vector<std::string> blocks;
  std::vector<uint64_t> offsets;
  std::vector<long> lines_before, lines_to_end;
  bool padded = true;
  bool failed = false;
  std::string error;
};

// Copies each block and notes its position and counts before asking for the next. The padding
// check reads beyond the block's length, which is allowed only because the reader promises
// kPadding readable bytes there.
Blocks read_blocks(text::LineReader &r) {
  Blocks b;
  const char *data;
  size_t len;
  while (r.next_block(data, len)) {
    b.blocks.emplace_back(data, len);
    b.offsets.push_back(r.block_offset());
    b.lines_before.push_back(r.lines_before_block());
    b.lines_to_end.push_back(r.line());
    for (size_t i = 0; i < text::LineReader::kPadding; ++i)
      b.padded = b.padded && data[len + i] == 0;
  }
  b.failed = r.failed();
  b.error = r.error();
  return b;
}

// Unlike read_text, this leaves gzip bytes as they are unless the caller asks for their text.
Blocks blocks_of_file(const std::string &bytes, text::Gzip gzip = text::Gzip::kAsIs) {
  TempFile f(bytes);
  text::LineReader r(fileno(f.fp), gzip);
  return read_blocks(r);
}

long newlines(std::string_view s) {
  return static_cast<long>(std::count(s.begin(), s.end(), '\n'));
}

// What every reading of text in blocks keeps: the blocks are the text, in order, none empty;
// each ends right after a line end, but the last may end the text without one; the offsets and
// line counts add up; the padding is there.
void expect_blocks_of(const Blocks &b, const std::string &text, const std::string &what) {
  std::string joined;
  long lines = 0;
  for (size_t i = 0; i < b.blocks.size(); ++i) {
    const std::string &block = b.blocks[i];
    // Has to stop the check: back() on an empty string, used below, is undefined.
    ASSERT_FALSE(block.empty()) << what << ", block " << i;
    if (i + 1 < b.blocks.size()) {
      EXPECT_EQ(block.back(), '\n') << what << ", block " << i;
    }
    EXPECT_EQ(b.offsets[i], joined.size()) << what << ", block " << i;
    EXPECT_EQ(b.lines_before[i], lines) << what << ", block " << i;
    // A block without a final line end holds one more line than it has line ends. For "1 2\n3" in
    // the blocks "1 2\n" and "3", the lines before are 0 and 1, the lines up to the end 1 and 2,
    // and the offsets 0 and 4.
    lines += newlines(block) + (block.back() != '\n');
    EXPECT_EQ(b.lines_to_end[i], lines) << what << ", block " << i;
    joined += block;
  }
  EXPECT_EQ(joined, text) << what;
  EXPECT_TRUE(b.padded) << what;
  EXPECT_FALSE(b.failed) << what << ": " << b.error;
}

TEST(LineReader, OpensByNameOrStandardInput) {
  // mkdtemp writes the chosen name over the X characters, so this must be an array and not a
  // pointer to a literal.
  char dir[] = "/tmp/text_test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/f.txt";
  {
    FILE *f = std::fopen(file.c_str(), "w");
    std::fputs("1\n2\n", f);
    std::fclose(f);
  }
  text::LineReader named(file);
  EXPECT_EQ(named.open_error(), 0);
  EXPECT_EQ(read_all(named).lines, (Lines{"1", "2"}));

  text::LineReader missing(std::string(dir) + "/none");
  EXPECT_EQ(missing.open_error(), ENOENT);
  std::string_view line;
  EXPECT_FALSE(missing.next(line));

  // The braces matter: with parentheses this line would declare a function named folder. A
  // directory can be opened for reading, so open_error is 0 and the error appears only at the
  // first read.
  text::LineReader folder{std::string(dir)};
  EXPECT_EQ(folder.open_error(), 0);
  const Got g = read_all(folder);
  EXPECT_TRUE(g.failed);
  EXPECT_EQ(g.error, std::strerror(EISDIR));
  text::LineReader folder_blocks(std::string(dir), text::Gzip::kAsIs);
  const Blocks b = read_blocks(folder_blocks);
  EXPECT_TRUE(b.blocks.empty());
  EXPECT_TRUE(b.failed);
  EXPECT_EQ(b.error, std::strerror(EISDIR));
  text::LineReader missing_blocks(std::string(dir) + "/none", text::Gzip::kAsIs);
  EXPECT_TRUE(read_blocks(missing_blocks).blocks.empty());

  // Descriptor 0 is swapped for the file while "-" is tested, and a copy of the old one is kept so
  // that later tests get their standard input back.
  const int saved = dup(0);
  const int in = open(file.c_str(), O_RDONLY);
  dup2(in, 0);
  {
    text::LineReader standard("-");
    EXPECT_EQ(read_all(standard).lines, (Lines{"1", "2"}));
  }
  // The first reader moved the position shared by descriptor 0 to the end of the file, so it is
  // set back for the second. This also needs the first reader to leave descriptor 0 open when it
  // is destroyed.
  lseek(0, 0, SEEK_SET);
  {
    text::LineReader standard("-", text::Gzip::kAsIs);
    expect_blocks_of(read_blocks(standard), "1\n2\n", "standard input");
  }
  dup2(saved, 0);
  close(saved);
  close(in);
  unlink(file.c_str());
  rmdir(dir);
}

// One line is taken first, so rest_is_blank judges what follows it, whether already buffered or
// still to be read, as with the three million spaces. A zero byte does not count as blank.
TEST(LineReader, RestIsBlank) {
  struct Case {
    std::string rest;
    bool blank;
  } cases[] = {
      {"", true},
      {" \n\t\r\n \f\v", true},
      {"\n\nx", false},
      {"  A\n", false},
      {std::string(3'000'000, ' '), true},
      {std::string(1, '\0'), false},
  };
  for (const Case &c : cases) {
    for (bool compressed : {false, true}) {
      const std::string text = "A\n" + c.rest;
      TempFile f(compressed ? gzip(text) : text);
      text::LineReader r(fileno(f.fp));
      std::string_view line;
      ASSERT_TRUE(r.next(line));
      EXPECT_EQ(r.rest_is_blank(), c.blank) << c.rest.substr(0, 10);
    }
  }
}

// The count includes line ends: "12 3\n" ends at 5, the empty line at 6, "456\n" at 10 and the
// unended "7" at 11. For gzip input the count is of compressed bytes, so it is compared only at
// the end, with the file's size.
TEST(LineReader, ConsumedCountsTheBytesOfTheFile) {
  const std::string text = "12 3\n\n456\n7";
  TempFile f(text);
  text::LineReader r(fileno(f.fp));
  std::string_view line;
  std::vector<uint64_t> at;
  while (r.next(line)) at.push_back(r.consumed());
  EXPECT_EQ(at, (std::vector<uint64_t>{5, 6, 10, 11}));
  const std::string z = gzip(text);
  TempFile g(z);
  text::LineReader rz(fileno(g.fp));
  while (rz.next(line)) {
  }
  EXPECT_EQ(rz.consumed(), z.size());
}

TEST(NextBlock, WholeLinesOfARegularFile) {
  std::string many;
  for (int i = 0; i < 300'000; ++i) many += std::to_string(i) + std::string(i % 23, ' ') + "\n";
  struct Case {
    std::string text;
    size_t blocks;  // 0: not checked (several)
  } cases[] = {
      {"", 0},
      {"\n", 1},
      {"1 2\n3", 2},  // the last line is known to be whole only at the end of the input
      {"1 2\n3\n", 1},
      {"\n\n\n", 1},
      {std::string("1\0 2\n\0\n", 7), 1},
      {many, 0},
      {many + "no line end", 0},
  };
  for (const Case &c : cases) {
    const std::string what = '"' + c.text.substr(0, 20) + '"';
    const Blocks b = blocks_of_file(c.text);
    expect_blocks_of(b, c.text, what);
    // Zero in the case table means that the number of blocks is not checked, so the empty text
    // needs its own check.
    if (c.text.empty()) {
      EXPECT_TRUE(b.blocks.empty());
    }
    if (c.blocks > 0) {
      EXPECT_EQ(b.blocks.size(), c.blocks) << what;
    }
  }
  // A large file comes in blocks of about a read, not a line at a time.
  EXPECT_LT(blocks_of_file(many).blocks.size(), 10u);
}

// The long line is tried in the middle, alone, last without a line end, and first with one, since
// growing the block and ending the input can meet in different ways.
TEST(NextBlock, ALineLongerThanABlockGrowsIt) {
  const std::string long_line(3'000'000, '7');
  for (const std::string &text :
       {"a\n" + long_line + "\nb\n", long_line, "1\n" + long_line, long_line + "\n"}) {
    const Blocks b = blocks_of_file(text);
    expect_blocks_of(b, text, "a long line of " + std::to_string(text.size()));
    // The long line is whole in one block.
    bool whole = false;
    for (const std::string &block : b.blocks) whole = whole || block.find(long_line) != block.npos;
    EXPECT_TRUE(whole);
  }
}

// Blocks cut at white space (the tables of numbers): a line that fills the buffer is not held
// whole but cut after its last white space, or, in a run without any, where the buffer ends;
// the blocks still are the text, and the lines before each count the line ends before it.
TEST(NextBlock, CutAtWhiteSpaceHoldsNoLongLineWhole) {
  // A carriage return is a place to cut but not a line end, so the line count stays 0 throughout
  // cr_only. The zero bytes of nul_tail are not white space, so that run has to be cut where the
  // buffer ends.
  std::string numbers, cr_only;
  for (int i = 0; i < 500'000; ++i) numbers += std::to_string(i) + ' ';
  for (int i = 0; i < 500'000; ++i) cr_only += std::to_string(i) + " 1\r";
  const std::string nul_tail = "1 2\n3 4\n" + std::string(5'000'000, '\0');
  const std::string run = "5\n" + std::string(3'000'000, '7') + " 8\n9";
  for (const std::string &text : {numbers, cr_only, nul_tail, run, numbers + "\n" + numbers}) {
    const std::string what = "a text of " + std::to_string(text.size());
    TempFile f(text);
    text::LineReader r(fileno(f.fp), text::Gzip::kAsIs);
    r.cut_at_white_space();
    const Blocks b = read_blocks(r);
    std::string joined;
    size_t longest = 0;
    for (size_t i = 0; i < b.blocks.size(); ++i) {
      const std::string &block = b.blocks[i];
      ASSERT_FALSE(block.empty()) << what;
      EXPECT_EQ(b.offsets[i], joined.size()) << what;
      // Only line ends are counted here, without the extra line that expect_blocks_of adds for an
      // unended block, because a block may now stop in the middle of a line.
      EXPECT_EQ(b.lines_before[i], newlines(joined)) << what << ", block " << i;
      // Cut after white space, unless inside a run without any that fills the buffer.
      if (i + 1 < b.blocks.size() && !text::is_space(block.back())) {
        EXPECT_FALSE(text::is_space(b.blocks[i + 1].front())) << what;
        // A cut inside a run is accepted only for a block of at least 1,048,576 bytes; a shorter
        // one would mean that a number was split without need.
        EXPECT_GE(block.size(), size_t{1} << 20) << what;
      }
      longest = std::max(longest, block.size());
      joined += block;
    }
    EXPECT_EQ(joined, text) << what;
    EXPECT_TRUE(b.padded) << what;
    // At most 2,097,152 bytes, so the run of three million digits cannot sit in one block.
    EXPECT_LE(longest, size_t{2} << 20) << what;
    EXPECT_GT(b.blocks.size(), 1u) << what;
  }
}

// The compressed bytes contain "\n" only by chance, and the rules for blocks must hold for them
// too. compressed() stays false, as nothing was unpacked.
TEST(NextBlock, GzipAsIsIsItsBytes) {
  std::string text;
  for (int i = 0; i < 50'000; ++i) text += std::to_string(i * 7919) + " 12 13\n";
  const std::string z = gzip(text);
  TempFile f(z);
  text::LineReader raw(fileno(f.fp), text::Gzip::kAsIs);
  expect_blocks_of(read_blocks(raw), z, "gzip as it is");
  EXPECT_FALSE(raw.compressed());
  // Read as its text, the same blocks of lines as the plain file.
  expect_blocks_of(blocks_of_file(z, text::Gzip::kText), text, "gzip as text");
}

TEST(NextBlock, APipeGivesTheLinesThatHaveArrived) {
  Pipe p;
  text::LineReader r(p.fd[0], text::Gzip::kAsIs);
  const char *data;
  size_t len;
  p.write_all("1 2\n3");
  ASSERT_TRUE(r.next_block(data, len));
  EXPECT_EQ(std::string_view(data, len), "1 2\n");
  p.write_all(" 4\n5\n6");
  ASSERT_TRUE(r.next_block(data, len));
  EXPECT_EQ(std::string_view(data, len), "3 4\n5\n");
  EXPECT_EQ(r.lines_before_block(), 1);
  EXPECT_EQ(r.block_offset(), 4u);
  p.close_write();
  ASSERT_TRUE(r.next_block(data, len));
  EXPECT_EQ(std::string_view(data, len), "6");
  EXPECT_EQ(r.line(), 4);
  EXPECT_FALSE(r.next_block(data, len));
  EXPECT_FALSE(r.failed());
}

TEST(NextBlock, APipeGivesTheBytesOfAFile) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::string(static_cast<size_t>(i % 301), 'x') + "\n";
  // The line of 200,000 characters spans about 49 chunks, so the reader has to keep collecting
  // across many reads before it can give a block that holds it.
  text += std::string(200'000, 'y') + "\nend";
  Pipe p;
  std::thread writer([&] {
    for (size_t at = 0; at < text.size(); at += 4093) {
      p.write_all(text.substr(at, 4093));
      if (at % 7 == 0) std::this_thread::sleep_for(100us);
    }
    p.close_write();
  });
  text::LineReader r(p.fd[0], text::Gzip::kAsIs);
  const Blocks b = read_blocks(r);
  writer.join();
  expect_blocks_of(b, text, "pipe");
}

// Pieces of at most 799 characters, the line end included; a line's later pieces keep its
// number, and only its first piece is marked as the start of a long line.
TEST(Pieces, CutAtLineEndsOrAfter799Characters) {
  // The long line is 1701 characters with its line end, which makes pieces of 799, 799 and 103.
  const std::string text = "a b\n" + std::string(1700, 'x') + "\n\nend";
  struct Piece {
    size_t length;
    long line;
    bool first_long;
  };
  std::vector<Piece> got;
  // Keeps the line number from one piece to the next, so the pieces must be passed in order and
  // without gaps.
  text::PieceLines lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t n = text::piece_length(text.data() + pos, text.size() - pos);
    pos += n;
    // pos has already moved past the piece, so pos - n is its start, and the last argument says
    // whether any text follows it.
    const bool first_long = lines.take(text.data() + pos - n, n, pos < text.size());
    got.push_back({n, lines.line(), first_long});
  }
  const std::vector<Piece> want = {{4, 1, false},   {799, 2, true}, {799, 2, false},
                                   {103, 2, false}, {1, 3, false},  {3, 4, false}};
  // Stops on a wrong count, because the loop below indexes got by the size of want.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].length, want[i].length) << i;
    EXPECT_EQ(got[i].line, want[i].line) << i;
    EXPECT_EQ(got[i].first_long, want[i].first_long) << i;
  }
}

// The texts are compared whole, so any change of wording has to be made here too. The cases also
// fix the finer rules: control characters, quotes and backslashes appear as \x and two hex digits,
// not_whole shortens a token of 70 characters to 64 and "..." while quoted does not, and "value"
// or "values" follows the count.
TEST(Messages, Texts) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {text::cannot_read("needprobs", "nope.txt", ENOENT),
       "couldn't read needprobs: nope.txt: No such file or directory\n"},
      {text::cannot_read("partitions", "p.gz", "the gzip data is corrupt"),
       "couldn't read partitions: p.gz: the gzip data is corrupt\n"},
      {text::not_given("needprobs", "needfile", "scorecost"),
       "couldn't read needprobs: no --needfile given (scorecost --help lists the options)\n"},
      {text::not_whole("partfile p.txt", 3, "1,2", "999999"),
       "partfile p.txt line 3: '1,2' is not a whole number; scored 999999\n"},
      {text::not_whole("partfile p.txt", 3, std::string("a\tb\x01", 4), "nan"),
       "partfile p.txt line 3: 'a\\x09b\\x01' is not a whole number; scored nan\n"},
      {text::not_whole("p", 1, std::string(70, 'x'), "nan"),
       "p line 1: '" + std::string(64, 'x') + "...' is not a whole number; scored nan\n"},
      {text::a_line_ends("partfile p.txt", 9),
       "partfile p.txt line 9: a line beginning with \"A\" ends the partitions; the lines after "
       "it are not read\n"},
      {text::refused_summary("scorecost", 2, 10, "nan"),
       "scorecost: 2 of 10 lines refused (scored nan); see the messages above\n"},
      {text::enumeration_outside("partfile p", 2, "99999999999999999999", 779999, "999999"),
       "partfile p line 2: enumeration number 99999999999999999999 outside 1..779999; scored "
       "999999\n"},
      {text::named_twice("partfile p", 2, 17, "3", "+3", "999999"),
       "partfile p line 2: concept 17 named twice (enumeration numbers 3 and +3); scored 999999\n"},
      {text::no_compex_line("partfile p", 4, "-3"),
       "partfile p line 4: category -3 has no compex line; counted as empty\n"},
      {text::need_above_one(12, 3),
       "12 need values above 1, the first 3; need values are probabilities"},
      {text::need_above_one(1, 1.5), "1 need value above 1: 1.5; need values are probabilities"},
      {text::at_line("depfile d", 7) + text::long_line(),
       "depfile d line 7: longer than 799 characters; read in pieces"},
      {text::reading_stops("x\"\\\n"),
       "\"x\\x22\\x5c\\x0a\" is not a number; the reading stops there and the rest of the file is "
       "ignored"},
      {text::quoted(std::string(70, 'y')), '"' + std::string(70, 'y') + '"'},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
