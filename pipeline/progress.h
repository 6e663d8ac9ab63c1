// The progress line of a run on a terminal: one line on standard error, redrawn in place a few
// times a second, with every message of the run written above it. Nothing at all is added when
// standard error is not a terminal or PARTSCORE_PROGRESS is 0, no, off or false.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pipeline {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // program begins the line. size is the partition file's size in bytes when it is a regular
  // file, 0 otherwise (no share read and no time left then). show false keeps it off. whole
  // names what size measures, in the share done ("40% of <whole>").
  Progress(std::string program, uint64_t size, bool show = true,
           std::string whole = "the partition file");
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  bool enabled() const { return enabled_; }
  const std::string &program() const { return program_; }

  // Worker threads in use.
  void set_threads(int n) { threads_ = n; }

  // Writes text to standard error, above the progress line. Returns false when standard error
  // fails.
  bool message(std::string_view text);

  // Lines written so far and the bytes of the partition file they came from; redraws when due.
  void update(uint64_t lines, uint64_t bytes);

  // Redraws when due; for a thread that waits.
  void tick();

  // Time until the next redraw is due (an hour when there is no progress line).
  Clock::duration until_due() const;

  // Ends the line: a summary line when the run is complete and the line has been shown,
  // otherwise the line is cleared.
  void finish(bool complete);

 private:
  void draw();
  void clear();

  std::string program_;
  uint64_t size_;
  std::string whole_;
  bool enabled_ = false;
  bool drawn_ = false;  // the line is on the terminal now
  bool shown_ = false;  // the line has been on the terminal
  int threads_ = 1;
  uint64_t lines_ = 0, bytes_ = 0;
  Clock::time_point start_, next_;
};

}  // namespace pipeline
