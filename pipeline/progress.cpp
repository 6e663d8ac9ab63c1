/*
 * Draws and erases a status line on descriptor 2 from counts the caller passes in. update() stores
 * the counts and goes through tick(), which calls draw() only when the time in next_ has come.
 * message() first erases a drawn line, so its text starts on a clean row, and a later tick draws
 * the line again. drawn_ says whether there is something to erase now, shown_ whether finish()
 * owes a summary.
 */
#include "pipeline/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "pipeline/output.h"
#include "text/format.h"
#include "text/messages.h"

namespace pipeline {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(250);

// 1234567 as "1,234,567".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), s;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
    // (six left) and i = 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

std::string duration(double seconds) {
  // Rounding comes before the choice of form, so 3599.6 gives 3600 and prints as 1:00:00, not
  // 60:00.
  const auto s = static_cast<long>(seconds + 0.5);
  std::string out;
  if (s >= 3600) {
    text::appendf(out, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    text::appendf(out, "%ld:%02ld", s / 60, s % 60);
  }
  return out;
}

// PARTSCORE_PROGRESS: 0, no, off, false (in any case) turn the line off; 1, yes, on, true or an
// empty value leave it on; any other value is warned about and leaves it on.
bool progress_wanted(const std::string &program) {
  const char *env = std::getenv("PARTSCORE_PROGRESS");
  if (!env || !*env) return true;
  std::string v(env);
  for (char &c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char *off : {"0", "no", "off", "false"}) {
    if (v == off) return false;
  }
  for (const char *on : {"1", "yes", "on", "true"}) {
    if (v == on) return true;
  }
  write_all(2, text::bad_progress_setting(program, env));
  return true;
}

}  // namespace

Progress::Progress(std::string program, uint64_t size, bool show, std::string whole)
    : program_(std::move(program)),
      size_(size),
      whole_(std::move(whole)),
      start_(Clock::now()),
      next_(start_ + kInterval) {
  // The setting is checked before isatty, so a bad value is warned about even when standard error
  // is redirected.
  enabled_ = show && progress_wanted(program_) && isatty(2);
}

Progress::~Progress() {
  clear();
}

void Progress::clear() {
  if (!drawn_) return;
  write_all(2, "\r\x1b[K");
  drawn_ = false;
  set_progress_shown(false);
}

bool Progress::message(std::string_view text) {
  if (text.empty()) return true;
  clear();
  const bool ok = write_all(2, text);
  // Only a line already shown is hurried back; the first drawing still waits out kInterval.
  if (enabled_ && shown_) next_ = Clock::now();  // back on the next tick
  return ok;
}

void Progress::update(uint64_t lines, uint64_t bytes) {
  lines_ = lines;
  bytes_ = bytes;
  tick();
}

void Progress::tick() {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (now < next_) return;
  next_ = now + kInterval;
  draw();
}

Progress::Clock::duration Progress::until_due() const {
  if (!enabled_) return std::chrono::hours(1);
  const auto now = Clock::now();
  return next_ > now ? next_ - now : Clock::duration::zero();
}

void Progress::draw() {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  std::string text = program_ + ": " + grouped(lines_) + " lines, ";
  text::appendf(text, "%s lines/s", grouped(static_cast<uint64_t>(lines_ / seconds)).c_str());
  if (size_ > 0) {
    const double share = static_cast<double>(bytes_) / static_cast<double>(size_);
    text::appendf(text, ", %d%% of %s", static_cast<int>(share * 100), whole_.c_str());
    if (bytes_ > 0 && seconds >= 1) {
      // With a quarter read after 10 s, 10 * 0.75 / 0.25 gives 0:30 left; bytes_ > 0 keeps the
      // divisor from being zero.
      text += ", " + duration(seconds * (1 - share) / share) + " left";
    }
  }
  text::appendf(text, ", %d thread%s", threads_, threads_ == 1 ? "" : "s");
  winsize ws{};
  // One column stays free (79 characters of 80): a wrapped line could not be erased by a carriage
  // return, which reaches only its last row.
  if (ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && text.size() >= ws.ws_col) {
    text.resize(ws.ws_col - 1u);
  }
  write_all(2, "\r" + text + "\x1b[K");
  drawn_ = shown_ = true;
  set_progress_shown(true);
}

void Progress::finish(bool complete) {
  clear();
  if (!complete || !shown_) return;
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  std::string text = program_ + ": " + grouped(lines_) + " lines in ";
  text::appendf(text, "%.1f s, %s lines/s, %d thread%s\n", seconds,
                grouped(static_cast<uint64_t>(lines_ / seconds)).c_str(), threads_,
                threads_ == 1 ? "" : "s");
  write_all(2, text);
  shown_ = false;
}

}  // namespace pipeline
