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
#include <unordered_map>

#include "frontier/parallel.h"
#include "frontier/staircase.h"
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
  bool three_columns = false;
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
    const std::string_view proven_text = text::next_token(a, pos);
    // The first line tells whether the file has the third column, proven.
    if (table.points.empty()) three_columns = !proven_text.empty();
    std::int32_t best = 0, size = 0;
    bool best_canonical = true, size_canonical = true;
    const bool proven_ok =
        three_columns ? proven_text == "0" || proven_text == "1" : proven_text.empty();
    if (!read_int(best_text, best, best_canonical) || !read_int(size_text, size, size_canonical) ||
        !proven_ok || !text::next_token(a, pos).empty()) {
      return "partscore-frontier: " + cx_label + " line " + std::to_string(cx.line()) +
             ": not a scorecomplexity result line " +
             (three_columns
                  ? "(three whole numbers, as on line 1: best total, size, proven 0 or 1): "
                  : "(two whole numbers: best total, size): ") +
             shown(a) + "\n";
    }
    if (three_columns) table.proven.push_back(proven_text == "1" ? 1 : 0);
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

namespace {

// For every comparable point, the comparable points of the same size that beat it. The points
// come sorted as count_points leaves them (increasing x, and y for equal x); a stable
// grouping by size keeps that order within every group, so that one sweep a group over the
// ranks of its own costs counts as count_points does, with a small counter for each group.
void count_same_size(Table &table, std::size_t comparable, int threads) {
  const std::vector<dominance::Point> &points = table.points;
  table.same_size.assign(points.size(), 0);
  if (comparable == 0) return;

  // Group numbers of the sizes: straight from the size where their range is small.
  std::vector<std::int32_t> group(comparable);
  std::int32_t low = std::numeric_limits<std::int32_t>::max(), high = low;
  for (std::size_t k = 0; k < comparable; ++k) {
    const std::int32_t size = table.sizes[static_cast<std::size_t>(points[k].row)];
    low = k == 0 ? size : std::min(low, size);
    high = k == 0 ? size : std::max(high, size);
  }
  std::size_t groups = 0;
  if (static_cast<std::int64_t>(high) - low < (std::int64_t{1} << 20)) {
    groups = static_cast<std::size_t>(high - low) + 1;
    for (std::size_t k = 0; k < comparable; ++k)
      group[k] = table.sizes[static_cast<std::size_t>(points[k].row)] - low;
  } else {
    std::unordered_map<std::int32_t, std::int32_t> ids;
    for (std::size_t k = 0; k < comparable; ++k) {
      const auto it = ids.emplace(table.sizes[static_cast<std::size_t>(points[k].row)],
                                  static_cast<std::int32_t>(ids.size()))
                          .first;
      group[k] = it->second;
    }
    groups = ids.size();
  }

  // The points of every group together, each group in the points' order.
  std::vector<std::size_t> start(groups + 1, 0);
  for (const std::int32_t g : group) ++start[static_cast<std::size_t>(g) + 1];
  for (std::size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
  std::vector<std::int32_t> order(comparable);
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < comparable; ++k)
      order[next[static_cast<std::size_t>(group[k])]++] = static_cast<std::int32_t>(k);
  }
  group = std::vector<std::int32_t>();

  // The groups on threads, the largest first.
  std::vector<std::size_t> by_members(groups);
  for (std::size_t g = 0; g < groups; ++g) by_members[g] = g;
  std::sort(by_members.begin(), by_members.end(), [&](std::size_t a, std::size_t b) {
    return start[a + 1] - start[a] > start[b + 1] - start[b];
  });
  run_tasks(groups, threads, [&](std::size_t task) {
    const std::size_t g = by_members[task];
    const std::size_t first = start[g], n = start[g + 1] - first;
    if (n < 2) return;
    std::vector<std::pair<double, std::int32_t>> by_cost;
    std::vector<std::int32_t> rank;
    const std::int32_t *member = order.data() + first;
    // Dense ranks of the costs within the group.
    by_cost.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      by_cost[i] = {points[static_cast<std::size_t>(member[i])].y, static_cast<std::int32_t>(i)};
    std::sort(by_cost.begin(), by_cost.end());
    rank.resize(n);
    std::int32_t ranks = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0 || by_cost[i - 1].first < by_cost[i].first) ++ranks;
      rank[static_cast<std::size_t>(by_cost[i].second)] = ranks;
    }
    dominance::detail::RankCounter counter(ranks);
    for (std::size_t lo = 0; lo < n;) {
      // All members of one x go in before any of them is counted; within them a run of one
      // rank is a set of exact duplicates.
      const double x = points[static_cast<std::size_t>(member[lo])].x;
      std::size_t hi = lo;
      while (hi < n && points[static_cast<std::size_t>(member[hi])].x == x)
        counter.insert(rank[hi++]);
      for (std::size_t run = lo; run < hi;) {
        std::size_t end = run;
        while (end < hi && rank[end] == rank[run]) ++end;
        const std::int32_t beaten =
            counter.count_upto(rank[run]) - static_cast<std::int32_t>(end - run);
        for (std::size_t i = run; i < end; ++i)
          table.same_size[static_cast<std::size_t>(
              points[static_cast<std::size_t>(member[i])].row)] = beaten;
        run = end;
      }
      lo = hi;
    }
  });
}

}  // namespace

Table from_columns(const std::vector<double> &complexity, const std::vector<std::int32_t> &size,
                   const std::vector<double> &cost) {
  Table table;
  const std::size_t rows = std::min({complexity.size(), size.size(), cost.size()});
  table.points.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const bool derived = complexity[r] == complexity[r] && complexity[r] != kNoDerivation;
    const bool finite = std::isfinite(cost[r]);
    if (!derived) {
      ++table.underived;
    } else if (!finite) {
      ++table.unscored;
    }
    table.points.push_back(
        {derived ? complexity[r] : kNA, finite ? cost[r] : kNA, static_cast<std::int32_t>(r), 0});
  }
  table.sizes.assign(size.begin(), size.begin() + static_cast<std::ptrdiff_t>(rows));
  table.cost_decimals.assign(rows, Table::kShortest);
  return table;
}

std::string attach_names(Table &table, std::vector<std::pair<std::int32_t, std::string>> names) {
  std::sort(names.begin(), names.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::int32_t row = names[i].first;
    if (row < 0 || static_cast<std::size_t>(row) >= table.rows()) {
      return "line " + std::to_string(static_cast<std::int64_t>(row) + 1) +
             " is outside the partition file's " + std::to_string(table.rows()) + " lines";
    }
    if (i > 0 && names[i - 1].first == row) {
      return "line " + std::to_string(row + 1) + " is named twice";
    }
  }
  table.names = std::move(names);
  return "";
}

void count(Table &table, int threads) {
  std::vector<dominance::Point> &points = table.points;
  const std::size_t comparable = dominance::count_points(points);
  count_same_size(table, comparable, threads);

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
  table.gaps = Staircase(table).of_sorted(points, comparable, threads);
}

}  // namespace frontier

namespace frontier {
namespace {

// Output in large blocks; fwrite's own buffering is left to the stream.
class Writer {
 public:
  explicit Writer(std::FILE *out) : out_(out), buf_(kBlock + kRoom, '\0') {}
  void put(std::string_view s) {
    room(s.size());
    std::memcpy(buf_.data() + len_, s.data(), s.size());
    len_ += s.size();
  }
  void put(char c) {
    room(1);
    buf_[len_++] = c;
  }
  template <class T>
  void number(T v) {
    room(32);
    const std::to_chars_result r = std::to_chars(buf_.data() + len_, buf_.data() + len_ + 32, v);
    len_ = static_cast<std::size_t>(r.ptr - buf_.data());
  }
  // A value beyond a double, with 17 significant digits.
  void wide(long double v) {
    room(64);
    const int n = std::snprintf(buf_.data() + len_, 64, "%.17Lg", v);
    if (n > 0 && n < 64) len_ += static_cast<std::size_t>(n);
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
      room(static_cast<std::size_t>(n + decimals) + 4);
      char *p = buf_.data() + len_;
      if (std::signbit(v)) *p++ = '-';
      if (n <= decimals) {
        *p++ = '0';
        *p++ = '.';
        for (int i = n; i < decimals; ++i) *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(n));
        p += n;
      } else {
        std::memcpy(p, digits, static_cast<std::size_t>(n - decimals));
        p += n - decimals;
        if (decimals > 0) {
          *p++ = '.';
          std::memcpy(p, r.ptr - decimals, static_cast<std::size_t>(decimals));
          p += decimals;
        }
      }
      len_ = static_cast<std::size_t>(p - buf_.data());
      return;
    }
    room(400);
    const std::to_chars_result r = std::to_chars(buf_.data() + len_, buf_.data() + len_ + 400, v,
                                                 std::chars_format::fixed, decimals);
    len_ = static_cast<std::size_t>(r.ptr - buf_.data());
  }
  // Hands full blocks to the stream; false after a failed write.
  bool row_done() { return len_ < kBlock || out_ == nullptr || flush(); }
  // The text gathered, for a writer without a stream.
  std::string_view text() const { return {buf_.data(), len_}; }
  void clear() { len_ = 0; }
  bool flush() {
    const bool ok = len_ == 0 || std::fwrite(buf_.data(), 1, len_, out_) == len_;
    len_ = 0;
    return ok;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  static constexpr std::size_t kRoom = 4096;
  // Room for n more bytes.
  void room(std::size_t n) {
    if (len_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, len_ + n));
  }
  std::FILE *out_;
  std::string buf_;  // the text is its first len_ bytes
  std::size_t len_ = 0;
};

// A name as a field: as it is in a tab-separated table (it holds no tab), and in a
// comma-separated one quoted when it holds a comma, a quote or a line end, its quotes doubled.
void put_name(std::string_view name, bool csv, Writer &w) {
  if (!csv || name.find_first_of(",\"\r\n") == std::string_view::npos) {
    w.put(name);
    return;
  }
  w.put('"');
  for (const char c : name) {
    if (c == '"') w.put('"');
    w.put(c);
  }
  w.put('"');
}

// Prints the rows of a table with the columns it has.
class RowPrinter {
 public:
  RowPrinter(const Table &table, const WriteOptions &options, Writer &w)
      : table_(table), sep_(options.csv ? ',' : '\t'), csv_(options.csv), w_(w) {}

  void header() {
    std::string h = kHeader;
    if (!table_.names.empty()) h += "\tname";
    if (!table_.proven.empty()) h += "\tproven";
    if (csv_) std::replace(h.begin(), h.end(), '\t', ',');
    w_.put(h);
    w_.put('\n');
  }

  // verbatim: the row's three values as written, or nullptr; name: the row's, or nullptr.
  void row(std::size_t row, const std::string *verbatim, const std::string *name) {
    const dominance::Point &p = table_.point(row);
    w_.number(row + 1);
    w_.put(sep_);
    if (verbatim != nullptr) {
      if (csv_) {
        std::string v = *verbatim;
        std::replace(v.begin(), v.end(), '\t', ',');
        w_.put(v);
      } else {
        w_.put(*verbatim);
      }
    } else {
      if (p.x == p.x) {
        w_.number(static_cast<std::int64_t>(p.x));
      } else {
        w_.put("NA");
      }
      w_.put(sep_);
      w_.number(table_.sizes[row]);
      w_.put(sep_);
      if (p.y != p.y) {
        w_.put("NA");
      } else {
        cost(p.y, table_.cost_decimals[row]);
      }
    }
    w_.put(sep_);
    if (table_.comparable(row)) {
      w_.number(p.value);
      w_.put(sep_);
      w_.put(p.value == 0 ? '1' : '0');
      const RowGaps &g = table_.gaps_of(row);
      const std::size_t cost_row = static_cast<std::size_t>(g.cost_row);
      w_.put(sep_);
      const std::uint8_t da = table_.cost_decimals[row], db = table_.cost_decimals[cost_row];
      const double gap = p.y - table_.point(cost_row).y;
      if (std::isfinite(gap)) {
        cost(gap, da >= Table::kShortest || db >= Table::kShortest ? Table::kShortest
                                                                   : std::max(da, db));
      } else {
        // Costs near the limits of a double: the difference in a wider type.
        w_.wide(static_cast<long double>(p.y) - static_cast<long double>(table_.point(cost_row).y));
      }
      w_.put(sep_);
      w_.number(static_cast<std::int64_t>(
          p.x - table_.point(static_cast<std::size_t>(g.complexity_row)).x));
      w_.put(sep_);
      w_.fixed(g.distance, 6);
      w_.put(sep_);
      w_.number(table_.same_size[row]);
    } else {
      w_.put(csv_ ? "NA,0,NA,NA,NA,NA" : "NA\t0\tNA\tNA\tNA\tNA");
    }
    if (!table_.names.empty()) {
      w_.put(sep_);
      if (name != nullptr) {
        put_name(*name, csv_, w_);
      } else {
        w_.put("NA");
      }
    }
    if (!table_.proven.empty()) {
      w_.put(sep_);
      w_.put(table_.proven[row] != 0 ? '1' : '0');
    }
    w_.put('\n');
  }

 private:
  void cost(double v, std::uint8_t decimals) {
    if (decimals >= Table::kShortest) {
      w_.number(v);
    } else {
      w_.fixed(v, decimals);
    }
  }

  const Table &table_;
  const char sep_;
  const bool csv_;
  Writer &w_;
};

// The verbatim text of a row kept in verbatim, found by its row.
const std::string *verbatim_of(const Table &table, std::int32_t row) {
  if (table.cost_decimals[static_cast<std::size_t>(row)] != Table::kVerbatim) return nullptr;
  const auto it = std::lower_bound(
      table.verbatim.begin(), table.verbatim.end(), row,
      [](const std::pair<std::int32_t, std::string> &v, std::int32_t r) { return v.first < r; });
  return &it->second;
}

const std::string *name_of(const Table &table, std::int32_t row) {
  const auto it = std::lower_bound(
      table.names.begin(), table.names.end(), row,
      [](const std::pair<std::int32_t, std::string> &v, std::int32_t r) { return v.first < r; });
  return it != table.names.end() && it->first == row ? &it->second : nullptr;
}

}  // namespace

bool write(const Table &table, const WriteOptions &options, std::FILE *out) {
  Writer w(out);
  RowPrinter printer(table, options, w);
  printer.header();
  if (options.frontier_only) {
    for (const std::int32_t row : table.frontier) {
      const std::string *name = name_of(table, row);
      if (options.attested_only && name == nullptr) continue;
      printer.row(static_cast<std::size_t>(row), verbatim_of(table, row), name);
      if (!w.row_done()) return false;
    }
  } else if (options.attested_only) {
    for (const auto &named : table.names) {
      printer.row(static_cast<std::size_t>(named.first), verbatim_of(table, named.first),
                  &named.second);
      if (!w.row_done()) return false;
    }
  } else {
    // Pieces of rows formatted on threads, a round of them at a time, written in order.
    if (!w.flush()) return false;
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    const std::size_t rows = table.rows();
    const std::size_t pieces = (rows + kPiece - 1) / kPiece;
    const std::size_t round = static_cast<std::size_t>(std::max(1, options.threads));
    std::vector<Writer> texts;
    for (std::size_t t = 0; t < std::min(round, pieces); ++t) texts.emplace_back(nullptr);
    for (std::size_t base = 0; base < pieces; base += round) {
      const std::size_t here = std::min(round, pieces - base);
      run_tasks(here, options.threads, [&](std::size_t t) {
        const std::size_t first = (base + t) * kPiece, last = std::min(rows, first + kPiece);
        Writer &piece = texts[t];
        piece.clear();
        RowPrinter rows_printer(table, options, piece);
        // The verbatim texts and names of the rows from first on.
        std::size_t next_verbatim = static_cast<std::size_t>(
            std::lower_bound(table.verbatim.begin(), table.verbatim.end(),
                             static_cast<std::int32_t>(first),
                             [](const auto &v, std::int32_t r) { return v.first < r; }) -
            table.verbatim.begin());
        std::size_t next_name = static_cast<std::size_t>(
            std::lower_bound(table.names.begin(), table.names.end(),
                             static_cast<std::int32_t>(first),
                             [](const auto &v, std::int32_t r) { return v.first < r; }) -
            table.names.begin());
        // The points lie in sorted order: ask for those of the rows ahead early, so that
        // their memory is read while this row is printed.
        constexpr std::size_t kAhead = 64;
        for (std::size_t row = first; row < last; ++row) {
          if (row + kAhead < rows && !table.slot.empty()) {
            const std::size_t ahead = static_cast<std::size_t>(table.slot[row + kAhead]);
            __builtin_prefetch(&table.points[ahead]);
            if (ahead < table.gaps.size()) __builtin_prefetch(&table.gaps[ahead]);
          }
          const std::string *verbatim = nullptr;
          if (table.cost_decimals[row] == Table::kVerbatim)
            verbatim = &table.verbatim[next_verbatim++].second;
          const std::string *name = nullptr;
          if (next_name < table.names.size() &&
              table.names[next_name].first == static_cast<std::int32_t>(row)) {
            name = &table.names[next_name++].second;
          }
          rows_printer.row(row, verbatim, name);
        }
      });
      for (std::size_t t = 0; t < here; ++t) {
        const std::string_view text = texts[t].text();
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return false;
      }
    }
  }
  return w.flush() && std::fflush(out) == 0;
}

std::string cannot_write(const std::string &name, int err) {
  return "partscore-frontier: cannot write " + name + ": " + std::strerror(err) + "\n";
}

}  // namespace frontier
