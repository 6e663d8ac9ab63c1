/*
 * Reads a list that names rows of a partition file and reports how those rows fare against the
 * rest of a scored table. read_attested parses and checks the list into pairs of zero-based row
 * and name. summary_heading and summary take such pairs from Table::names, with the table's
 * points, gaps and counts already worked out, and return text instead of printing it. A row that
 * is scored but not named counts as hypothetical, and hypothetical_beaten supplies the share of
 * those that each named row beats.
 */
#include "frontier/attested.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "frontier/staircase.h"
#include "text/lines.h"
#include "text/messages.h"

namespace frontier {
namespace {

// Carriage return counts as blank, so trimmed also strips what a CRLF line ending leaves behind.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters, so it must not outlive them; text of blanks
// alone comes back empty.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// to_chars without a precision writes the fewest digits that read back as the same double, at most
// 24 characters. It adds no terminating null, so the string is cut at r.ptr.
std::string shortest(double v) {
  char buf[32];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A cost with the decimals it was written with, or in its shortest form.
std::string cost_text(double v, std::uint8_t decimals) {
  return decimals < Table::kShortest ? fixed(v, decimals) : shortest(v);
}

// For every attested row with both scores, how many hypothetical rows (scored, not attested)
// it beats: those of complexity and cost at least its own, less those equal to it on both. One
// sweep down the complexities (the counted points lie in increasing complexity) with a count of
// the costs taken so far, in O(m log m).
std::vector<std::int64_t> hypothetical_beaten(const Table &table,
                                              const std::vector<bool> &attested) {
  // Distinct costs in increasing order: a cost's place here, counted from 1, is its rank in the
  // counter, and equal costs share one rank.
  std::vector<double> costs;
  std::vector<std::pair<double, double>> sorted;  // the hypothetical rows' scores
  for (const dominance::Point &p : table.points) {
    if (!Table::comparable(p) || attested[static_cast<std::size_t>(p.row)]) continue;
    costs.push_back(p.y);
    sorted.emplace_back(p.x, p.y);
  }
  std::sort(costs.begin(), costs.end());
  costs.erase(std::unique(costs.begin(), costs.end()), costs.end());
  std::sort(sorted.begin(), sorted.end());

  // The attested rows in decreasing complexity.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < table.names.size(); ++i)
    if (table.comparable(static_cast<std::size_t>(table.names[i].first))) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return table.point(static_cast<std::size_t>(table.names[a].first)).x >
           table.point(static_cast<std::size_t>(table.names[b].first)).x;
  });
  std::vector<std::int64_t> beaten(table.names.size(), 0);
  dominance::detail::RankCounter taken(static_cast<std::int32_t>(costs.size()));
  std::int64_t inserted = 0;
  std::size_t next = sorted.size();  // sorted[next..] are taken
  for (const std::size_t i : order) {
    const dominance::Point &p = table.point(static_cast<std::size_t>(table.names[i].first));
    // Equal complexity is taken too, since a tie there still lets the lower cost win. next is
    // never reset: the attested rows come in decreasing complexity, so what was taken for one row
    // also holds for the following ones, and each hypothetical row is inserted once.
    while (next > 0 && sorted[next - 1].first >= p.x) {
      --next;
      const auto rank = static_cast<std::int32_t>(
          std::lower_bound(costs.begin(), costs.end(), sorted[next].second) - costs.begin() + 1);
      taken.insert(rank);
      ++inserted;
    }
    // Taken with a cost below p's: ranks up to that of the last cost below it.
    const auto below = static_cast<std::int32_t>(std::lower_bound(costs.begin(), costs.end(), p.y) -
                                                 costs.begin());
    // Rows equal on both scores have complexity p.x, so they are all among those inserted and can
    // be subtracted. With hypothetical rows (3, 1), (5, 2), (5, 4) and an attested row (5, 2), two
    // are inserted, none has a cost below 2 and one is equal: 2 - 0 - 1 = 1 beaten.
    const auto equal = std::equal_range(sorted.begin(), sorted.end(), std::make_pair(p.x, p.y));
    beaten[i] = inserted - taken.count_upto(below) - (equal.second - equal.first);
  }
  return beaten;
}

// Correct only while no row is counted in both underived and unscored, or it would be subtracted
// twice.
std::int64_t scored_rows(const Table &table) {
  return static_cast<std::int64_t>(table.rows()) - table.underived - table.unscored;
}

}  // namespace

// Returns an empty string on success, else a whole message ending in a newline. Names are appended
// in the order of the list as lines are accepted, so after an error the vector still holds those
// read before it.
std::string read_attested(const std::string &file, std::size_t rows,
                          std::vector<std::pair<std::int32_t, std::string>> &names) {
  const std::string label = file == "-" ? "standard input" : file;
  text::LineReader in(file);
  if (in.open_error() != 0) {
    return "partscore-frontier: cannot read --attested file " + label + ": " +
           std::strerror(in.open_error()) + "\n";
  }
  std::unordered_map<std::int32_t, long> named_on;  // row -> line of the attested file
  std::string_view line;
  while (in.next(line)) {
    const std::string where = "partscore-frontier: " + label + " line " + std::to_string(in.line());
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // The number must end at a blank or at the end of the text: "12abc" is refused here, while a
    // bare "12" passes and is refused below for its missing name.
    if (digits == 0 || (digits < text.size() && !blank(text[digits]))) {
      return where + ": not an attested line (a line number, then its name): \"" +
             text::shown(text) + "\"\n";
    }
    std::uint64_t number = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + digits, number);
    const std::string number_text(text.substr(0, digits));
    // Too many digits for 64 bits set r.ec and get the same message as a number out of range,
    // which is why the message quotes the digits as written. Numbers count from 1, so 0 is refused
    // before the subtraction below.
    if (r.ec != std::errc() || number == 0 || number > rows) {
      return where + ": line " + number_text + " is outside the partition file's " +
             std::to_string(rows) + " lines\n";
    }
    const std::string_view name = trimmed(text.substr(digits));
    if (name.empty()) return where + ": line " + number_text + " has no name\n";
    if (name.find('\t') != std::string_view::npos) {
      return where + ": the name of line " + number_text +
             " holds a tab, which the table cannot hold\n";
    }
    const auto row = static_cast<std::int32_t>(number - 1);
    // Keyed by the parsed number, so "7" and "007" are duplicates.
    const auto [it, fresh] = named_on.emplace(row, in.line());
    if (!fresh) {
      return where + ": line " + number_text + " is already named on line " +
             std::to_string(it->second) + "\n";
    }
    names.emplace_back(row, std::string(name));
  }
  // The loop also ends when reading fails midway; without this test a truncated list would pass as
  // complete.
  if (in.failed()) {
    return "partscore-frontier: cannot read " + label + " after line " + std::to_string(in.line()) +
           ": " + in.error() + "\n";
  }
  return "";
}

// Named rows lacking a score count as attested but not as scored: with 3 named, one of them
// unscored, and 100 scored rows, the heading gives 3, 100 and 98 hypothetical.
std::string summary_heading(const Table &table) {
  const std::int64_t scored = scored_rows(table);
  std::int64_t attested_scored = 0;
  for (const auto &named : table.names)
    attested_scored += table.comparable(static_cast<std::size_t>(named.first)) ? 1 : 0;
  const std::size_t named = table.names.size();
  return "partscore-frontier: " + std::to_string(named) +
         (named == 1 ? " attested system among " : " attested systems among ") +
         std::to_string(scored) + (scored == 1 ? " scored row (" : " scored rows (") +
         std::to_string(scored - attested_scored) + " hypothetical):\n";
}

std::string summary(const Table &table) {
  const std::int64_t scored = scored_rows(table);
  // The hypothetical scored rows: scored and not named.
  std::vector<bool> attested(table.rows(), false);
  for (const auto &named : table.names) attested[static_cast<std::size_t>(named.first)] = true;
  std::int64_t hypothetical = 0;
  for (std::size_t row = 0; row < table.rows(); ++row)
    hypothetical += table.comparable(row) && !attested[row] ? 1 : 0;

  std::string s =
      "line\tname\tcomplexity\tsize\tcost\tbeaten_by\tbeaten_by_share\tcost_gap\tcomplexity_gap"
      "\tdistance\tbeaten_by_same_size\tbeats_hypothetical_share\n";
  // Indexed by position in table.names, unlike attested, which is indexed by row.
  const std::vector<std::int64_t> beaten = hypothetical_beaten(table, attested);
  for (std::size_t named = 0; named < table.names.size(); ++named) {
    const std::size_t row = static_cast<std::size_t>(table.names[named].first);
    const std::string &name = table.names[named].second;
    const dominance::Point &p = table.point(row);
    s += std::to_string(row + 1) + "\t" + name + "\t";
    // A NaN differs from itself, so this comparison picks out a missing score.
    s += (p.x == p.x ? std::to_string(static_cast<std::int64_t>(p.x)) : "NA") + "\t";
    s += std::to_string(table.sizes[row]) + "\t";
    s += (p.y == p.y ? cost_text(p.y, table.cost_decimals[row]) : "NA") + "\t";
    if (!table.comparable(row)) {
      // One NA for each of the seven columns from beaten_by on, keeping the row as wide as the
      // header.
      s += "NA\tNA\tNA\tNA\tNA\tNA\tNA\n";
      continue;
    }
    const RowGaps &g = table.gaps_of(row);
    s += std::to_string(p.value) + "\t" + fixed(static_cast<double>(p.value) / scored, 6) + "\t";
    const std::size_t cost_row = static_cast<std::size_t>(g.cost_row);
    const std::uint8_t da = table.cost_decimals[row], db = table.cost_decimals[cost_row];
    const double gap = p.y - table.point(cost_row).y;
    if (std::isfinite(gap)) {
      // The finer of the two precisions loses no digit of the difference: 12.5 less 10.25 is
      // written with two decimals, as 2.25.
      s += cost_text(gap, da >= Table::kShortest || db >= Table::kShortest ? Table::kShortest
                                                                           : std::max(da, db));
    } else {
      // Costs near the limits of a double: the difference in a wider type.
      char buf[64];
      std::snprintf(
          buf, sizeof buf, "%.17Lg",
          static_cast<long double>(p.y) - static_cast<long double>(table.point(cost_row).y));
      s += buf;
    }
    s += "\t";
    s += std::to_string(static_cast<std::int64_t>(
             p.x - table.point(static_cast<std::size_t>(g.complexity_row)).x)) +
         "\t";
    s += fixed(g.distance, 6) + "\t" + std::to_string(table.same_size[row]) + "\t";
    const std::int64_t beats = beaten[named];
    // Without hypothetical rows the share would be zero divided by zero.
    s += hypothetical > 0 ? fixed(static_cast<double>(beats) / hypothetical, 6) : "NA";
    s += "\n";
  }
  return s;
}

}  // namespace frontier
