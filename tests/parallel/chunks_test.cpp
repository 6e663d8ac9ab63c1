// partscore-chunks' parts: where the programs stop reading, the job log, the first line of each
// chunk and the translation of the chunks' messages.
#include "chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

FILE *memory_file(const std::string &text) {
  FILE *fp = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), fp);
  std::rewind(fp);
  return fp;
}

TEST(Cut, AtTheFirstLineThatStopsTheRun) {
  const std::string piece(799, '4');  // a long line goes on after 799 characters
  struct Case {
    const char *what;
    std::string text;
    uint64_t want;
  } cases[] = {
      {"no stop", "1 2\n3 4\n", 8},
      {"no stop, no last line end", "1 2\n3", 5},
      {"empty file", "", 0},
      {"first line", "A\n1 2\n", 0},
      {"after leading spaces", "1\n   A 2\n3\n", 2},
      {"A not first is no stop", "1 A\n2\nAx\n3\n", 6},
      {"a tab separates tokens", "\tA\n1\n", 0},
      {"any white space before the A", "1\n\r\v\f A\n", 2},
      {"no stop in a long line", piece + "A 5\n1\n", 805},
      {"long line continued by numbers", piece + "5 A\n1\n", 805},
      {"a long line, then a stop", piece + " 3\n A\n", 802},
      {"zero byte ends the piece for tokens", std::string("\0A\nA\n", 5), 3},
      {"zero byte after the A", std::string("A\0 1\n", 5), 0},
      {"an empty line is no stop", "\n\nA\n", 2},
  };
  for (const auto &c : cases) {
    FILE *fp = memory_file(c.text);
    EXPECT_EQ(chunks::cut_offset(fp), c.want) << c.what;
    std::fclose(fp);
  }
}

TEST(Cut, TheStopLineAndWhetherTextFollows) {
  struct Case {
    std::string text;
    long line;
    bool text_after;
  } cases[] = {
      {"1\n2\n", 0, false},         {"1\nA\n", 2, false},
      {"1\nA 7 8", 2, false},       {"1\nA\n \t\n\n", 2, false},
      {"1\nA\n2\n", 2, true},       {"A\n\n  x", 1, true},
      {"1\n\tAbc\n\n3\n", 2, true}, {std::string("A\n\0", 3), 1, true},
  };
  for (const auto &c : cases) {
    FILE *fp = memory_file(c.text);
    const chunks::Stop stop = chunks::find_stop(fileno(fp));
    EXPECT_EQ(stop.line, c.line) << c.text;
    EXPECT_EQ(stop.text_after, c.text_after) << c.text;
    std::fclose(fp);
  }
}

TEST(Messages, SummaryOfRefusedLines) {
  chunks::RefusedSummary s;
  ASSERT_TRUE(chunks::parse_refused_summary(
      "scorecost: 3 of 120 lines refused (scored nan); see the messages above\n", s));
  EXPECT_EQ(s.program, "scorecost");
  EXPECT_EQ(s.refused, 3u);
  EXPECT_EQ(s.lines, 120u);
  EXPECT_EQ(s.result, "nan");
  for (const char *other : {
           "scorecost: 3 of 120 lines refused (scored nan); see the messages above",
           "partfile p line 3: 'x' is not a whole number; scored nan\n",
           "scorecost: x of 120 lines refused (scored nan); see the messages above\n",
           "scorecost: 3 lines refused (scored nan); see the messages above\n",
       }) {
    EXPECT_FALSE(chunks::parse_refused_summary(other, s)) << other;
  }
}

TEST(Joblog, LastEntryOfEachJob) {
  const std::string log =
      "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
      "2\t:\t1.0\t0.1\t100\t10\t0\t0\tsh -c x\n"
      "1\tssh h1\t1.0\t0.1\t120\t12\t255\t0\tsh -c x\n"
      "3\t:\t1.0\t0.1\t5\t0\t0\t15\tsh -c \"a\tb\"\n"
      "1\t:\t2.0\t0.1\t120\t12\t0\t0\tsh -c x\n"
      "garbage\n";
  auto jobs = chunks::parse_joblog(log);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[1].host, ":");
  EXPECT_TRUE(jobs[1].ok());
  EXPECT_TRUE(jobs[2].ok());
  EXPECT_FALSE(jobs[3].ok());
  EXPECT_EQ(jobs[3].signal, 15);
}

TEST(Split, ChunksEndAtTheFirstLineEndOnceTheyHoldTheirSize) {
  struct Case {
    const char *what;
    std::string text;
    uint64_t bytes, size;
    std::vector<std::string> want;
  } cases[] = {
      {"lines shorter than the size", "a\nbb\nc\ndd\ne\n", 12, 4, {"a\nbb\n", "c\ndd\n", "e\n"}},
      {"the size ends at a line end", "abc\nd\n", 6, 4, {"abc\n", "d\n"}},
      {"a long line stays whole",
       "a\n" + std::string(20, 'x') + "\nb\n",
       25,
       3,
       {"a\n" + std::string(20, 'x') + "\n", "b\n"}},
      {"no line end at the cut", "a\nb\nccc", 7, 2, {"a\n", "b\n", "ccc"}},
      {"cut inside the file", "a\nb\nA\nc\n", 4, 100, {"a\nb\n"}},
      {"nothing", "A\n", 0, 4, {}},
      {"empty lines", "\n\n\n\n\n", 5, 2, {"\n\n", "\n\n", "\n"}},
      {"size 1: a chunk per line", "a\n\nb\n", 5, 1, {"a\n", "\n", "b\n"}},
  };
  for (const auto &c : cases) {
    FILE *fp = memory_file(c.text);
    std::vector<chunks::Chunk> list;
    std::vector<std::string> data;
    ASSERT_TRUE(chunks::split(fp, c.bytes, c.size, list, [&](size_t k, const char *p, size_t n) {
      if (data.size() < k) data.emplace_back();
      data[k - 1].append(p, n);
      return true;
    })) << c.what;
    std::fclose(fp);
    EXPECT_EQ(data, c.want) << c.what;
    ASSERT_EQ(list.size(), c.want.size()) << c.what;
    uint64_t offset = 0;
    long line = 1;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].offset, offset) << c.what << " chunk " << i + 1;
      EXPECT_EQ(list[i].length, c.want[i].size()) << c.what << " chunk " << i + 1;
      EXPECT_EQ(list[i].first_line, line) << c.what << " chunk " << i + 1;
      offset += c.want[i].size();
      line += static_cast<long>(std::count(c.want[i].begin(), c.want[i].end(), '\n'));
    }
  }
}

TEST(Split, AShortFileFails) {
  FILE *fp = memory_file("a\nb\n");
  std::vector<chunks::Chunk> list;
  EXPECT_FALSE(chunks::split(fp, 10, 2, list, [](size_t, const char *, size_t) { return true; }));
  std::fclose(fp);
}

TEST(Size, GnuParallelSuffixes) {
  EXPECT_EQ(chunks::parse_size("300"), 300u);
  EXPECT_EQ(chunks::parse_size("64k"), 64000u);
  EXPECT_EQ(chunks::parse_size("64K"), 65536u);
  EXPECT_EQ(chunks::parse_size("1M"), 1048576u);
  EXPECT_EQ(chunks::parse_size("2m"), 2000000u);
  EXPECT_EQ(chunks::parse_size("1G"), 1073741824u);
  for (const char *bad : {"", "0", "k", "-1", "1.5M", "1T", " 1", "1 k", "99999999999999999999"}) {
    EXPECT_FALSE(chunks::parse_size(bad)) << bad;
  }
}

TEST(Translate, MessagesNameTheLinesOfTheWholeFile) {
  const char *chunk = "/tmp/partscore-chunk.abc/part";
  struct Case {
    const char *message, *want;
  } cases[] = {
      {"partfile /tmp/partscore-chunk.abc/part line 3: enumeration number 0 outside 1..779999; "
       "scored 999999\n",
       "partfile in.txt line 103: enumeration number 0 outside 1..779999; scored 999999\n"},
      {"warning: partfile /tmp/partscore-chunk.abc/part: line 7 is longer than 799 characters; "
       "read in pieces\n",
       "warning: partfile in.txt: line 107 is longer than 799 characters; read in pieces\n"},
      {"partfile /tmp/partscore-chunk.abc/part line 7: longer than 799 characters; read in "
       "pieces\n",
       "partfile in.txt line 107: longer than 799 characters; read in pieces\n"},
      {"partitions line 2: category 9 has no compex line; counted as empty\n",
       "partitions line 102: category 9 has no compex line; counted as empty\n"},
      {"warning: partitions: line 1 is longer than 799 characters; read in pieces\n",
       "warning: partitions: line 101 is longer than 799 characters; read in pieces\n"},
      // Messages of other files keep their numbers.
      {"depfile dep.txt line 3: bad\n", "depfile dep.txt line 3: bad\n"},
      {"warning: compexfile: line 4 has fewer than two tokens; skipped\n",
       "warning: compexfile: line 4 has fewer than two tokens; skipped\n"},
      {"couldn't read needprobs\n", "couldn't read needprobs\n"},
      {"ERROR: malloc failed", "ERROR: malloc failed"},
  };
  for (const auto &c : cases) EXPECT_EQ(chunks::translate(c.message, chunk, "in.txt", 100), c.want);
  // Unknown lines in front: the name is replaced, the number kept.
  EXPECT_EQ(
      chunks::translate("partfile /tmp/partscore-chunk.abc/part line 3: x\n", chunk, "in.txt", -1),
      "partfile in.txt line 3: x\n");
}

TEST(Translate, TheMarkerLineNamesTheChunkAndIsDropped) {
  long long bytes;
  EXPECT_EQ(chunks::messages("partscore-parallel-chunk 42 /t/p q\npartfile /t/p q line 1: x\n"
                             "ERROR: malloc failed",
                             "in", 9, bytes),
            "partfile in line 10: x\nERROR: malloc failed");
  EXPECT_EQ(bytes, 42);
  // What a host's shell start-up writes before the marker is not the program's.
  EXPECT_EQ(chunks::messages("pyenv: cannot rehash: shims/.pyenv-shim exists\n"
                             "partscore-parallel-chunk 42 /t/p q\npartfile /t/p q line 1: x\n",
                             "in", 9, bytes),
            "partfile in line 10: x\n");
  EXPECT_EQ(bytes, 42);
  EXPECT_EQ(chunks::messages("ssh: connect to host h1: Connection refused\n", "in", 9, bytes),
            "ssh: connect to host h1: Connection refused\n");
  EXPECT_EQ(bytes, -1);
}

}  // namespace
