#include "frontier/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "text/lines.h"
#include "text/messages.h"
#include "text/tokens.h"

namespace frontier {
namespace {

constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kMaxRows = std::numeric_limits<std::int32_t>::max();

// A line as a message quotes it.
std::string shown(std::string_view s) {
  std::string quoted(1, '"');
  quoted.append(text::shown(s));
  quoted.push_back('"');
  return quoted;
}

std::string display(const std::string &name) {
  return name == "-" ? "standard input" : name;
}

// A whole number in the 32-bit range: an optional sign and digits. canonical tells whether
// printing the value gives the token back (no "+", no leading zeros, no "-0").
bool read_int(std::string_view token, std::int32_t &value, bool &canonical) {
  std::int64_t v = 0;
  if (text::read_whole(token, v) != text::Whole::kNumber ||
      v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return false;
  value = static_cast<std::int32_t>(v);
  const std::size_t digits_at = token[0] == '-' || token[0] == '+' ? 1 : 0;
  canonical = token[0] != '+' && !(token[digits_at] == '0' && token.size() > 1);
  return true;
}

// A cost: a number as strtod reads it (nan and inf included). canonical tells whether
// printing the value with decimals fixed decimals gives the token back: the plain form
// [-]digits[.digits], without leading zeros, of at most 15 significant digits (which a double
// holds exactly).
bool read_cost(std::string_view token, double &value, bool &canonical, std::uint8_t &decimals) {
  const bool plus = token.size() > 0 && token[0] == '+';
  const char *first = token.data() + (plus ? 1 : 0);
  const char *last = token.data() + token.size();
  if (first == last || *first == '+') return false;
  const std::from_chars_result r = std::from_chars(first, last, value);
  if (r.ptr != last) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: strtod's infinity or zero.
    value = std::strtod(std::string(first, last).c_str(), nullptr);
  } else if (r.ec != std::errc()) {
    return false;
  }
  canonical = false;
  if (plus) return true;
  const char *p = first;
  if (*p == '-') ++p;
  const char *int_begin = p;
  while (p != last && *p >= '0' && *p <= '9') ++p;
  const std::size_t int_digits = static_cast<std::size_t>(p - int_begin);
  if (int_digits == 0 || (int_digits > 1 && *int_begin == '0')) return true;
  std::size_t frac_digits = 0;
  if (p != last) {
    if (*p != '.') return true;
    const char *frac_begin = ++p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    if (p != last || p == frac_begin) return true;
    frac_digits = static_cast<std::size_t>(p - frac_begin);
  }
  // Significant digits: from the first nonzero one.
  std::size_t leading_zeros = 0;
  for (const char *q = int_begin; q != last && (*q == '0' || *q == '.'); ++q)
    if (*q == '0') ++leading_zeros;
  const std::size_t significant = int_digits + frac_digits - leading_zeros;
  if (significant > 15 || frac_digits > 40) return true;
  canonical = true;
  decimals = static_cast<std::uint8_t>(frac_digits);
  return true;
}

// At most how many lines a plain regular file holds when each takes at least min_line bytes;
// 0 when that is not known (standard input, a pipe, a compressed file).
std::size_t line_bound(const std::string &name, std::size_t min_line) {
  if (name == "-") return 0;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  unsigned char magic[2] = {0, 0};
  const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     !(read(fd, magic, 2) == 2 && magic[0] == 0x1f && magic[1] == 0x8b);
  close(fd);
  return plain ? static_cast<std::size_t>(st.st_size) / min_line + 1 : 0;
}

// Room for every row when both files tell how many they can hold: the room beyond the rows
// read is never touched, so it costs address space only, and the rows are not copied as the
// table grows.
void reserve_rows(const std::string &complexity_name, const std::string &cost_name, Table &table) {
  const std::size_t a = line_bound(complexity_name, 4), b = line_bound(cost_name, 2);
  if (a == 0 || b == 0) return;
  const std::size_t rows = std::min({a, b, kMaxRows});
  try {
    table.points.reserve(rows);
    table.sizes.reserve(rows);
    table.cost_decimals.reserve(rows);
  } catch (const std::bad_alloc &) {
    // Then the table grows as it is read.
  }
}

}  // namespace

std::string load(const std::string &complexity_name, const std::string &cost_name, Table &table) {
  text::LineReader cx(complexity_name), co(cost_name);
  if (cx.open_error() != 0) {
    return "partscore-frontier: cannot read --complexity file " + display(complexity_name) + ": " +
           std::strerror(cx.open_error()) + "\n";
  }
  if (co.open_error() != 0) {
    return "partscore-frontier: cannot read --cost file " + display(cost_name) + ": " +
           std::strerror(co.open_error()) + "\n";
  }
  const std::string cx_label = display(complexity_name), co_label = display(cost_name);
  reserve_rows(complexity_name, cost_name, table);
  std::string_view a, b;
  for (;;) {
    const bool have_a = cx.next(a);
    if (!have_a && cx.failed()) {
      return "partscore-frontier: cannot read " + cx_label + " after line " +
             std::to_string(cx.line()) + ": " + cx.error() + "\n";
    }
    const bool have_b = co.next(b);
    if (!have_b && co.failed()) {
      return "partscore-frontier: cannot read " + co_label + " after line " +
             std::to_string(co.line()) + ": " + co.error() + "\n";
    }
    if (!have_a && !have_b) break;
    if (have_a != have_b) {
      text::LineReader &longer = have_a ? cx : co;
      const long ended = have_a ? co.line() : cx.line();
      std::string_view rest;
      while (longer.next(rest)) {
      }
      return "partscore-frontier: " + (have_a ? co_label : cx_label) + " ends after line " +
             std::to_string(ended) + ", but " + (have_a ? cx_label : co_label) +
             " goes on to line " + std::to_string(longer.line()) +
             ": the two result files must come from the same partition file\n";
    }
    if (table.points.size() == kMaxRows) {
      return "partscore-frontier: " + cx_label + " line " + std::to_string(cx.line()) +
             ": more than 2147483647 lines\n";
    }

    std::size_t pos = 0;
    const std::string_view best_text = text::next_token(a, pos);
    const std::string_view size_text = text::next_token(a, pos);
    std::int32_t best = 0, size = 0;
    bool best_canonical = true, size_canonical = true;
    if (!read_int(best_text, best, best_canonical) || !read_int(size_text, size, size_canonical) ||
        !text::next_token(a, pos).empty()) {
      return "partscore-frontier: " + cx_label + " line " + std::to_string(cx.line()) +
             ": not a scorecomplexity result line (two whole numbers: best total, size): " +
             shown(a) + "\n";
    }
    pos = 0;
    const std::string_view cost_text = text::next_token(b, pos);
    double cost = 0;
    bool cost_canonical = true;
    std::uint8_t decimals = 0;
    if (!read_cost(cost_text, cost, cost_canonical, decimals) ||
        !text::next_token(b, pos).empty()) {
      return "partscore-frontier: " + co_label + " line " + std::to_string(co.line()) +
             ": not a scorecost result line (one number, the cost): " + shown(b) + "\n";
    }

    const auto row = static_cast<std::int32_t>(table.points.size());
    const bool derived = best != kNoDerivation;
    const bool finite = std::isfinite(cost);
    if (!derived) {
      ++table.underived;
    } else if (!finite) {
      ++table.unscored;
    }
    const dominance::Point p = {derived ? static_cast<double>(best) : kNA, finite ? cost : kNA, row,
                                0};
    table.points.push_back(p);
    table.sizes.push_back(size);
    const bool canonical =
        (best_canonical || !derived) && size_canonical && (cost_canonical || !finite);
    table.cost_decimals.push_back(canonical ? decimals : Table::kVerbatim);
    if (!canonical) {
      std::string text = derived ? std::string(best_text) : "NA";
      text += '\t';
      text += size_text;
      text += '\t';
      text += finite ? std::string(cost_text) : "NA";
      table.verbatim.emplace_back(row, std::move(text));
    }
  }
  return "";
}

void count(Table &table) {
  std::vector<dominance::Point> &points = table.points;
  const std::size_t comparable = dominance::count_points(points);

  // The frontier in increasing complexity; equal complexity there means equal cost, and such
  // duplicates go in line order.
  std::vector<std::pair<double, std::int32_t>> front;
  for (std::size_t k = 0; k < comparable; ++k) {
    if (points[k].value == 0) front.emplace_back(points[k].x, points[k].row);
  }
  std::sort(front.begin(), front.end());
  table.frontier.clear();
  for (const auto &f : front) table.frontier.push_back(f.second);

  // Where every row's point went: independent writes now and reads later, cheaper than moving
  // the points back into row order.
  table.slot.assign(points.size(), 0);
  for (std::size_t k = 0; k < points.size(); ++k) {
    table.slot[static_cast<std::size_t>(points[k].row)] = static_cast<std::int32_t>(k);
  }
}

}  // namespace frontier

namespace frontier {
namespace {

// Output in large blocks; fwrite's own buffering is left to the stream.
class Writer {
 public:
  explicit Writer(std::FILE *out) : out_(out) { buf_.reserve(kBlock + 512); }
  void put(std::string_view s) { buf_.append(s); }
  void put(char c) { buf_.push_back(c); }
  template <class T>
  void number(T v) {
    char tmp[32];
    const std::to_chars_result r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, r.ptr);
  }
  // v with that many decimals. v came from a text of at most 15 significant digits, so below
  // 10^15 the digits are those of the whole number nearest v * 10^decimals (its error is far
  // below one half), which is much quicker to print.
  void fixed(double v, int decimals) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scaled = decimals <= 15 ? std::fabs(v) * kPow10[decimals] : 1e300;
    if (scaled < 1e15) {
      char digits[24];
      const std::to_chars_result r = std::to_chars(
          digits, digits + sizeof digits, static_cast<std::uint64_t>(std::llround(scaled)));
      const int n = static_cast<int>(r.ptr - digits);
      if (std::signbit(v)) buf_.push_back('-');
      if (n <= decimals) {
        buf_.push_back('0');
        buf_.push_back('.');
        buf_.append(static_cast<std::size_t>(decimals - n), '0');
        buf_.append(digits, r.ptr);
      } else {
        buf_.append(digits, static_cast<std::size_t>(n - decimals));
        if (decimals > 0) {
          buf_.push_back('.');
          buf_.append(r.ptr - decimals, r.ptr);
        }
      }
      return;
    }
    char tmp[400];
    const std::to_chars_result r =
        std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    buf_.append(tmp, r.ptr);
  }
  // Hands full blocks to the stream; false after a failed write.
  bool row_done() { return buf_.size() < kBlock || flush(); }
  bool flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) {
      buf_.clear();
      return false;
    }
    buf_.clear();
    return true;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::FILE *out_;
  std::string buf_;
};

void put_row(const Table &table, std::size_t row, const std::string *verbatim, Writer &w) {
  const dominance::Point &p = table.point(row);
  w.number(row + 1);
  w.put('\t');
  if (verbatim != nullptr) {
    w.put(*verbatim);
  } else {
    if (p.x == p.x) {
      w.number(static_cast<std::int64_t>(p.x));
    } else {
      w.put("NA");
    }
    w.put('\t');
    w.number(table.sizes[row]);
    w.put('\t');
    if (p.y == p.y) {
      w.fixed(p.y, table.cost_decimals[row]);
    } else {
      w.put("NA");
    }
  }
  if (table.comparable(row)) {
    w.put('\t');
    w.number(p.value);
    w.put(p.value == 0 ? "\t1\n" : "\t0\n");
  } else {
    w.put("\tNA\t0\n");
  }
}

}  // namespace

bool write(const Table &table, bool frontier_only, std::FILE *out) {
  Writer w(out);
  w.put(kHeader);
  if (frontier_only) {
    for (const std::int32_t row : table.frontier) {
      const std::string *verbatim = nullptr;
      if (table.cost_decimals[static_cast<std::size_t>(row)] == Table::kVerbatim) {
        const auto it = std::lower_bound(table.verbatim.begin(), table.verbatim.end(), row,
                                         [](const std::pair<std::int32_t, std::string> &v,
                                            std::int32_t r) { return v.first < r; });
        verbatim = &it->second;
      }
      put_row(table, static_cast<std::size_t>(row), verbatim, w);
      if (!w.row_done()) return false;
    }
  } else {
    std::size_t next_verbatim = 0;
    // The points lie in sorted order: ask for those of the rows ahead early, so that their
    // memory is read while this row is printed.
    constexpr std::size_t kAhead = 64;
    for (std::size_t row = 0; row < table.rows(); ++row) {
      if (row + kAhead < table.rows() && !table.slot.empty()) {
        __builtin_prefetch(&table.points[static_cast<std::size_t>(table.slot[row + kAhead])]);
      }
      const std::string *verbatim = nullptr;
      if (table.cost_decimals[row] == Table::kVerbatim)
        verbatim = &table.verbatim[next_verbatim++].second;
      put_row(table, row, verbatim, w);
      if (!w.row_done()) return false;
    }
  }
  return w.flush() && std::fflush(out) == 0;
}

std::string cannot_write(const std::string &name, int err) {
  return "partscore-frontier: cannot write " + name + ": " + std::strerror(err) + "\n";
}

}  // namespace frontier
