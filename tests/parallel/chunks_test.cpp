// partscore-parallel's parts: the cut where the programs stop reading and the chunks, the job log,
// the translation of the chunks' messages and their summaries, and the options that stop a
// program.
#include "parallel/chunks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The expected result of one split. chunks and lines run in parallel, so lines[i] counts the lines
// of chunks[i]. A stop_line of 0 means no stopping line was met; the defaults let a case leave out
// the last two fields.
struct Want {
  std::vector<std::string> chunks;
  std::vector<long> lines;  // lines of each chunk
  long stop_line = 0;
  bool text_after = false;
};

// Splits text read in pieces of at most step bytes.
parallel::Cut cut(const std::string &text, uint64_t size, std::vector<std::string> &data,
                  size_t step) {
  // The reader's position in text, kept outside the lambda so that it carries over from one read
  // to the next.
  size_t at = 0;
  parallel::Cut out;
  EXPECT_TRUE(parallel::split(
      [&](char *buf, size_t n) {
        // A read gives the smallest of what was asked for, the step and what is left. Once the
        // text is used up this is 0, which split has to take as the end of the input.
        const size_t m = std::min({n, step, text.size() - at});
        std::memcpy(buf, text.data() + at, m);
        at += m;
        return static_cast<long>(m);
      },
      size, out,
      [&](size_t k, const char *p, size_t n) {
        // Chunk numbers k start at 1 and one chunk may arrive in several calls, so a string is
        // added when its number first appears and appended to after that. One string is added at a
        // time, so the numbers must come without gaps or data[k - 1] would be out of range.
        if (data.size() < k) data.emplace_back();
        data[k - 1].append(p, n);
        return true;
      }));
  return out;
}

// A chunk takes whole lines until it holds at least size bytes. With size 4, "a\nbb\nc\ndd\ne\n"
// closes after "bb\n" at 5 bytes, again after "dd\n", and the remaining "e\n" forms a short last
// chunk. The line that stops the reading belongs to no chunk.
TEST(Split, WholeLinesUpToTheFirstLineBeginningWithA) {
  const std::string line(2000, '4');  // a line longer than any piece
  struct Case {
    const char *what;
    // A std::string rather than a C string, so that a case can hold a zero byte; it is then built
    // with an explicit length, as a bare literal would end at the zero.
    std::string text;
    uint64_t size;
    // In the expected values text_after tells whether anything but white space follows the
    // stopping line. The rest of that line does not count: "A 5" followed by blank lines gives
    // false.
    Want want;
  } cases[] = {
      {"lines shorter than the size",
       "a\nbb\nc\ndd\ne\n",
       4,
       {{"a\nbb\n", "c\ndd\n", "e\n"}, {2, 2, 1}}},
      {"the size ends at a line end", "abc\nd\n", 4, {{"abc\n", "d\n"}, {1, 1}}},
      {"a long line stays whole",
       "a\n" + line + "\nb\n",
       3,
       {{"a\n" + line + "\n", "b\n"}, {2, 1}}},
      {"no line end at the end", "a\nb\nccc", 2, {{"a\n", "b\n", "ccc"}, {1, 1, 1}}},
      {"blank text at the end is a line", "a\n  ", 100, {{"a\n  "}, {2}}},
      {"empty file", "", 4, {{}, {}}},
      {"empty lines", "\n\n\n\n\n", 2, {{"\n\n", "\n\n", "\n"}, {2, 2, 1}}},
      {"size 1: a chunk per line", "a\n\nb\n", 1, {{"a\n", "\n", "b\n"}, {1, 1, 1}}},
      {"A first: nothing, text after", "A\n1 2\n", 4, {{}, {}, 1, true}},
      {"A alone at the end", "1\n2\nA\n", 100, {{"1\n2\n"}, {2}, 3, false}},
      {"A followed by blank lines only", "1\nA 5\n \n\t\n", 100, {{"1\n"}, {1}, 2, false}},
      {"A without a line end", "1\nA", 100, {{"1\n"}, {1}, 2, false}},
      {"A after spaces", "1\n   A 2\n3\n", 100, {{"1\n"}, {1}, 2, true}},
      {"A after a tab", "1\n\tA\n3\n", 100, {{"1\n"}, {1}, 2, true}},
      {"A after other white space", "1\n\r\v\fAx\n3\n", 100, {{"1\n"}, {1}, 2, true}},
      {"A not first is no stop", "1 A\n2\nAx\n3\n", 100, {{"1 A\n2\n"}, {2}, 3, true}},
      {"A inside a long line is no stop",
       line + " A 5\n1\n",
       100,
       {{line + " A 5\n", "1\n"}, {1, 1}}},
      {"a line end then A closes the chunk there",
       "1 2\n3\nA\n9\n",
       4,
       {{"1 2\n", "3\n"}, {1, 1}, 3, true}},
      {"a zero byte is a token's character",
       std::string("\0A\nA\n", 5),
       100,
       {{std::string("\0A\n", 3)}, {1}, 2, false}},
  };
  for (const auto &c : cases) {
    // The result must not depend on how the input is divided into reads. A step of 1 puts a read
    // boundary between any two bytes, so a line end and the A after it arrive apart; the largest
    // step exceeds all the texts here.
    for (size_t step : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      std::vector<std::string> data;
      const parallel::Cut got = cut(c.text, c.size, data, step);
      const std::string what =
          std::string(c.what) + ", read " + std::to_string(step) + " at a time";
      EXPECT_EQ(data, c.want.chunks) << what;
      EXPECT_EQ(got.stop_line, c.want.stop_line) << what;
      EXPECT_EQ(got.text_after, c.want.text_after) << what;
      // This has to be an ASSERT, because the loop below indexes the expected chunks with the
      // count that split returned.
      ASSERT_EQ(got.chunks.size(), c.want.chunks.size()) << what;
      uint64_t offset = 0;
      long first = 1;
      for (size_t i = 0; i < got.chunks.size(); ++i) {
        const auto &k = got.chunks[i];
        EXPECT_EQ(k.offset, offset) << what << " chunk " << i + 1;
        EXPECT_EQ(k.length, c.want.chunks[i].size()) << what << " chunk " << i + 1;
        EXPECT_EQ(k.first_line, first) << what << " chunk " << i + 1;
        EXPECT_EQ(k.lines, c.want.lines[i]) << what << " chunk " << i + 1;
        // Computed afresh from the expected text in a single add, so it also shows that the
        // chunk's checksum does not depend on the size of the reads.
        parallel::Checksum sum;
        sum.add(c.want.chunks[i].data(), c.want.chunks[i].size());
        EXPECT_EQ(k.checksum, sum.text()) << what << " chunk " << i + 1;
        offset += k.length;
        first += k.lines;
      }
      // The checksum of the whole input covers what follows the stop too.
      parallel::Checksum whole;
      whole.add(c.text.data(), c.text.size());
      EXPECT_EQ(got.checksum, whole.text()) << what;
    }
  }
}

// The first read delivers a complete line and the second fails. split must return false even
// though usable text came before the error, or a truncated input would pass for a whole one.
TEST(Split, AReadErrorFails) {
  parallel::Cut out;
  int calls = 0;
  EXPECT_FALSE(parallel::split(
      [&](char *buf, size_t) {
        // The L suffixes matter: a lambda's return type is deduced, and both returns must have the
        // same type, here long.
        if (calls++ > 0) return -1L;
        buf[0] = '1';
        buf[1] = '\n';
        return 2L;
      },
      100, out, [](size_t, const char *, size_t) { return true; }));
}

// The text form is the hash in hexadecimal, a space and the number of bytes. The two fixed values
// pin this form, so a change of the algorithm or the layout shows up here.
TEST(Checksum, SeesEveryByteAndTheLength) {
  auto sum = [](const std::string &s) {
    parallel::Checksum c;
    c.add(s.data(), s.size());
    return c.text();
  };
  EXPECT_EQ(sum(""), "cbf29ce484222325 0");
  EXPECT_EQ(sum("a"), "af63dc4c8601ec8c 1");
  EXPECT_NE(sum("1 2 3\n4 5 6\n"), sum("1 2 3\n4 5 7\n"));
  // The same bytes in another order must differ, which a plain sum of bytes would miss.
  EXPECT_NE(sum("1 2\n"), sum("2 1\n"));
  // Adding 4 bytes and then 2 must equal adding all 6 at once, since data is summed as it arrives.
  parallel::Checksum pieces;
  pieces.add("1 2 ", 4);
  pieces.add("3\n", 2);
  EXPECT_EQ(pieces.text(), sum("1 2 3\n"));
}

TEST(Joblog, LastEntryOfEachJob) {
  // The rows are not in order of Seq, and job 1 appears twice: first with exit value 255 on h1,
  // then with 0 on the local host. The command of job 3 contains a tab of its own, so further tabs
  // after the eighth field must not spoil the row.
  const std::string log =
      "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
      "2\t:\t1.0\t0.1\t100\t10\t0\t0\tsh -c x\n"
      "1\tssh h1\t1.0\t0.1\t120\t12\t255\t0\tsh -c x\n"
      "3\t:\t1.0\t0.1\t5\t0\t0\t15\tsh -c \"a\tb\"\n"
      "1\t:\t2.0\t0.1\t120\t12\t0\t0\tsh -c x\n"
      "garbage\n";
  auto jobs = parallel::parse_joblog(log);
  // Three jobs come from six lines: the header and the garbage line are skipped and the second row
  // of job 1 replaces the first. The result is indexed by Seq, not by position.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[1].host, ":");
  EXPECT_TRUE(jobs[1].ok());
  EXPECT_TRUE(jobs[2].ok());
  // Job 3 has exit value 0 but was ended by signal 15, so ok() has to look at both columns.
  EXPECT_FALSE(jobs[3].ok());
  EXPECT_EQ(jobs[3].signal, 15);
}

// The case of the suffix chooses the base: 64k is 64 * 1000 = 64000, while 64K is 64 * 1024 =
// 65536.
TEST(Size, GnuParallelSuffixes) {
  EXPECT_EQ(parallel::parse_size("300"), 300u);
  EXPECT_EQ(parallel::parse_size("64k"), 64000u);
  EXPECT_EQ(parallel::parse_size("64K"), 65536u);
  EXPECT_EQ(parallel::parse_size("1M"), 1048576u);
  EXPECT_EQ(parallel::parse_size("2m"), 2000000u);
  EXPECT_EQ(parallel::parse_size("1G"), 1073741824u);
  // Zero is refused like malformed text. The last entry is made of digits alone but exceeds the
  // largest 64-bit value, so it must be refused rather than wrap around.
  for (const char *bad : {"", "0", "k", "-1", "1.5M", "1T", " 1", "1 k", "99999999999999999999"}) {
    EXPECT_FALSE(parallel::parse_size(bad)) << bad;
  }
}

TEST(Translate, MessagesNameTheFileAndItsLines) {
  struct Case {
    const char *message, *want;
  } cases[] = {
      {"partfile - line 3: enumeration number 0 outside 1..779999; scored 999999\n",
       "partfile in put.txt line 103: enumeration number 0 outside 1..779999; scored 999999\n"},
      {"partfile - line 7: 'x' is not a whole number; scored nan\n",
       "partfile in put.txt line 107: 'x' is not a whole number; scored nan\n"},
      // Messages of other files, and other mentions of "-", stay as they are.
      {"depfile dep.txt line 3: bad\n", "depfile dep.txt line 3: bad\n"},
      {"compexfile c-x.txt line 4: '-' is not a number\n",
       "compexfile c-x.txt line 4: '-' is not a number\n"},
      {"partfile -x line 2: y\n", "partfile -x line 2: y\n"},
      {"partfile - line x: y\n", "partfile - line x: y\n"},
      {"couldn't read needprobs\n", "couldn't read needprobs\n"},
      {"ERROR: malloc failed", "ERROR: malloc failed"},
  };
  for (const auto &c : cases) EXPECT_EQ(parallel::translate(c.message, "in put.txt", 100), c.want);
}

// When the marker line is present, it and what stands before it are dropped; without it the whole
// text is kept. The byte count is taken out of the text, and so is a summary that ends the
// messages.
TEST(Messages, MarkerBytesAndSummaryAreTakenOut) {
  struct Case {
    const char *what;
    std::string text, want;
    // The count from the bytes line, or -1 when the text has no such line.
    long long bytes;
    const char *refused;  // the summary, nullptr for none
  } cases[] = {
      {"marker, messages, bytes",
       "partscore-parallel-chunk\npartfile - line 1: x\nERROR: malloc failed\n"
       "partscore-parallel-bytes 42\n",
       "partfile in line 10: x\nERROR: malloc failed\n", 42, nullptr},
      {"a shell start-up's noise before the marker",
       "pyenv: cannot rehash\npartscore-parallel-chunk\npartfile - line 1: x\n"
       "partscore-parallel-bytes 7\n",
       "partfile in line 10: x\n", 7, nullptr},
      {"no marker: a launcher's message is kept", "ssh: connect to host h1: Connection refused\n",
       "ssh: connect to host h1: Connection refused\n", -1, nullptr},
      {"the summary of refused lines",
       "partscore-parallel-chunk\npartfile - line 2: 'x' is not a whole number; scored 999999\n"
       "scorecomplexity: 1 of 5 lines refused (scored 999999); see the messages above\n"
       "partscore-parallel-bytes 20\n",
       "partfile in line 11: 'x' is not a whole number; scored 999999\n", 20,
       "scorecomplexity: 1 of 5 lines refused (scored 999999); see the messages above\n"},
      {"a summary-like line that is not last stays",
       "partscore-parallel-chunk\nscorecost: 1 of 5 lines refused (scored nan); see the messages "
       "above\npartfile - line 1: x\n",
       "scorecost: 1 of 5 lines refused (scored nan); see the messages above\n"
       "partfile in line 10: x\n",
       -1, nullptr},
  };
  for (const auto &c : cases) {
    // Left without a value on purpose of the check: messages must set it even when there is no
    // bytes line.
    long long bytes;
    std::optional<parallel::Refused> refused;
    EXPECT_EQ(parallel::messages(c.text, "in", 9, bytes, refused), c.want) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
    ASSERT_EQ(refused.has_value(), c.refused != nullptr) << c.what;
    if (refused) {
      // Parsing the summary and printing it again must give back the same line, with its line end.
      EXPECT_EQ(parallel::refused_text(*refused), c.refused) << c.what;
    }
  }
}

// With --exact=1 scorecomplexity ends with the summary of lines not proven, after that of
// refused lines: both are taken out, to be summed over the chunks.
TEST(Messages, SummaryOfLinesNotProvenIsTakenOut) {
  // lines, not unproven, tells whether a summary is expected, because "0 of 4 lines not proven" is
  // a real summary whose count is 0. In the last case the same line is followed by a message, so
  // it stays in the text and no summary is returned.
  struct Case {
    const char *what;
    std::string text, want;
    bool refused;
    uint64_t unproven, lines;  // lines 0: no such summary
  } cases[] = {
      {"both summaries",
       "partscore-parallel-chunk\npartfile - line 2: 'x' is not a whole number; scored 999999\n"
       "scorecomplexity: 1 of 5 lines refused (scored 999999); see the messages above\n"
       "scorecomplexity: 3 of 5 lines not proven (third column 0)\n"
       "partscore-parallel-bytes 20\n",
       "partfile in line 11: 'x' is not a whole number; scored 999999\n", true, 3, 5},
      {"lines not proven alone",
       "partscore-parallel-chunk\nscorecomplexity: 0 of 4 lines not proven (third column 0)\n"
       "partscore-parallel-bytes 9\n",
       "", false, 0, 4},
      {"a summary that is not last stays",
       "partscore-parallel-chunk\nscorecomplexity: 0 of 4 lines not proven (third column 0)\n"
       "partfile - line 1: x\n",
       "scorecomplexity: 0 of 4 lines not proven (third column 0)\npartfile in line 10: x\n", false,
       0, 0},
  };
  for (const auto &c : cases) {
    long long bytes;
    std::optional<parallel::Refused> refused;
    std::optional<parallel::Unproven> unproven;
    // This overload takes out both summaries. The one of refused lines stands before the other, so
    // it can be recognised as last only after the later one is removed.
    EXPECT_EQ(parallel::messages(c.text, "in", 9, bytes, refused, unproven), c.want) << c.what;
    EXPECT_EQ(refused.has_value(), c.refused) << c.what;
    ASSERT_EQ(unproven.has_value(), c.lines != 0) << c.what;
    if (unproven) {
      EXPECT_EQ(unproven->program, "scorecomplexity") << c.what;
      EXPECT_EQ(unproven->unproven, c.unproven) << c.what;
      EXPECT_EQ(unproven->lines, c.lines) << c.what;
    }
  }
}

TEST(Refused, TheSummaryLine) {
  auto r = parallel::parse_refused(
      "scorecost: 12 of 3400 lines refused (scored nan); see the messages above\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->program, "scorecost");
  EXPECT_EQ(r->refused, 12);
  EXPECT_EQ(r->lines, 3400);
  EXPECT_EQ(r->scored, "nan");
  // In turn: a count that is not a number, a line without its closing words, an empty program
  // name, and an ordinary message that merely contains similar words.
  for (const char *bad : {"scorecost: x of 3 lines refused (scored nan); see the messages above",
                          "scorecost: 1 of 3 lines refused (scored nan)",
                          ": 1 of 3 lines refused (scored nan); see the messages above",
                          "partfile - line 3: 1 of 3 lines"}) {
    EXPECT_FALSE(parallel::parse_refused(bad)) << bad;
  }
}

TEST(TableMessages, ThoseBeforeTheFirstAboutThePartitionFile) {
  EXPECT_EQ(parallel::table_messages("needfile n line 2: x\npartfile a line 1: y\nz\n"), 21u);
  EXPECT_EQ(parallel::table_messages("partfile a line 1: y\n"), 0u);
  EXPECT_EQ(parallel::table_messages("a\nb"), 3u);
  EXPECT_EQ(parallel::table_messages(""), 0u);
}

TEST(Options, ThoseThatStopTheProgramAreFound) {
  const std::string nested = ::testing::TempDir() + "partscore_nested.opt";
  const std::string outer = ::testing::TempDir() + "partscore_outer.opt";
  const std::string plain = ::testing::TempDir() + "partscore_plain.opt";
  // A semicolon starts a comment that runs to the end of the line, so --help must be passed over
  // and --version on the next line found.
  std::ofstream(nested) << "--nhalf=3 ; --help is a comment here\n--version\n";
  // The nested file is named by its full path, so the test does not depend on the current folder.
  std::ofstream(outer) << "--needfile=n.txt\n@" << nested << "\n";
  std::ofstream(plain) << "--needfile=n.txt \"--compexfile=a b\"\n\n--menu\n";
  struct Case {
    std::vector<std::string> args;
    // A null where next to a word that is set means that the place is not compared in the loop,
    // since it contains the path of a temporary file.
    const char *word, *where;  // nullptr: nothing stops
  } cases[] = {
      {{"--needfile=n.txt", "--nhalf", "3"}, nullptr, nullptr},
      {{"%w.opt"}, "%w.opt", ""},
      {{"--help"}, "--help", ""},
      {{"--menu"}, "--menu", ""},
      {{"--version"}, "--version", ""},
      {{"--xml-opt-interface"}, "--xml-opt-interface", ""},
      {{"--optVersion"}, "--optVersion", ""},
      {{"$"}, "$", ""},
      {{"--helpful=1"}, nullptr, nullptr},
      {{"@" + plain}, nullptr, nullptr},  // --menu after the empty line is not read
      {{"@" + outer}, "--version", nullptr},
      {{"@", outer}, "--version", nullptr},
      {{"@missing.opt", "--nhalf=1"}, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    const auto got = parallel::find_stopper(c.args);
    ASSERT_EQ(got.has_value(), c.word != nullptr) << c.args[0];
    if (!got) continue;
    EXPECT_EQ(got->word, c.word) << c.args[0];
    if (c.where) {
      EXPECT_EQ(got->where, c.where) << c.args[0];
    }
    EXPECT_FALSE(got->what.empty());
  }
  // The place named is the innermost file, the one that holds the stopping word, not the file
  // given on the command line.
  EXPECT_EQ(parallel::find_stopper({"@" + outer})->where, " (in @" + nested + ")");
  // The files the options name for reading, in files too; --outfile is not one of them.
  using Inputs = std::vector<std::pair<std::string, std::string>>;
  // The inputs come in the order they are met, with an option file's entries at the place where it
  // is named. Both settings of compexfile are listed, whereas tables() in the next test keeps the
  // last one.
  EXPECT_EQ(
      parallel::find_inputs({"@" + plain, "--compexfile", "c.txt", "--outfile=o", "--nhalf=2"}),
      (Inputs{{"needfile", "n.txt"}, {"compexfile", "a b"}, {"compexfile", "c.txt"}}));
  std::remove(nested.c_str());
  std::remove(outer.c_str());
  std::remove(plain.c_str());
}

// A program's options read as the program reads them: "@@" is the program name followed by
// ".opt" in the current folder, an odd double quote is split as the library splits it, a file
// that names itself ends at the library's nesting bound, the environment's value comes first,
// a bare word ends the scan, and the last setting of a table is the one read.
TEST(ProgramOptions, ReadAsTheProgramReadsThem) {
  // The test works in a folder of its own because "@@" and the option files below are looked up
  // relative to the current folder.
  const std::string dir = ::testing::TempDir() + "partscore_program_options";
  std::string here(4096, '\0');
  // getcwd fills the buffer up to a zero byte and the string keeps its full 4096 characters, so
  // the path has to be used through c_str().
  ASSERT_NE(getcwd(here.data(), here.size()), nullptr);
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // This file serves "@@" and also "@" followed by "@" for scorecost, with or without a folder
  // before the program name. No scorecomplexity.opt is written, so "@@" finds nothing there and
  // the scan goes on.
  std::ofstream("scorecost.opt") << "--needfile=n.txt\n--help\n";
  // The quote in 8.5" sits in a comment and is never closed; the next line must still be read. The
  // second open quote runs to the end of its line, so the space stays in the value "a b".
  std::ofstream("quote.opt") << "; printed on 8.5\" paper\n--needfile=q.txt \"--compexfile=a b\n";
  // The scan must come to an end here and then go on with the arguments after the file, which is
  // why the case expects the needfile that follows it.
  std::ofstream("self.opt") << "--nhalf=1\n@self.opt\n";
  // The stopping word stands more than 3000 characters into the line, so it is missed if long
  // lines are cut short.
  std::ofstream("long.opt") << "--nhalf=1" << std::string(3000, ' ') << "--version\n";
  setenv("PARTSCORE_TEST_OPTS", "--nhalf=2 --menu", 1);
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    // The name of the variable to read, not its value; nullptr when the program has none.
    const char *env;
    const char *word, *where;  // nullptr: nothing stops
    // The last setting of each table: "--needfile=a" gives way to the later "--needfile b", and
    // "--compexfile=" counts as a setting with an empty name. partfile and outfile are not tables
    // and must not appear.
    Files tables;
  } cases[] = {
      {"/usr/local/bin/scorecost", {"@@"}, nullptr, "--help", " (in @scorecost.opt)", {}},
      {"scorecost", {"@", "@"}, nullptr, "--help", " (in @scorecost.opt)", {}},
      {"scorecomplexity", {"@@", "--nhalf=1"}, nullptr, nullptr, nullptr, {}},
      {"scorecost",
       {"@quote.opt"},
       nullptr,
       nullptr,
       nullptr,
       {{"needfile", "q.txt"}, {"compexfile", "a b"}}},
      {"scorecost",
       {"@self.opt", "--needfile=s.txt"},
       nullptr,
       nullptr,
       nullptr,
       {{"needfile", "s.txt"}}},
      {"scorecost", {"@long.opt"}, nullptr, "--version", " (in @long.opt)", {}},
      {"scorecost",
       {"--needfile=n.txt"},
       "PARTSCORE_TEST_OPTS",
       "--menu",
       " (in $PARTSCORE_TEST_OPTS)",
       {}},
      {"scorecost", {"--nhalf=3", "--help"}, nullptr, "--help", "", {}},
      {"scorecost", {"stray", "--help"}, nullptr, nullptr, nullptr, {}},
      {"scorecost", {"--nhalf=3", "--", "--help"}, nullptr, nullptr, nullptr, {}},
      {"scorecost",
       {"--needfile=a", "--partfile=p", "--outfile=o", "--needfile", "b", "--compexfile="},
       nullptr,
       nullptr,
       nullptr,
       {{"needfile", "b"}, {"compexfile", ""}}},
  };
  for (const auto &c : cases) {
    const auto got = parallel::read_program_options(c.program, c.args, c.env);
    const std::string label = c.program + " " + c.args[0];
    ASSERT_EQ(got.stopper.has_value(), c.word != nullptr) << label;
    // The tables are compared only when nothing stops the program, so cases with a stopping word
    // leave them empty even where needfile was set before it.
    if (c.word) {
      EXPECT_EQ(got.stopper->word, c.word) << label;
      EXPECT_EQ(got.stopper->where, c.where) << label;
    } else {
      EXPECT_EQ(got.tables(), c.tables) << label;
    }
  }
  // The environment and the current folder belong to the whole process, so both are put back for
  // the tests that run afterwards. The folder is left before it is deleted.
  unsetenv("PARTSCORE_TEST_OPTS");
  ASSERT_EQ(chdir(here.c_str()), 0);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
