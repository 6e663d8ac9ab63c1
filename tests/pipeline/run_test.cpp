// The threaded main loop against the loop on one thread, with a scorer that stands for a
// program's worker: results, messages, their order, pipes, slow lines and failed writes.
#include "pipeline/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/output.h"
#include "temp_file.h"

namespace {

using pipeline::Ending;
using namespace std::chrono_literals;

// Result "<line> <sum> <count>"; a message for every negative value; value 7 takes a moment.
// A line with a token that is not a whole number is refused: "<line> R <size>" and a message.
// on_value, when set, is called first for every value (for tests that hold a line back).
struct FakeScorer final : pipeline::LineScorer {
  explicit FakeScorer(std::string label) : label(std::move(label)) {}
  bool scoreline(const pipeline::PartitionLine &p, std::string &out, std::string &err) override {
    const std::string line = std::to_string(p.line);
    if (!p.bad.empty()) {
      err += label + " line " + line + ": '" + std::string(p.bad) + "'\n";
      out += line + " R " + std::to_string(p.size) + "\n";
      return true;
    }
    int64_t sum = 0;
    for (int64_t v : p.values) {
      if (on_value) on_value(v);
      if (v < 0) err += label + " line " + line + ": " + std::to_string(v) + "\n";
      if (v == 7) std::this_thread::sleep_for(200us);
      sum += v;
    }
    out += line + " " + std::to_string(sum) + " " + std::to_string(p.values.size()) + "\n";
    return false;
  }
  std::string_view refused_result() const override { return "R"; }
  std::string label;
  static inline std::function<void(int64_t)> on_value;
};

pipeline::ScorerFactory fake() {
  return [](const std::string &label) { return std::make_unique<FakeScorer>(label); };
}

struct Scored {
  Ending ending;
  std::string out, err;
};

Scored score(const std::string &text, int threads) {
  TempFile in(text), out;
  pipeline::ResultFile file(fileno(out.fp));
  pipeline::Progress progress("test", 0, false);
  testing::internal::CaptureStderr();
  const Ending ending = pipeline::score_lines(in.fp, "parts", file, progress, threads, fake());
  std::string err = testing::internal::GetCapturedStderr();
  return {ending, out.contents(), err};
}

// Random partition files: short and long lines, negative values, blank lines, an 'A' line.
std::string random_text(std::mt19937 &rng, int lines, bool stop) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int kind = static_cast<int>(rng() % 20);
    int tokens = static_cast<int>(rng() % 12);
    if (kind == 0) tokens = 300 + static_cast<int>(rng() % 4000);  // a long line
    if (kind == 1) tokens = 0;
    for (int k = 0; k < tokens; ++k) {
      const int v = static_cast<int>(rng() % 30) - 3;
      text += std::to_string(v) + (k + 1 < tokens ? " " : "");
    }
    if (kind == 2) text += "x y";
    if (kind == 3 && stop) text += "A 5";
    if (kind == 4) text += "\t3\r";
    text += '\n';
  }
  return text;
}

TEST(Run, ThreadsGiveTheResultsAndMessagesOfOneThread) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 12; ++round) {
    const std::string text = random_text(rng, 50 + round * 40, round % 3 == 0);
    const Scored one = score(text, 1);
    ASSERT_EQ(one.ending, Ending::kComplete);
    for (int threads : {2, 3, 8, 64}) {
      const Scored many = score(text, threads);
      EXPECT_EQ(many.ending, Ending::kComplete);
      EXPECT_EQ(many.out, one.out) << "round " << round << ", " << threads << " threads";
      EXPECT_EQ(many.err, one.err) << "round " << round << ", " << threads << " threads";
    }
  }
}

TEST(Run, ManyMoreThreadsThanLines) {
  const std::string texts[] = {"", "1 2\n", "A\n", "1\n-2\n3", std::string(900, '1')};
  for (const std::string &text : texts) {
    const Scored one = score(text, 1);
    const Scored many = score(text, 200);
    EXPECT_EQ(many.out, one.out) << text;
    EXPECT_EQ(many.err, one.err) << text;
  }
}

TEST(Run, ALineEndsTheRunAfterEveryEarlierLine) {
  const std::string text = "1\n-2\n3\nA" + std::string(900, '9') + "\n4\n";
  for (int threads : {1, 4}) {
    const Scored r = score(text, threads);
    EXPECT_EQ(r.out, "1 1 1\n2 -2 1\n3 3 1\n");
    EXPECT_EQ(r.err,
              "parts line 2: -2\nparts line 4: a line beginning with \"A\" ends the partitions; "
              "the lines after it are not read\n");
  }
}

TEST(Run, ALineAtTheEndIsSilent) {
  for (const char *text : {"1\nA\n", "1\n  A 5\n \n\t\n", "1\nA"}) {
    for (int threads : {1, 4}) {
      const Scored r = score(text, threads);
      EXPECT_EQ(r.out, "1 1 1\n") << text;
      EXPECT_EQ(r.err, "") << text;
    }
  }
}

TEST(Run, RefusedLinesAreSummedUpAfterTheMessages) {
  const std::string text = "1 x\n2\n-3\n3abc 0 4\n" + std::string(5000, '5') + "\n";
  for (int threads : {1, 4}) {
    const Scored r = score(text, threads);
    EXPECT_EQ(r.ending, Ending::kComplete);
    EXPECT_EQ(r.out, "1 R 2\n2 2 1\n3 -3 1\n4 R 2\n5 9223372036854775807 1\n");
    EXPECT_EQ(r.err,
              "parts line 1: 'x'\nparts line 3: -3\nparts line 4: '3abc'\n"
              "test: 2 of 5 lines refused (scored R); see the messages above\n");
  }
}

// Reads what a pipe holds until text has come, or a few seconds have passed.
bool await(int fd, std::string &got, const std::string &text) {
  for (int i = 0; i < 500 && got.find(text) == std::string::npos; ++i) {
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<size_t>(n));
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  return got.find(text) != std::string::npos;
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void close_write() {
    close(fd[1]);
    fd[1] = -1;
  }
  int fd[2] = {-1, -1};
};

TEST(Run, AGzipFileGivesTheResultsOfItsText) {
  // "1 2\n3\n" compressed by gzip -n.
  const std::string gz(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x33\x54\x30\xe2\x32\xe6"
      "\x02\x00\x7d\x63\x2e\xfc\x06\x00\x00\x00",
      26);
  for (int threads : {1, 4}) {
    const Scored r = score(gz, threads);
    EXPECT_EQ(r.ending, Ending::kComplete);
    EXPECT_EQ(r.out, "1 3 2\n2 3 1\n");
    const Scored cut = score(gz.substr(0, 15), threads);
    EXPECT_EQ(cut.ending, Ending::kReadFailed);
  }
}

TEST(Run, WhatTheStreamReadAheadComesFirst) {
  // The menu of the Options library reads its lines from standard input through the stream,
  // which takes more than those lines from the descriptor.
  for (int threads : {1, 4}) {
    TempFile in("=\n1 2\n3\n"), out;
    char menu_line[8];
    ASSERT_NE(std::fgets(menu_line, sizeof menu_line, in.fp), nullptr);
    pipeline::ResultFile file(fileno(out.fp));
    pipeline::Progress progress("test", 0, false);
    EXPECT_EQ(pipeline::score_lines(in.fp, "parts", file, progress, threads, fake()),
              Ending::kComplete);
    EXPECT_EQ(out.contents(), "1 3 2\n2 3 1\n") << threads << " threads";
  }
}

TEST(Run, APipeGetsEachResultAsSoonAsItsLineHasArrived) {
  // One thread gathers results to write them together: those gathered go out before the reader
  // waits for the next line.
  for (int threads : {1, 4}) {
    Pipe in, out;
    fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
    FILE *fp = fdopen(in.fd[0], "r");
    in.fd[0] = -1;
    std::thread run([&] {
      pipeline::ResultFile file(out.fd[1]);
      pipeline::Progress progress("test", 0, false);
      EXPECT_EQ(pipeline::score_lines(fp, "parts", file, progress, threads, fake()),
                Ending::kComplete);
    });
    std::string got;
    for (int line = 1; line <= 5; ++line) {
      const std::string text = std::to_string(line * 10) + "\n";
      ASSERT_EQ(write(in.fd[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
      EXPECT_TRUE(
          await(out.fd[0], got, std::to_string(line) + " " + std::to_string(line * 10) + " 1\n"))
          << "line " << line << " waited on " << threads << " threads; results so far: " << got;
    }
    in.close_write();
    run.join();
    std::fclose(fp);
  }
}

TEST(Run, OneThreadWritesALongRunInWholeLinesAsItGoes) {
  // Lines that take a moment each (value 7): 1500 of them take some 0.3 s, so results are
  // written while the run goes on, and all of them, in order, by its end.
  std::string text, want;
  for (int line = 1; line <= 1500; ++line) {
    text += "7 " + std::to_string(line) + "\n";
    want += std::to_string(line) + " " + std::to_string(7 + line) + " 2\n";
  }
  Pipe out;
  fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  TempFile in(text);
  std::atomic<bool> done{false};
  std::thread run([&] {
    pipeline::ResultFile file(out.fd[1]);
    pipeline::Progress progress("test", 0, false);
    EXPECT_EQ(pipeline::score_lines(in.fp, "parts", file, progress, 1, fake()), Ending::kComplete);
    done = true;
  });
  std::string got;
  bool early = false;  // a result came while the run was still going
  while (!done || got.size() < want.size()) {
    char buf[4096];
    const ssize_t n = read(out.fd[0], buf, sizeof buf);
    if (n > 0) {
      early = early || !done;
      got.append(buf, static_cast<size_t>(n));
    } else if (done) {
      break;
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  run.join();
  EXPECT_TRUE(early);
  EXPECT_EQ(got, want);
}

TEST(Run, ASlowLineDoesNotHoldBackTheResultsBeforeIt) {
  Pipe out;
  fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  std::string got;
  std::atomic<bool> seen{false};
  // Line 2 waits until the result of line 1 has arrived (or a few seconds have passed); both
  // lines come in the same batch.
  FakeScorer::on_value = [&](int64_t v) {
    for (int i = 0; v == 99 && i < 500 && !seen; ++i) std::this_thread::sleep_for(10ms);
  };
  TempFile in("5\n99\n6\n");
  std::thread run([&] {
    pipeline::ResultFile file(out.fd[1]);
    pipeline::Progress progress("test", 0, false);
    EXPECT_EQ(pipeline::score_lines(in.fp, "parts", file, progress, 3, fake()), Ending::kComplete);
  });
  seen = await(out.fd[0], got, "1 5 1\n");
  EXPECT_TRUE(seen) << "the result of line 1 waited for line 2";
  run.join();
  FakeScorer::on_value = nullptr;
  EXPECT_TRUE(await(out.fd[0], got, "3 6 1\n"));
  EXPECT_EQ(got, "1 5 1\n2 99 1\n3 6 1\n");
}

// A file size limit that ends the result file within a write of several lines.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_;
  void (*old_handler_)(int);
};

TEST(ResultFile, AFailedWriteKeepsTheWholeLinesOnly) {
  TempFile out;
  pipeline::ResultFile file(fileno(out.fp));
  bool first, second;
  {
    FileSizeLimit limit(16);
    first = file.write("12 3\n45 6\n");    // 10 bytes
    second = file.write("78 9\n10 11\n");  // 11 more: the limit falls inside the second line
  }
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(out.contents(), "12 3\n45 6\n78 9\n");
  EXPECT_EQ(file.written(), 15u);
}

TEST(ResultFile, AFailedWriteInTheFirstLineLeavesTheFileAsItWas) {
  TempFile out("kept\n");
  std::fseek(out.fp, 0, SEEK_END);
  pipeline::ResultFile file(fileno(out.fp));
  {
    FileSizeLimit limit(8);
    EXPECT_FALSE(file.write("123456\n"));
  }
  EXPECT_EQ(out.contents(), "kept\n");
}

TEST(Run, AFailedWriteStopsAtTheFailingLineWithItsMessagesOnly) {
  // (With worker threads the process ends after a failed write: the programs' tests compare
  // that case.) The limit is on the offset in any file, so the result file begins far into its
  // file, beyond the captured standard error.
  struct Case {
    const char *what, *in;
    size_t room;  // bytes of results the file takes
    const char *out, *err;
  };
  const Case cases[] = {
      {"every line has a message; the file takes two lines", "-1\n-2\n-3\n-4\n", 14,
       "1 -1 1\n2 -2 1\n", "parts line 1: -1\nparts line 2: -2\nparts line 3: -3\n"},
      {"no messages: the lines are written together and the limit falls inside the third",
       "1\n2\n3\n4\n", 14, "1 1 1\n2 2 1\n", ""},
  };
  for (const Case &c : cases) {
    const std::string before(4000, '\n');
    TempFile in(c.in), out(before);
    std::fseek(out.fp, 0, SEEK_END);
    pipeline::ResultFile file(fileno(out.fp));
    pipeline::Progress progress("test", 0, false);
    Ending ending;
    testing::internal::CaptureStderr();
    {
      FileSizeLimit limit(before.size() + c.room);
      ending = pipeline::score_lines(in.fp, "parts", file, progress, 1, fake());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ending, Ending::kWriteFailed) << c.what;
    EXPECT_EQ(out.contents(), before + c.out) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
  }
}

}  // namespace
