// The main loop of both programs: partition lines read in order by one thread, scored by a pool
// of worker threads that share the read-only tables, and their result lines and messages written
// in input order by one thread, each result as soon as it and every line before it are done.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/output.h"
#include "pipeline/partitions.h"
#include "pipeline/progress.h"
#include "pipeline/startup.h"

namespace pipeline {

// The scoring of one line by one thread: a program's worker object.
class LineScorer {
 public:
  virtual ~LineScorer() = default;
  // Appends the result line of the partition to out and any message about the line to err.
  // Returns true when the line is refused: scored as the program scores a line it cannot take
  // (refused_result()), with a message.
  virtual bool scoreline(const PartitionLine &p, std::string &out, std::string &err) = 0;
  // The result of a refused line as the summary of refused lines shows it ("999999", "nan").
  virtual std::string_view refused_result() const = 0;
};

// Makes the worker object of one scoring thread; label names the partition file in messages.
using ScorerFactory = std::function<std::unique_ptr<LineScorer>(const std::string &label)>;

// The factory of Worker(tables, label) objects, Worker having a scoreline member of the shape
// above and a constant kRefused for refused_result. The tables must outlive the run.
template <class Worker, class Tables>
ScorerFactory workers(const Tables &tables) {
  struct Adapter final : LineScorer {
    Adapter(const Tables &t, const std::string &label) : worker(t, label) {}
    bool scoreline(const PartitionLine &p, std::string &out, std::string &err) override {
      return worker.scoreline(p, out, err);
    }
    std::string_view refused_result() const override { return Worker::kRefused; }
    Worker worker;
  };
  return [&tables](const std::string &label) -> std::unique_ptr<LineScorer> {
    return std::make_unique<Adapter>(tables, label);
  };
}

// How the scoring of a partition file ended.
enum class Ending { kComplete, kWriteFailed, kReadFailed };

// Scores every partition line of partfp up to its end or a line whose first token begins with
// 'A', on threads worker threads (1: on the calling thread alone), and writes the results to out
// in input order; messages go to standard error in input order, above the progress line, and
// after them the summary of refused lines when there are any. partfp is read through its
// descriptor, after what the stream has already read ahead of it. After
// kReadFailed, *read_error (when given) says why. After kWriteFailed with more than one thread,
// worker threads may still be inside a line: the caller ends the process (std::_Exit) instead of
// returning.
Ending score_lines(FILE *partfp, const std::string &label, ResultFile &out, Progress &progress,
                   int threads, const ScorerFactory &make, std::string *read_error = nullptr);

// The main loop of a program: opens partfile for reading ("-": standard input; a directory is
// refused before the result file is created) and outfile for writing ("-": standard output),
// each failure (an empty name included) with its message and status 1, and scores the lines on
// pipeline::threads() threads. A read or write error is reported; the results written so far
// stay in the file, whole lines only. Returns the exit status.
int run(const char *program, const char *partfile, const char *outfile, const ScorerFactory &make);

}  // namespace pipeline
