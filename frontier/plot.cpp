#include "frontier/plot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// Handed to posix_spawnp(), so gnuplot runs with this process's environment.
extern char **environ;

namespace frontier {
namespace {

// Above this many points the picture gets one point per cell of a grid of the picture's size
// in pixels (a hundred a inch for PDF): more could not be told apart, and the files stay
// small.
constexpr std::size_t kThinAbove = 50000;
// At most this many frontier points are labelled with their line numbers.
constexpr std::size_t kMaxLabels = 25;
// gnuplot cannot draw a linear axis whose range reaches far beyond 1e307: above this the
// costs are drawn in units of a power of ten, named on the axis.
constexpr double kLargestDrawn = 1e300;
// The powers of ten of the smallest (subnormal) and largest double: a logarithmic range
// stays between them.
constexpr double kLowestPower = -323.3, kHighestPower = 308.25;

const char *const kPointColour = "#7389b3";
const char *const kFrontColour = "#cc401a";
const char *const kAttestedColour = "#1b7837";

// Only the letters of s are lowered, so tail must be given in lower case: "Plot.PNG" matches
// ".png".
bool ends_with(const std::string &s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = s[s.size() - tail.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i]) return false;
  }
  return true;
}

// to_chars gives the shortest text that reads back as the same double and ignores the locale, so
// the decimal sign is a point as gnuplot expects. 32 bytes hold any double in this form.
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
// axis in powers of ten). Half-spans keep every step finite for any finite values (the range
// stays within 1.2 times the largest value), and a logarithmic range stays within the powers
// of ten that a double holds, subnormal ones included.
Range padded(double low, double high, double below, double above, bool logarithmic) {
  if (logarithmic) {
    low = std::log10(low);
    high = std::log10(high);
  }
  double half = high / 2 - low / 2;
  if (half == 0) half = logarithmic ? 0.5 : (low == 0 ? 0.5 : std::fabs(low) * 0.25);
  Range r = {low - below * 2 * half, high + above * 2 * half};
  if (logarithmic) {
    r = {std::pow(10.0, std::max(r.low, kLowestPower)),
         std::pow(10.0, std::min(r.high, kHighestPower))};
  }
  return r;
}

// Where v lies from low (0) to high (1), without overflow for any finite values.
double fraction(double v, double low, double high) {
  const double f = (v / 2 - low / 2) / (high / 2 - low / 2);
  return f == f ? f : 0;
}

// A grid cell from 0 to cells - 1 for a fraction of the axis.
int cell_of(double f, int cells) {
  const double c = std::floor(f * cells);
  return c < 0 ? 0 : c >= cells ? cells - 1 : static_cast<int>(c);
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
  const int first = static_cast<int>(std::floor(std::log10(low))) - 1;
  const int last = static_cast<int>(std::ceil(std::log10(high)));
  std::vector<double> tics;
  // Over many powers of ten, every second, fifth, tenth... of them, at most ten.
  for (const int every : {1, 2, 5, 10, 20, 50, 100}) {
    if ((last - first) / every > 10) continue;
    for (int e = first; e <= last; ++e) {
      const double v = std::pow(10.0, e);
      if (e % every == 0 && v >= low && v <= high) tics.push_back(v);
    }
    break;
  }
  if (tics.size() < 4) {
    for (const std::vector<double> &steps : kSteps) {
      tics.clear();
      for (int e = first; e <= last; ++e) {
        for (const double m : steps) {
          const double v = m * std::pow(10.0, e);
          if (v >= low && v <= high) tics.push_back(v);
        }
      }
      if (tics.size() >= 4) break;
    }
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

// The moment by which gnuplot must have finished; none for a bound of 0 seconds.
class Deadline {
 public:
  explicit Deadline(int seconds)
      : bounded_(seconds > 0),
        at_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0)) {}
  // Milliseconds left (at least 0), or -1 without a bound.
  int left_ms() const {
    if (!bounded_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        at_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), INT_MAX)) : 0;
  }

 private:
  bool bounded_;
  std::chrono::steady_clock::time_point at_;
};

// Writes all of s to fd before the deadline; false on a failure (EPIPE when gnuplot has
// gone) or when the deadline passes.
bool send(int fd, std::string_view s, const Deadline &deadline) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n >= 0) {
      s.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int left = deadline.left_ms();
    if (left == 0) return false;
    struct pollfd p = {fd, POLLOUT, 0};
    if (poll(&p, 1, left) == 0) return false;
  }
  return true;
}

// Waits for pid to end until the deadline; true with its status when it ended.
bool wait_for(pid_t pid, int &status, const Deadline &deadline) {
  long step_us = 500;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) {
      status = 0;
      return true;
    }
    const int left = deadline.left_ms();
    if (left == 0) return false;
    long sleep_us = step_us;
    if (left > 0) sleep_us = std::min<long>(sleep_us, static_cast<long>(left) * 1000);
    usleep(static_cast<useconds_t>(sleep_us));
    step_us = std::min<long>(step_us * 2, 50000);
  }
}

// Ends the process group of pid: asked to stop, then killed when it has not within a second.
void end_group(pid_t pid, int &status) {
  kill(-pid, SIGTERM);
  if (!wait_for(pid, status, Deadline(1))) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string read_fd(int fd) {
  std::string text;
  // The child's standard error shares this descriptor's file offset, so after gnuplot has written,
  // the offset stands at the end of its messages.
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// A text as a gnuplot string in single quotes (where only a quote is special, written twice),
// without control characters.
std::string quoted(std::string_view text) {
  std::string q = "'";
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      q += ' ';
    } else {
      if (c == '\'') q += '\'';
      q += c;
    }
  }
  return q + "'";
}

// A name as a label of the picture: gnuplot reads a label's text again as data, where a double
// quote would end it, so double quotes become typographic ones, opening and closing in turn.
std::string label_text(std::string_view name) {
  std::string t;
  bool open = true;
  for (const char c : name) {
    if (c == '"') {
      t += open ? "\u201c" : "\u201d";
      open = !open;
    } else {
      t += c;
    }
  }
  return t;
}

std::string xml_escaped(std::string_view text) {
  std::string e;
  for (const char c : text) {
    switch (c) {
      case '&':
        e += "&amp;";
        break;
      case '<':
        e += "&lt;";
        break;
      case '>':
        e += "&gt;";
        break;
      case '"':
        e += "&quot;";
        break;
      case '\'':
        e += "&apos;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
          e += ' ';
        } else {
          e += c;
        }
    }
  }
  return e;
}

std::string cost_text(const Table &table, std::size_t row) {
  const double y = table.point(row).y;
  const std::uint8_t d = table.cost_decimals[row];
  char buf[64];
  if (d < Table::kShortest) {
    std::snprintf(buf, sizeof buf, "%.*f", d, y);
  } else {
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf - 1, y);
    *r.ptr = '\0';
  }
  return buf;
}

// What a browser shows over a point of the SVG picture.
std::string tip_text(const Table &table, std::size_t row, const std::string *name, bool front) {
  const dominance::Point &p = table.point(row);
  std::string t = "line " + std::to_string(row + 1);
  if (name != nullptr) t += ": " + *name;
  if (front) t += name != nullptr ? " (on the frontier)" : " (frontier)";
  t += "\ncomplexity " + std::to_string(static_cast<std::int64_t>(p.x)) + ", size " +
       std::to_string(table.sizes[row]) + ", cost " + cost_text(table, row);
  return t;
}

struct Drawn {
  std::string commands;
  std::vector<std::string> tips;  // SVG only: the title of every point tip<i>
};

// The gnuplot commands and data of the picture.
Drawn script(const Table &table, const PlotOptions &o) {
  const bool logcost = o.logcost;
  Drawn out;
  std::string &s = out.commands;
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
  std::vector<std::pair<std::int32_t, const std::string *>> attested;
  for (const auto &named : table.names) {
    if (drawable(table.point(static_cast<std::size_t>(named.first))))
      attested.emplace_back(named.first, &named.second);
  }

  // Size in pixels (inches for PDF), and the grid of the thinning in pixels.
  const bool pdf = o.format == PictureFormat::kPdf;
  const double width = o.width > 0 ? o.width : pdf ? 8 : 800;
  const double height = o.height > 0 ? o.height : pdf ? 5.5 : 550;
  const int grid_w = std::max(1, static_cast<int>(pdf ? width * 100 : width));
  const int grid_h = std::max(1, static_cast<int>(pdf ? height * 100 : height));
  std::string size;
  append_number(size, width);
  size += pdf ? "in," : ",";
  append_number(size, height);
  if (pdf) size += "in";
  const std::string font = "font 'Sans," + std::to_string(o.font_size) + "'";
  switch (o.format) {
    case PictureFormat::kPng:
      s += "set terminal pngcairo size " + size + " background rgb 'white' " + font +
           " noenhanced\n";
      break;
    case PictureFormat::kSvg:
      s += "set terminal svg size " + size + " background rgb 'white' " + font + " noenhanced\n";
      break;
    default:
      s += "set terminal pdfcairo size " + size + " " + font + " noenhanced\n";
      break;
  }

  std::string title = count_text(static_cast<std::int64_t>(shown), "partitions, ") +
                      count_text(static_cast<std::int64_t>(front.size()), "on the frontier");
  if (!table.names.empty())
    title += ", " + count_text(static_cast<std::int64_t>(attested.size()), "attested");
  std::vector<std::string> left;
  if (table.underived > 0)
    left.push_back(count_text(table.underived, "without a complete derivation (999999)"));
  if (table.unscored > 0) left.push_back(count_text(table.unscored, "without a finite cost"));
  if (nonpositive > 0)
    left.push_back(count_text(nonpositive, "with cost 0 (not on a logarithmic axis)"));
  std::string left_out;
  for (std::size_t i = 0; i < left.size(); ++i)
    left_out += (i == 0 ? "left out: " : ", ") + left[i];
  // A title too long for the picture's width (about 0.68 of the font size a character, in
  // points, which are pixels in a PNG or SVG) gives what was left out a line of its own.
  const double title_room = (pdf ? width * 72 : width) / (0.68 * (o.font_size + 1));
  std::string title_line = quoted(title + (left_out.empty() ? "" : "; " + left_out));
  if (!left_out.empty() && static_cast<double>(title.size() + left_out.size() + 2) > title_room)
    title_line = quoted(title) + ".\"\\n\"." + quoted(left_out);
  if (!o.title.empty()) title_line = quoted(o.title);
  s += "set title " + title_line + " font '," + std::to_string(o.font_size + 1) + "'\n";

  // The ranges; costs beyond what gnuplot can place on a linear axis are drawn in units of a
  // power of ten.
  double xlow = INFINITY, xhigh = -INFINITY, ylow = INFINITY, yhigh = -INFINITY;
  for (const dominance::Point &p : table.points) {
    if (!drawable(p)) continue;
    xlow = std::min(xlow, p.x);
    xhigh = std::max(xhigh, p.x);
    ylow = std::min(ylow, p.y);
    yhigh = std::max(yhigh, p.y);
  }
  const Range xr = padded(xlow, xhigh, 0.05, 0.08, false);
  Range yr = padded(ylow, yhigh, 0.06, 0.10, logcost);
  double unit = 1;
  int unit_power = 0;
  if (!logcost && std::max(std::fabs(yr.low), std::fabs(yr.high)) > kLargestDrawn) {
    unit_power =
        static_cast<int>(std::floor(std::log10(std::max(std::fabs(ylow), std::fabs(yhigh)))));
    unit = std::pow(10.0, unit_power);
    yr = {yr.low / unit, yr.high / unit};
  }

  std::string xlabel = "Complexity (lowest total complexity found)";
  std::string ylabel = logcost ? "Cost (bits, logarithmic scale)"
                       : unit_power != 0
                           ? "Cost (bits, in units of 1e" + std::to_string(unit_power) + ")"
                           : "Cost (bits)";
  if (!o.xlabel.empty()) xlabel = o.xlabel;
  if (!o.ylabel.empty()) ylabel = o.ylabel;
  s += "set xlabel " + quoted(xlabel) + "\nset ylabel " + quoted(ylabel) + "\n";
  if (logcost) s += "set logscale y\n";
  s += "set grid xtics ytics dashtype 3 linewidth 1 linecolor rgb '#808080'\n";
  // The key in a row below the plane, where it hides no point.
  s += "set key below center horizontal reverse Left samplen 2 spacing 1.3 width 2\n";
  s += "set border linewidth 1\n";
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
  std::int32_t size_low = 0, size_high = 0;
  if (o.color_by_size) {
    bool first = true;
    for (const dominance::Point &p : table.points) {
      if (!drawable(p)) continue;
      const std::int32_t z = table.sizes[static_cast<std::size_t>(p.row)];
      size_low = first ? z : std::min(size_low, z);
      size_high = first ? z : std::max(size_high, z);
      first = false;
    }
    s += "set palette defined (0 '#440154', 1 '#3b528b', 2 '#21908d', 3 '#5dc963', 4 '#e8d31f')\n";
    s += "set cbrange [" + std::to_string(size_low) + ":" +
         std::to_string(size_high > size_low ? size_high : size_low + 1) + "]\n";
    s += "set cblabel 'Size (number of categories)'\nset colorbox vertical\n";
  }

  // The points, one per grid cell when there are many.
  const bool thin = shown > kThinAbove;
  std::vector<bool> taken(thin ? static_cast<std::size_t>(grid_w) * grid_h : 0);
  const double ylog_low = logcost ? std::log10(yr.low) : yr.low;
  const double ylog_high = logcost ? std::log10(yr.high) : yr.high;
  auto put_xy = [&](double x, double y) {
    append_number(s, x);
    s += ' ';
    append_number(s, y / unit);
  };
  s += "$points << EOD\n";
  std::size_t drawn = 0;
  for (const dominance::Point &p : table.points) {
    if (!drawable(p)) continue;
    if (thin) {
      const double yv = logcost ? std::log10(p.y) : p.y / unit;
      const int cx = cell_of(fraction(p.x, xr.low, xr.high), grid_w);
      const int cy = cell_of(fraction(yv, ylog_low, ylog_high), grid_h);
      const std::size_t cell = static_cast<std::size_t>(cy) * static_cast<std::size_t>(grid_w) +
                               static_cast<std::size_t>(cx);
      if (taken[cell]) continue;
      taken[cell] = true;
    }
    put_xy(p.x, p.y);
    if (o.color_by_size) s += ' ' + std::to_string(table.sizes[static_cast<std::size_t>(p.row)]);
    s += '\n';
    ++drawn;
  }
  s += "EOD\n$frontier << EOD\n";
  for (const std::int32_t row : front) {
    const dominance::Point &p = table.point(static_cast<std::size_t>(row));
    put_xy(p.x, p.y);
    s += ' ' + std::to_string(row + 1) + '\n';
  }
  s += "EOD\n";
  if (o.style == FrontierStyle::kSteps && !front.empty()) {
    // The staircase: down from the top of the plane to the first point, across to every next
    // point's complexity and down to it, and on to the right edge from the last.
    const dominance::Point &first = table.point(static_cast<std::size_t>(front.front()));
    const dominance::Point &last = table.point(static_cast<std::size_t>(front.back()));
    s += "$steps << EOD\n";
    append_number(s, first.x);
    s += ' ';
    append_number(s, yr.high);
    s += '\n';
    for (const std::int32_t row : front) {
      const dominance::Point &p = table.point(static_cast<std::size_t>(row));
      put_xy(p.x, p.y);
      s += '\n';
    }
    append_number(s, xr.high);
    s += ' ';
    append_number(s, last.y / unit);
    s += "\nEOD\n";
  }
  if (!attested.empty()) {
    s += "array names[" + std::to_string(attested.size()) + "]\n";
    for (std::size_t i = 0; i < attested.size(); ++i)
      s += "names[" + std::to_string(i + 1) + "] = " + quoted(label_text(*attested[i].second)) +
           "\n";
    s += "$attested << EOD\n";
    for (std::size_t i = 0; i < attested.size(); ++i) {
      const dominance::Point &p = table.point(static_cast<std::size_t>(attested[i].first));
      put_xy(p.x, p.y);
      s += ' ' + std::to_string(i + 1) + '\n';
    }
    s += "EOD\n";
  }
  const bool tips = o.format == PictureFormat::kSvg;
  if (tips) {
    // One point for every frontier and attested row, whose title the picture keeps.
    s += "$tips << EOD\n";
    auto tip = [&](std::size_t row, const std::string *name, bool on_front) {
      const dominance::Point &p = table.point(row);
      put_xy(p.x, p.y);
      s += ' ' + std::to_string(out.tips.size()) + '\n';
      out.tips.push_back(tip_text(table, row, name, on_front));
    };
    std::size_t a = 0;
    std::vector<bool> is_front(table.rows(), false);
    for (const std::int32_t row : front) is_front[static_cast<std::size_t>(row)] = true;
    for (const std::int32_t row : front) {
      const std::string *name = nullptr;
      for (const auto &named : attested)
        if (named.first == row) name = named.second;
      tip(static_cast<std::size_t>(row), name, true);
    }
    for (; a < attested.size(); ++a) {
      if (!is_front[static_cast<std::size_t>(attested[a].first)])
        tip(static_cast<std::size_t>(attested[a].first), attested[a].second, false);
    }
    s += "EOD\n";
  }

  // Smaller and lighter marks as the points grow many; the frontier on top, the attested
  // above it.
  const char *point_size = drawn <= 1000     ? "0.9"
                           : drawn <= 20000  ? "0.6"
                           : drawn <= 200000 ? "0.4"
                                             : "0.3";
  const std::string colour =
      drawn <= 20000 ? std::string(kPointColour) : "#60" + std::string(kPointColour + 1);
  const bool labelled = front.size() <= kMaxLabels;
  const std::string label_font = "font '," + std::to_string(std::max(1, o.font_size - 1)) + "'";
  if (o.color_by_size) {
    s += "plot $points using 1:2:3 with points pointtype 7 pointsize " + std::string(point_size) +
         " palette title 'Partitions, coloured by size'";
  } else {
    s += "plot $points using 1:2 with points pointtype 7 pointsize " + std::string(point_size) +
         " linecolor rgb '" + colour + "' title 'Partitions'";
  }
  if (!front.empty()) {
    const char *line = front.size() <= kMaxLabels ? "linewidth 2.5"
                       : front.size() <= 200      ? "linewidth 2"
                                                  : "linewidth 1.5";
    const char *mark = front.size() <= kMaxLabels ? "pointsize 1.3"
                       : front.size() <= 200      ? "pointsize 0.8"
                                                  : "pointsize 0.5";
    const std::string front_title =
        std::string("Frontier (non-dominated)") + (labelled ? ", by line number" : "");
    if (o.style == FrontierStyle::kSteps) {
      s += ", \\\n     $steps using 1:2 with steps " + std::string(line) + " linecolor rgb '" +
           kFrontColour + "' notitle";
    }
    s += ", \\\n     $frontier using 1:2 with points pointtype 7 " + std::string(mark) +
         " linecolor rgb '" + kFrontColour + "' title " + quoted(front_title);
    if (labelled) {
      s += ", \\\n     $frontier using 1:2:3 with labels right offset character -0.7,-0.9 " +
           label_font + " textcolor rgb '" + kFrontColour + "' notitle";
    }
  }
  if (!attested.empty()) {
    s += ", \\\n     $attested using 1:2 with points pointtype 5 pointsize 1.4 linecolor rgb '" +
         std::string(kAttestedColour) + "' title 'Attested'";
    s += ", \\\n     $attested using 1:2:(names[int($3)]) with labels left offset character "
         "0.9,0.6 " +
         label_font + " textcolor rgb '" + kAttestedColour + "' notitle";
  }
  if (tips && !out.tips.empty()) {
    s += ", \\\n     $tips using 1:2:(sprintf('tip%d', int($3))) with labels hypertext point "
         "pointtype 7 pointsize 0.4 linecolor rgb '#ffffff' notitle";
  }
  s += "\n";
  return out;
}

// The SVG gnuplot wrote, with every hypertext point's empty title given its text.
std::string with_titles(const std::string &svg, const std::vector<std::string> &tips) {
  static const std::string kBefore = " onmousemove=\"gnuplot_svg.showHypertext(evt,'tip";
  static const std::string kAfter =
      "')\" onmouseout=\"gnuplot_svg.hideHypertext()\"><title> </title>";
  std::string out;
  out.reserve(svg.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t hit = svg.find(kBefore, at);
    if (hit == std::string::npos) break;
    std::size_t digits = hit + kBefore.size(), end = digits;
    while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
    std::size_t index = 0;
    const bool number =
        std::from_chars(svg.data() + digits, svg.data() + end, index).ec == std::errc();
    if (!number || index >= tips.size() || svg.compare(end, kAfter.size(), kAfter) != 0) {
      out.append(svg, at, end - at);
      at = end;
      continue;
    }
    out.append(svg, at, hit - at);
    out += "><title>" + xml_escaped(tips[index]) + "</title>";
    at = end + kAfter.size();
  }
  out.append(svg, at, std::string::npos);
  return out;
}

}  // namespace

PictureFormat picture_format(const std::string &name) {
  if (ends_with(name, ".png")) return PictureFormat::kPng;
  if (ends_with(name, ".svg")) return PictureFormat::kSvg;
  if (ends_with(name, ".pdf")) return PictureFormat::kPdf;
  return PictureFormat::kNone;
}

bool gnuplot_found() {
  // An unset PATH falls back to two usual directories, while a set but empty one means the working
  // directory. "/usr/bin::/opt" is tried as /usr/bin, the working directory and /opt.
  const char *path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    // An empty entry is the working directory.
    std::string file(colon == 0 || dirs.empty() ? std::string_view(".") : dirs.substr(0, colon));
    file.append("/gnuplot");
    struct stat st;
    // A directory can pass the X_OK test too, so only a regular file counts; stat() follows links.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

std::string read_size(const std::string &text, PictureFormat format, double &width,
                      double &height) {
  const bool pdf = format == PictureFormat::kPdf;
  const std::size_t x = text.find_first_of("xX");
  double w = 0, h = 0;
  const char *end = text.data() + text.size();
  const bool parsed = x != std::string::npos &&
                      std::from_chars(text.data(), text.data() + x, w).ptr == text.data() + x &&
                      std::from_chars(text.data() + x + 1, end, h).ptr == end && x > 0 &&
                      x + 1 < text.size();
  const double low = pdf ? 1 : 16, high = pdf ? 200 : 20000;
  if (!parsed || !(w >= low && w <= high && h >= low && h <= high) ||
      (!pdf && (w != std::floor(w) || h != std::floor(h)))) {
    return std::string("--size=") + text + ": " +
           (pdf ? "width x height in inches, each from 1 to 200 (such as 6x4)"
                : "width x height in whole pixels, each from 16 to 20000 (such as 1200x800)");
  }
  width = w;
  height = h;
  return "";
}

std::size_t drawable_rows(const Table &table, bool logcost) {
  std::size_t n = 0;
  for (const dominance::Point &p : table.points) n += Table::comparable(p) && (!logcost || p.y > 0);
  return n;
}

std::string draw(const Table &table, const PlotOptions &options, Output &picture) {
  const std::string &name = picture.name();
  if (drawable_rows(table, options.logcost) == 0) {
    return "partscore-frontier: no point to draw in " + name + "\n";
  }
  const Drawn drawn = script(table, options);
  const std::string &commands = drawn.commands;
  const bool svg = options.format == PictureFormat::kSvg;

  // gnuplot writes the picture to its standard output: the file written through, opened by
  // gnuplot's side so that a FIFO without a reader is waited for within the bound, or the
  // temporary file beside the picture's name. An SVG picture goes to an unnamed file first and
  // gets its point titles on the way to either. No file name enters the commands.
  int out = -1;
  std::FILE *svg_file = nullptr;
  if (svg) {
    svg_file = std::tmpfile();
    if (svg_file == nullptr)
      return "partscore-frontier: cannot run gnuplot: " + std::string(std::strerror(errno)) + "\n";
    out = dup(fileno(svg_file));
  } else if (!picture.through()) {
    out = picture.create();
    if (out < 0) return cannot_write(name, errno);
  }

  std::FILE *messages = std::tmpfile();
  int to_gnuplot[2];
  if (messages == nullptr || pipe(to_gnuplot) != 0) {
    const std::string why = std::strerror(errno);
    if (messages != nullptr) std::fclose(messages);
    if (out >= 0) close(out);
    picture.discard();
    return "partscore-frontier: cannot run gnuplot: " + why + "\n";
  }
  fcntl(to_gnuplot[1], F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_gnuplot[0], STDIN_FILENO);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, picture.path().c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, fileno(messages), STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A process group of its own, so that the bound and the signal cleanup end gnuplot and
  // whatever it started.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char program[] = "gnuplot";
  // No initialization file of the user changes the picture.
  char defaults_flag[] = "--default-settings";
  char *argv[] = {program, defaults_flag, nullptr};
  pid_t pid = 0;
  const int spawned = spawn_recorded_child(pid, program, &actions, &attr, argv);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(to_gnuplot[0]);
  if (out >= 0) close(out);

  const Deadline deadline(options.timeout);
  bool sent = false, ended = false;
  int status = 0;
  if (spawned == 0) {
    // A gnuplot that stops reading early makes the write fail instead of ending this process.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    sent = send(to_gnuplot[1], commands, deadline);
    close(to_gnuplot[1]);
    sigaction(SIGPIPE, &old, nullptr);
    ended = wait_for(pid, status, deadline);
    if (!ended) end_group(pid, status);
    set_running_child(0);
  } else {
    close(to_gnuplot[1]);
  }
  const std::string said = read_fd(fileno(messages));
  std::fclose(messages);

  if (svg_file != nullptr &&
      (spawned != 0 || !ended || !sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
    std::fclose(svg_file);
    svg_file = nullptr;
  }
  if (spawned != 0) {
    picture.discard();
    return "partscore-frontier: cannot run gnuplot: " + std::string(std::strerror(spawned)) +
           " (Debian package gnuplot-nox)\n";
  }
  if (!ended) {
    picture.discard();
    return "partscore-frontier: gnuplot did not finish drawing " + name + " within " +
           std::to_string(options.timeout) + " s (--plot-timeout) and was stopped\n";
  }
  if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    picture.discard();
    std::string why = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    return "partscore-frontier: gnuplot failed drawing " + name + " (" + why + ")" +
           (said.empty() ? "\n" : ":\n" + said + (said.back() == '\n' ? "" : "\n"));
  }
  if (svg_file != nullptr) {
    const std::string written = with_titles(read_fd(fileno(svg_file)), drawn.tips);
    std::fclose(svg_file);
    const int fd =
        picture.through() ? open(picture.path().c_str(), O_WRONLY | O_CLOEXEC) : picture.create();
    if (fd < 0) return cannot_write(name, errno);
    const bool ok = send(fd, written, Deadline(0));
    const int err = errno;
    if (close(fd) != 0 || !ok) {
      picture.discard();
      return cannot_write(name, ok ? errno : err);
    }
  }
  if (!said.empty()) {
    std::fprintf(stderr, "partscore-frontier: gnuplot while drawing %s:\n%s", name.c_str(),
                 said.c_str());
    if (said.back() != '\n') std::fputc('\n', stderr);
  }
  return "";
}

}  // namespace frontier
