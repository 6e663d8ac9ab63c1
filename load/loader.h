// The one table loader of both programs. A program writes each table's rules as a small type
// and lists its loading steps in a Plan; the plan runs either on one thread, every file read as
// a stream in blocks of whole lines, or on several threads, regular files read in chunks of
// whole lines that are parsed side by side and taken in file order (JobRunner). Both forms hand
// the same runs of lines to the same rules, so their tables and messages cannot drift apart.
//
// A table's rules (a type T) give:
//   struct T::Chunk;                                   what a run of lines is parsed into
//   void parse(const Block &, T::Chunk &);             any thread, several chunks at once
//   Job::Outcome take(T::Chunk &, Step &);             one chunk at a time, in file order:
//                                                      kMore, kEnd (the rest is not needed) or
//                                                      kFail (the step's report says why)
//   bool finish(Step &);                               after the last take; false: failed
// A chunk object may be reused for a later run of lines: parse starts it afresh.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "load/blocks.h"
#include "load/tableload.h"
#include "text/lines.h"
#include "text/messages.h"

namespace load {

static_assert(Block::kPadding == text::LineReader::kPadding &&
              Block::kPadding == ChunkedFile::kPadding);

// A table file of a step: its name (a table named "-" is the file of that name, as the check
// against the result file has it) and the messages when it cannot be opened (given the errno)
// or read (given the reason, strerror's text).
struct TableFile {
  std::string name;
  std::function<std::string(int err)> unopened;
  std::function<std::string(const std::string &reason)> unreadable;
};

// The name of the table file that a program's file option names, in messages ("cxcfile <name>");
// Option has the option's name (option), the file name (name) and the word of its messages (what).
template <class Option>
std::string option_label(const Option &f) {
  return std::string(f.option) + " " + f.name;
}

// The table file that a program's file option names, with its messages: one that cannot be
// opened or read ("couldn't read <what>: <name>: <reason>"), or an option left empty ("couldn't
// read <what>: no --<option> given (<program> --help lists the options)").
template <class Option>
TableFile option_table(const Option &f, const char *program) {
  return {f.name,
          [&f, program](int err) {
            return *f.name ? text::cannot_read(f.what, f.name, err)
                           : text::not_given(f.what, f.option, program);
          },
          [&f](const std::string &reason) { return text::cannot_read(f.what, f.name, reason); }};
}

// An opened table file: fp is null when it cannot be opened (err says why); only a regular file
// (of the given size; one that reports size 0, as /proc files do, counts as a stream) is read
// in chunks.
class OpenedTable {
 public:
  explicit OpenedTable(const std::string &name);
  ~OpenedTable();
  OpenedTable(const OpenedTable &) = delete;
  OpenedTable &operator=(const OpenedTable &) = delete;

  FILE *fp() const { return fp_; }
  int fd() const { return fp_ ? fileno(fp_) : -1; }
  int err() const { return err_; }
  bool regular() const { return regular_; }
  // A regular file that is not gzip-compressed: only such a file can be read in chunks.
  bool chunkable() const { return regular_ && !compressed_; }
  uint64_t size() const { return size_; }

 private:
  FILE *fp_ = nullptr;
  int err_ = 0;
  bool regular_ = false;
  bool compressed_ = false;
  uint64_t size_ = 0;
};

// What a table's rules see of their step while taking chunks: its report, and where a message
// finds the line it names.
struct Step {
  Report &report;
  // Set by the threaded form: reads the whole file again, chunk by chunk in file order on the
  // calling thread, through parse and take (for rules whose shortcuts need repairing). Returns
  // what the last take gives; null in the one-thread form.
  std::function<Job::Outcome()> reread;
  // The file, which a message about a line reads again from its start when it is a regular
  // file (seekable). A stream cannot be read again: then block is the block last taken (still
  // in hand while its take and the finish after it run) and lines_before the lines before it.
  FILE *fp = nullptr;
  bool seekable = false;
  const Block *block = nullptr;
  long lines_before = 0;

  // The line (from 1) of the character at the given offset of the file; in a stream, of an
  // offset in the block last taken.
  long line_of_offset(uint64_t offset) const;
};

// Whether fp is a regular file, which can be read again from its start (not one that reports
// size 0).
bool is_regular(FILE *fp);

// A copy of what a stream gave, in an unnamed temporary file, for a step that reads the same
// table again (a pipe gives its lines once).
class StreamCopy {
 public:
  // Creates the file in $TMPDIR (/tmp without it); err() tells whether that failed.
  StreamCopy();
  ~StreamCopy();
  StreamCopy(const StreamCopy &) = delete;
  StreamCopy &operator=(const StreamCopy &) = delete;

  void write(const char *data, size_t size);
  // The copy, read from its start; null when it could not be made whole (err() says why).
  FILE *reread();
  int err() const { return err_; }

 private:
  FILE *fp_ = nullptr;
  int err_ = 0;
};

// Whether a table's rules read numbers separated by any white space, whatever the line ends: a
// static constexpr bool Rules::kAnyWhiteSpace. Their blocks and chunks may then end inside a line.
template <class Rules>
inline constexpr bool kAnyWhiteSpace = requires {
  requires Rules::kAnyWhiteSpace;
};

// Reads an open table file from where it stands, as a stream with the given rules, on the
// calling thread: the one-thread form. False when the step failed (the report says why). Every
// block read also goes to copy, when one is given.
template <class Rules>
bool read_stream(const TableFile &file, FILE *fp, Rules &rules, Report &report,
                 StreamCopy *copy = nullptr) {
  const bool regular = is_regular(fp);
  Step step{report, nullptr, fp, regular};
  // A gzip-compressed table is read as the text it holds, as partition files are.
  text::LineReader in(fileno(fp), text::Gzip::kText);
  if constexpr (kAnyWhiteSpace<Rules>) in.cut_at_white_space();
  typename Rules::Chunk chunk;
  const char *data;
  size_t size;
  while (in.next_block(data, size)) {
    // Lines of a compressed file are found in the text in hand, not in the file read again.
    step.seekable = regular && !in.compressed();
    if (copy) copy->write(data, size);
    const Block b{data, size, in.block_offset(), true};
    step.block = &b;
    step.lines_before = in.lines_before_block();
    rules.parse(b, chunk);
    const Job::Outcome r = rules.take(chunk, step);
    if (r == Job::kFail) return false;
    if (r == Job::kEnd) return rules.finish(step);
  }
  step.block = nullptr;
  if (in.failed()) {
    report.fail(file.unreadable(in.error()));
    return false;
  }
  return rules.finish(step);
}

// The threaded form of a table: its chunks, parsed on any thread into chunk objects of their
// own and taken in file order.
template <class Rules>
class ChunkedTable {
 public:
  ChunkedTable(const TableFile &file, const OpenedTable &f, Rules &rules, Report &report,
               size_t chunk, Recycler<std::vector<char>> &buffers)
      : file_(file),
        chunks_(f.fd(), f.size(), chunk, kAnyWhiteSpace<Rules>),
        rules_(rules),
        step_{report, [this] { return reread(); }, f.fp(), true},
        buffers_(buffers),
        parsed_(chunks_.count()),
        errors_(chunks_.count(), 0) {}

  size_t count() const { return chunks_.count(); }

  void parse(size_t i) {
    ChunkBytes bytes(chunks_, i, buffers_);
    if (!bytes.ok()) {
      errors_[i] = errno ? errno : EIO;
      return;
    }
    rules_.parse(Block{bytes.data(), bytes.size(), bytes.start(), false}, parsed_[i]);
  }

  Job::Outcome take(size_t i) {
    if (errors_[i]) {
      step_.report.fail(file_.unreadable(std::strerror(errors_[i])));
      return Job::kFail;
    }
    typename Rules::Chunk c = std::move(parsed_[i]);
    return rules_.take(c, step_);
  }

  bool finish() { return rules_.finish(step_); }

 private:
  Job::Outcome reread() {
    typename Rules::Chunk c;
    for (size_t i = 0; i < chunks_.count(); ++i) {
      ChunkBytes bytes(chunks_, i, buffers_);
      if (!bytes.ok()) {
        step_.report.fail(file_.unreadable(std::strerror(errno ? errno : EIO)));
        return Job::kFail;
      }
      rules_.parse(Block{bytes.data(), bytes.size(), bytes.start(), true}, c);
      const Job::Outcome r = rules_.take(c, step_);
      if (r != Job::kMore) return r;
    }
    return Job::kMore;
  }

  const TableFile &file_;
  ChunkedFile chunks_;
  Rules &rules_;
  Step step_;
  Recycler<std::vector<char>> &buffers_;
  std::vector<typename Rules::Chunk> parsed_;
  std::vector<int> errors_;  // per chunk: the errno of a failed read
};

// The steps of a loading, in the order of their messages: the first step that fails ends the
// run, and the messages of the steps before it are written in full.
class Plan {
 public:
  Plan() = default;
  Plan(const Plan &) = delete;
  Plan &operator=(const Plan &) = delete;

  // A table read with rules made of args; returns the rules, which live as long as the plan.
  template <class Rules, class... A>
  Rules &table(TableFile file, A &&...args) {
    auto s = std::make_unique<TableStep<Rules>>(std::move(file), std::forward<A>(args)...);
    Rules &r = s->rules;
    steps_.push_back(std::move(s));
    return r;
  }

  // A step without a file: run returns false when it failed (its report says why).
  void action(std::function<bool(Report &)> run);

  // The index of the last step listed, for after().
  int last() const { return static_cast<int>(steps_.size()) - 1; }
  // The last step listed begins only once the given steps have finished.
  void after(std::vector<int> steps) { steps_.back()->after = std::move(steps); }
  // The last step listed is taken only when wanted() says so as it begins (its chunks may have
  // been parsed already); otherwise it is passed over without messages.
  void when(std::function<bool()> wanted) { steps_.back()->wanted = std::move(wanted); }
  // The last step listed reads the file of the given table step once more. When that file is
  // not a regular file (a pipe gives its lines once), the first reading keeps a copy of what it
  // read, and the second reads the copy.
  void again(int step) {
    steps_.back()->source = steps_[static_cast<size_t>(step)].get();
    steps_[static_cast<size_t>(step)]->keep_copy = true;
  }

  // Called once every step has succeeded, on the calling thread, with the number of threads it
  // may use (1 in the one-thread run), before the messages of a threaded run are written.
  void then(std::function<void(int threads)> f) { then_ = std::move(f); }

  // Runs the steps one after the other on the calling thread; every message goes to sink at once.
  // Throws Failure after the message of a failed step, std::bad_alloc when memory runs out.
  void run_sequential(const Sink &sink);

  // Runs the steps on threads, regular files in chunks of about chunk bytes: kDone, or kFailed
  // after the messages of a failed step. kStreams (nothing read) when a file that opens is not
  // a regular file: the plan can then run on one thread, on the files it opened. kOutOfMemory
  // when the first step that failed ran out of memory: a fresh plan on one thread, which needs
  // less, may still succeed.
  enum Threaded { kDone, kFailed, kStreams, kOutOfMemory };
  Threaded run_threaded(int threads, size_t chunk, const Sink &sink);

 private:
  struct StepBase {
    virtual ~StepBase() = default;
    std::vector<int> after;
    std::function<bool()> wanted;
    StepBase *source = nullptr;  // the step whose file this one reads again
    bool keep_copy = false;      // a later step reads this one's file again
    // What a first reading kept of a file that is not a regular file, for the second reading.
    std::unique_ptr<StreamCopy> copy;
    // One thread: false when the step failed.
    virtual bool run(Report &report) = 0;
    // Threaded: opens the file; false when it opens but is not a regular file.
    virtual bool open() = 0;
    // Whether the step's file is open and not a regular file.
    virtual bool stream() const { return false; }
    virtual Job job(Report &report, size_t chunk, Recycler<std::vector<char>> &buffers) = 0;
  };

  template <class Rules>
  struct TableStep : StepBase {
    template <class... A>
    explicit TableStep(TableFile f, A &&...args)
        : file(std::move(f)), rules(std::forward<A>(args)...) {}
    TableFile file;
    Rules rules;
    std::unique_ptr<OpenedTable> opened;
    std::unique_ptr<ChunkedTable<Rules>> chunked;
    std::string unopened;

    // On the file opened for the threaded run, if there was one: a pipe cannot be opened twice.
    bool run(Report &report) override {
      if (source && source->copy) {
        FILE *again = source->copy->reread();
        if (!again) {
          report.fail(text::cannot_copy(file.name, source->copy->err()));
          return false;
        }
        return read_stream(file, again, rules, report);
      }
      if (!opened) opened = std::make_unique<OpenedTable>(file.name);
      if (!opened->fp()) {
        report.fail(file.unopened(opened->err()));
        return false;
      }
      if (keep_copy && !opened->regular()) copy = std::make_unique<StreamCopy>();
      return read_stream(file, opened->fp(), rules, report, copy.get());
    }
    bool stream() const override { return opened && opened->fp() && !opened->regular(); }
    bool open() override {
      // A stream read again is read from the first reading's copy: opening it again could
      // wait for a writer that has gone (a named FIFO).
      if (source && source->stream()) return false;
      opened = std::make_unique<OpenedTable>(file.name);
      if (!opened->fp()) unopened = file.unopened(opened->err());
      return !opened->fp() || opened->chunkable();
    }
    Job job(Report &report, size_t chunk, Recycler<std::vector<char>> &buffers) override {
      Job j;
      if (!opened->fp()) {
        j.finish = [&report, this] {
          report.fail(unopened);
          return false;
        };
        return j;
      }
      chunked = std::make_unique<ChunkedTable<Rules>>(file, *opened, rules, report, chunk, buffers);
      j.chunks = chunked->count();
      j.parse = [this](size_t i) { chunked->parse(i); };
      j.commit = [this](size_t i) {
        if (wanted && !wanted()) return Job::kEnd;
        return chunked->take(i);
      };
      j.finish = [this] {
        if (wanted && !wanted()) return true;
        return chunked->finish();
      };
      return j;
    }
  };

  struct ActionStep;

  std::vector<std::unique_ptr<StepBase>> steps_;
  std::function<void(int)> then_;
};

// Loads the tables of the plan that define lists and returns the exit status: 0, or 1 once the
// message of the failure is written. With more than one thread the plan runs threaded; when it
// cannot (a file that is not a regular file), it runs on one thread; when it runs out of memory,
// reset clears what it left and a fresh plan runs on one thread, which needs less memory. Only
// the one-thread run's running out of memory ends the loading, with the out-of-memory text.
// Every message goes to sink.
int load(int threads, size_t chunk, const std::function<void(Plan &)> &define,
         const std::function<void()> &reset, const Sink &sink = to_stderr);

}  // namespace load
