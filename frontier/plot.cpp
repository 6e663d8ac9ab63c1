#include "frontier/plot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char **environ;

namespace frontier {
namespace {

// Above this many points the picture gets one point per cell of a grid of the picture's size
// in pixels: more could not be told apart, and the files stay small.
constexpr std::size_t kThinAbove = 50000;
constexpr int kGridWidth = 800, kGridHeight = 550;
// At most this many frontier points are labelled with their line numbers.
constexpr std::size_t kMaxLabels = 25;

const char *const kPointColour = "#7389b3";
const char *const kFrontColour = "#cc401a";

bool ends_with(const std::string &s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = s[s.size() - tail.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i]) return false;
  }
  return true;
}

void append_number(std::string &s, double v) {
  char tmp[32];
  const std::to_chars_result r = std::to_chars(tmp, tmp + sizeof tmp, v);
  s.append(tmp, r.ptr);
}

std::string count_text(std::int64_t n, const char *what) {
  return std::to_string(n) + " " + what;
}

struct Range {
  double low, high;
};

// The axis range around values from low to high, with room below and above (on a logarithmic
// axis in powers of ten).
Range padded(double low, double high, double below, double above, bool logarithmic) {
  if (logarithmic) {
    low = std::log10(low);
    high = std::log10(high);
  }
  double span = high - low;
  if (span == 0) span = logarithmic ? 1 : (low == 0 ? 1 : std::fabs(low) * 0.5);
  Range r = {low - below * span, high + above * span};
  if (logarithmic) r = {std::pow(10.0, r.low), std::pow(10.0, r.high)};
  return r;
}

// Ticks for a logarithmic axis from low to high: the powers of ten, or where the range is
// too short for several of them, their multiples by the first steps that give four or more.
std::string log_tics(double low, double high) {
  static const std::vector<std::vector<double>> kSteps = {
      {1},
      {1, 2, 5},
      {1, 2, 3, 5},
      {1, 1.5, 2, 3, 4, 5, 6, 8},
      {1, 1.2, 1.4, 1.6, 1.8, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9}};
  std::vector<double> tics;
  for (const std::vector<double> &steps : kSteps) {
    tics.clear();
    for (int e = static_cast<int>(std::floor(std::log10(low))) - 1;
         e <= static_cast<int>(std::ceil(std::log10(high))); ++e) {
      for (const double m : steps) {
        const double v = m * std::pow(10.0, e);
        if (v >= low && v <= high) tics.push_back(v);
      }
    }
    if (tics.size() >= 4) break;
  }
  if (tics.size() < 2) return "";
  std::string s = "set ytics (";
  for (std::size_t i = 0; i < tics.size(); ++i) {
    char tmp[32];
    std::snprintf(tmp, sizeof tmp, "%s%.6g", i == 0 ? "" : ", ", tics[i]);
    s += tmp;
  }
  return s + ")\n";
}

// Writes all of s to fd; false on a failure (EPIPE when gnuplot has gone).
bool write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string read_fd(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// The gnuplot commands and data of the picture.
std::string script(const Table &table, PictureFormat format, bool logcost) {
  // The points drawn: every row with both scores (and a positive cost on a logarithmic axis).
  auto drawable = [&](const dominance::Point &p) {
    return Table::comparable(p) && (!logcost || p.y > 0);
  };
  std::size_t shown = 0;
  std::int64_t nonpositive = 0;
  for (const dominance::Point &p : table.points) {
    if (drawable(p)) {
      ++shown;
    } else if (Table::comparable(p)) {
      ++nonpositive;
    }
  }
  std::vector<std::int32_t> front;
  for (const std::int32_t row : table.frontier) {
    if (drawable(table.point(static_cast<std::size_t>(row)))) front.push_back(row);
  }

  std::string s;
  switch (format) {
    case PictureFormat::kPng:
      s += "set terminal pngcairo size 800,550 background rgb 'white' font 'Sans,10' noenhanced\n";
      break;
    case PictureFormat::kSvg:
      s += "set terminal svg size 800,550 background rgb 'white' font 'Sans,10' noenhanced\n";
      break;
    default:
      s += "set terminal pdfcairo size 8in,5.5in font 'Sans,10' noenhanced\n";
      break;
  }

  std::string title = count_text(static_cast<std::int64_t>(shown), "partitions, ") +
                      count_text(static_cast<std::int64_t>(front.size()), "on the frontier");
  std::vector<std::string> left;
  if (table.underived > 0)
    left.push_back(count_text(table.underived, "without a complete derivation (999999)"));
  if (table.unscored > 0) left.push_back(count_text(table.unscored, "without a finite cost"));
  if (nonpositive > 0)
    left.push_back(count_text(nonpositive, "with cost 0 (not on a logarithmic axis)"));
  for (std::size_t i = 0; i < left.size(); ++i) title += (i == 0 ? "; left out: " : ", ") + left[i];
  s += "set title '" + title + "' font ',12'\n";
  s += "set xlabel 'Complexity (lowest total complexity found)'\n";
  s += logcost ? "set ylabel 'Cost (bits, logarithmic scale)'\nset logscale y\n"
               : "set ylabel 'Cost (bits)'\n";
  s += "set grid xtics ytics dashtype 3 linewidth 1 linecolor rgb '#808080'\n";
  s += "set key top right reverse Left box opaque samplen 2 spacing 1.3\n";
  s += "set border linewidth 1\n";

  if (shown == 0) {
    s += logcost ? "set xrange [0:1]\nset yrange [1:10]\n" : "set xrange [0:1]\nset yrange [0:1]\n";
    s += "set key off\nplot -1e300 notitle\n";
    return s;
  }

  double xlow = INFINITY, xhigh = -INFINITY, ylow = INFINITY, yhigh = -INFINITY;
  for (const dominance::Point &p : table.points) {
    if (!drawable(p)) continue;
    xlow = std::min(xlow, p.x);
    xhigh = std::max(xhigh, p.x);
    ylow = std::min(ylow, p.y);
    yhigh = std::max(yhigh, p.y);
  }
  const Range xr = padded(xlow, xhigh, 0.05, 0.08, false);
  const Range yr = padded(ylow, yhigh, 0.06, 0.10, logcost);
  s += "set xrange [";
  append_number(s, xr.low);
  s += ":";
  append_number(s, xr.high);
  s += "]\nset yrange [";
  append_number(s, yr.low);
  s += ":";
  append_number(s, yr.high);
  s += "]\n";
  if (logcost) s += log_tics(yr.low, yr.high);

  // The points, one per grid cell when there are many.
  const bool thin = shown > kThinAbove;
  std::vector<bool> taken(thin ? static_cast<std::size_t>(kGridWidth) * kGridHeight : 0);
  const double ylog_low = logcost ? std::log10(yr.low) : yr.low;
  const double ylog_high = logcost ? std::log10(yr.high) : yr.high;
  s += "$points << EOD\n";
  std::size_t drawn = 0;
  for (const dominance::Point &p : table.points) {
    if (!drawable(p)) continue;
    if (thin) {
      const double yv = logcost ? std::log10(p.y) : p.y;
      const int cx = std::clamp(static_cast<int>((p.x - xr.low) / (xr.high - xr.low) * kGridWidth),
                                0, kGridWidth - 1);
      const int cy =
          std::clamp(static_cast<int>((yv - ylog_low) / (ylog_high - ylog_low) * kGridHeight), 0,
                     kGridHeight - 1);
      const std::size_t cell =
          static_cast<std::size_t>(cy) * kGridWidth + static_cast<std::size_t>(cx);
      if (taken[cell]) continue;
      taken[cell] = true;
    }
    append_number(s, p.x);
    s += ' ';
    append_number(s, p.y);
    s += '\n';
    ++drawn;
  }
  s += "EOD\n$frontier << EOD\n";
  for (const std::int32_t row : front) {
    const dominance::Point &p = table.point(static_cast<std::size_t>(row));
    append_number(s, p.x);
    s += ' ';
    append_number(s, p.y);
    s += ' ' + std::to_string(row + 1) + '\n';
  }
  s += "EOD\n";

  // Smaller and lighter marks as the points grow many; the frontier on top.
  const char *size = drawn <= 1000     ? "0.9"
                     : drawn <= 20000  ? "0.6"
                     : drawn <= 200000 ? "0.4"
                                       : "0.3";
  const std::string colour =
      drawn <= 20000 ? std::string(kPointColour) : "#60" + std::string(kPointColour + 1);
  const bool labelled = front.size() <= kMaxLabels;
  s += "plot $points using 1:2 with points pointtype 7 pointsize " + std::string(size) +
       " linecolor rgb '" + colour + "' title 'Partitions'";
  if (!front.empty()) {
    const char *mark = front.size() <= kMaxLabels ? "linewidth 2.5 pointsize 1.3"
                       : front.size() <= 200      ? "linewidth 2 pointsize 0.8"
                                                  : "linewidth 1.5 pointsize 0.5";
    s += ", \\\n     $frontier using 1:2 with linespoints pointtype 7 " + std::string(mark) +
         " linecolor rgb '" + std::string(kFrontColour) + "' title 'Frontier (non-dominated)" +
         (labelled ? ", by line number" : "") + "'";
    if (labelled) {
      s += ", \\\n     $frontier using 1:2:3 with labels right offset character -0.7,-0.9"
           " font ',9' textcolor rgb '" +
           std::string(kFrontColour) + "' notitle";
    }
  }
  s += "\n";
  return s;
}

}  // namespace

PictureFormat picture_format(const std::string &name) {
  if (ends_with(name, ".png")) return PictureFormat::kPng;
  if (ends_with(name, ".svg")) return PictureFormat::kSvg;
  if (ends_with(name, ".pdf")) return PictureFormat::kPdf;
  return PictureFormat::kNone;
}

bool gnuplot_found() {
  const char *path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    // An empty entry is the working directory.
    std::string file(colon == 0 || dirs.empty() ? std::string_view(".") : dirs.substr(0, colon));
    file.append("/gnuplot");
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

std::string draw(const Table &table, const std::string &name, PictureFormat format, bool logcost) {
  const std::string commands = script(table, format, logcost);

  // The picture goes to a new file beside its name, given to gnuplot as its standard output:
  // no file name enters the commands.
  const std::size_t slash = name.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) +
                     ".partscore-frontier.XXXXXX";
  std::vector<char> temp_name(temp.begin(), temp.end());
  temp_name.push_back('\0');
  const int out = mkstemp(temp_name.data());
  if (out < 0) {
    return cannot_write(name, errno);
  }
  temp.assign(temp_name.data());
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(out, 0666 & ~mask);

  std::FILE *messages = std::tmpfile();
  int to_gnuplot[2];
  if (messages == nullptr || pipe(to_gnuplot) != 0) {
    const std::string why = std::strerror(errno);
    if (messages != nullptr) std::fclose(messages);
    close(out);
    unlink(temp.c_str());
    return "partscore-frontier: cannot run gnuplot: " + why + "\n";
  }
  fcntl(to_gnuplot[1], F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_gnuplot[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(messages), STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  char program[] = "gnuplot";
  // No initialization file of the user changes the picture.
  char defaults_flag[] = "--default-settings";
  char *argv[] = {program, defaults_flag, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(to_gnuplot[0]);
  close(out);

  bool sent = false;
  int status = 0;
  if (spawned == 0) {
    // A gnuplot that stops reading early makes the write fail instead of ending this process.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    sent = write_all(to_gnuplot[1], commands);
    close(to_gnuplot[1]);
    sigaction(SIGPIPE, &old, nullptr);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    close(to_gnuplot[1]);
  }
  const std::string said = read_fd(fileno(messages));
  std::fclose(messages);

  if (spawned != 0) {
    unlink(temp.c_str());
    return "partscore-frontier: cannot run gnuplot: " + std::string(std::strerror(spawned)) +
           " (Debian package gnuplot-nox)\n";
  }
  if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    unlink(temp.c_str());
    std::string why = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    return "partscore-frontier: gnuplot failed drawing " + name + " (" + why + ")" +
           (said.empty() ? "\n" : ":\n" + said + (said.back() == '\n' ? "" : "\n"));
  }
  if (rename(temp.c_str(), name.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    return cannot_write(name, err);
  }
  if (!said.empty()) {
    std::fprintf(stderr, "partscore-frontier: gnuplot while drawing %s:\n%s", name.c_str(),
                 said.c_str());
    if (said.back() != '\n') std::fputc('\n', stderr);
  }
  return "";
}

}  // namespace frontier
