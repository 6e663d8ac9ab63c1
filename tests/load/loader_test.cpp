// The table loader on its own: a plan of steps with a rules type of this test, on one thread,
// in chunks cut at every line, and from a pipe.
#include "load/loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "text/tokens.h"

namespace {

namespace fs = std::filesystem;
using load::Block;
using load::Job;

// A file of the given text in a fresh folder, removed with it.
struct TempDir {
  fs::path dir;
  TempDir() {
    char name[] = "/tmp/loader_test_XXXXXX";
    dir = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
};

// The rules of a test table: every line is a record "<word>"; "warn" warns, "fail" fails the
// step, "end" ends the reading (the rest of the file is not needed). Records go to out as
// "<line>:<word>"; parse keeps the lines of a block in order.
struct TestRules {
  std::vector<std::string> *out;
  long lines = 0;
  int finished = 0;

  struct Chunk {
    std::vector<std::string> words;
  };
  void parse(const Block &b, Chunk &c) {
    c.words.clear();
    text::for_each_block_line(b.data, b.size, [&](std::string_view line, long) {
      c.words.emplace_back(line);
      return true;
    });
  }
  Job::Outcome take(Chunk &c, load::Step &s) {
    for (const std::string &w : c.words) {
      ++lines;
      if (w == "warn") s.report.warn("test", lines, "a warning");
      if (w == "fail") {
        s.report.fail("test", lines, "a failure");
        return Job::kFail;
      }
      if (w == "end") return Job::kEnd;
      out->push_back(std::to_string(lines) + ":" + w);
    }
    return Job::kMore;
  }
  bool finish(load::Step &s) {
    ++finished;
    s.report.warn("test", lines, "finished");
    return true;
  }
};

load::TableFile test_file(const std::string &name) {
  return {name, [](int err) { return "cannot open: " + std::to_string(err != 0) + "\n"; },
          [](const std::string &) { return std::string("cannot read\n"); }};
}

struct Outcome {
  int status;
  std::vector<std::string> first, second;  // the records of the two steps
  std::string messages;
  bool operator==(const Outcome &) const = default;
};

// Two steps of the test rules, the second after the first and only when wanted.
Outcome load(const std::string &a, const std::string &b, int threads, size_t chunk,
             bool wanted = true) {
  Outcome o;
  testing::internal::CaptureStderr();
  o.status = load::load(
      threads, chunk,
      [&](load::Plan &p) {
        p.table<TestRules>(test_file(a), &o.first);
        const int first = p.last();
        p.table<TestRules>(test_file(b), &o.second);
        p.after({first});
        p.when([wanted] { return wanted; });
        p.then([&o](int) { o.messages += "then\n"; });
      },
      [&] {
        o.first.clear();
        o.second.clear();
      });
  o.messages = testing::internal::GetCapturedStderr() + o.messages;
  return o;
}

TEST(Plan, ChunksCutAtEveryLineGiveTheOneThreadLoad) {
  TempDir tmp;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\nwarn\nb\n", "c\nd"},
      {"a\nb\nend\nnot read\nwarn\n", "\n\nwarn\n"},
      {"a\nwarn\nfail\nc\n", "never\nread\n"},
      {"", "warn"},
      {"x\n" + std::string(3000, 'y') + "\nwarn\n", "fail"},
  };
  for (const auto &[a, b] : cases) {
    const std::string fa = tmp.write("a", a), fb = tmp.write("b", b);
    for (bool wanted : {true, false}) {
      const Outcome want = load(fa, fb, 1, 1, wanted);
      for (size_t chunk = 1; chunk <= a.size() + b.size() + 1; ++chunk) {
        EXPECT_EQ(load(fa, fb, 3, chunk, wanted), want) << a << " / " << b << ", chunk " << chunk;
      }
    }
  }
}

// The chunks of a file are the file, in order. Cut at line ends, a chunk ends after one (or at
// the end); cut at any white space, after white space, or, inside a long run without any, at a
// bounded length, never within the first bytes of that run.
TEST(ChunkedFile, ChunksAreTheFileCutWhereNoNumberIsSplit) {
  TempDir tmp;
  std::string one_line, cr_only;
  for (int i = 0; i < 200'000; ++i) one_line += std::to_string(i) + ' ';
  for (int i = 0; i < 200'000; ++i) cr_only += std::to_string(i) + " 1\r";
  const std::string nul_tail = "1 2\n3 4\n" + std::string(3'000'000, '\0');
  // Runs that begin just before a nominal chunk start (4096 * k): a token is never cut there.
  std::string near;
  for (int k = 1; k <= 40; ++k)
    near += std::string(4096 - 13, ' ') + "1234567" + std::string(90'000, 'x');
  constexpr size_t kChunk = 4096;
  for (const std::string &text : {one_line, cr_only, nul_tail, near, std::string("5\n6")}) {
    const std::string name = tmp.write("t", text);
    const int fd = open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (bool any_space : {false, true}) {
      const std::string what = std::to_string(text.size()) + (any_space ? " at white space" : "");
      load::ChunkedFile file(fd, text.size(), kChunk, any_space);
      std::string joined;
      size_t longest = 0;
      std::vector<char> buf;
      for (size_t i = 0; i < file.count(); ++i) {
        uint64_t start;
        size_t len;
        ASSERT_TRUE(file.read(i, buf, start, len)) << what;
        EXPECT_EQ(start, joined.size()) << what;
        const std::string chunk(buf.data(), len);
        if (!chunk.empty() && start + len < text.size()) {
          if (!any_space) {
            EXPECT_EQ(chunk.back(), '\n') << what;
          } else if (!text::is_space(chunk.back())) {
            // Inside a run: at least 64 bytes of it before the cut.
            const size_t space = chunk.find_last_of(" \t\n\r\v\f");
            EXPECT_TRUE(space == std::string::npos || space + 64 < chunk.size()) << what;
          }
        }
        longest = std::max(longest, len);
        joined += chunk;
      }
      EXPECT_EQ(joined, text) << what;
      if (any_space) {
        EXPECT_LE(longest, kChunk + (size_t{1} << 17)) << what;
      }
    }
    close(fd);
  }
}

TEST(Plan, MessagesOfTheStepsInOrderUpToTheFirstFailure) {
  TempDir tmp;
  const std::string fa = tmp.write("a", "warn\na\n"), fb = tmp.write("b", "b\nfail\nwarn\n");
  for (int threads : {1, 4}) {
    const Outcome o = load(fa, fb, threads, 2);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.messages,
              "test line 1: a warning\ntest line 2: finished\ntest line 2: a failure\n");
  }
  const Outcome skipped = load(fa, fb, 4, 2, false);
  EXPECT_EQ(skipped.status, 0);
  EXPECT_EQ(skipped.messages, "test line 1: a warning\ntest line 2: finished\nthen\n");
  EXPECT_TRUE(skipped.second.empty());
}

TEST(Plan, AFileThatCannotBeOpenedOrReadFailsItsStep) {
  TempDir tmp;
  const std::string fa = tmp.write("a", "a\n");
  for (int threads : {1, 4}) {
    EXPECT_EQ(load(fa, (tmp.dir / "none").string(), threads, 2).messages,
              "test line 1: finished\ncannot open: 1\n");
    // A folder is not a regular file: the threaded load falls back to one thread.
    EXPECT_EQ(load(fa, tmp.dir.string(), threads, 2).messages,
              "test line 1: finished\ncannot read\n");
  }
}

// A caller's sink gets every message that standard error would, in the same order, and standard
// error nothing: also the failure, and the out-of-memory text without its line end.
TEST(Plan, MessagesGoToTheSinkGiven) {
  TempDir tmp;
  const std::string fa = tmp.write("a", "warn\na\n"), fb = tmp.write("b", "b\nfail\nwarn\n");
  for (int threads : {1, 4}) {
    const Outcome want = load(fa, fb, threads, 2);
    std::string got;
    std::vector<std::string> first, second;
    testing::internal::CaptureStderr();
    const int status = load::load(
        threads, 2,
        [&](load::Plan &p) {
          p.table<TestRules>(test_file(fa), &first);
          const int step = p.last();
          p.table<TestRules>(test_file(fb), &second);
          p.after({step});
        },
        [&] {}, [&got](std::string_view m) { got += m; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, want.status);
    EXPECT_EQ(got, want.messages);
  }
}

TEST(Plan, APipeIsReadOnOneThreadWithTheSameResult) {
  TempDir tmp;
  const std::string text = "a\nwarn\n" + std::string(70000, 'z') + "\nb\n";
  const std::string fa = tmp.write("a", "x\n"), fb = tmp.write("b", text);
  const Outcome want = load(fa, fb, 4, 16);
  const std::string fifo = (tmp.dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (int threads : {1, 4}) {
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    EXPECT_EQ(load(fa, fifo, threads, 16), want);
    writer.join();
  }
}

}  // namespace
