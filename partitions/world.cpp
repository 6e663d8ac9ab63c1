/*
 * Loads the need file, whose values serve only to count the items, then turns each line of the
 * compex file into a bit set with a size and a flaw. Once all lines are in, index() sorts the
 * categories without flaw into flat arrays, grouped by lowest item, by lowest item and size, and
 * by each item held. The lookups of World are slices of these arrays, so index() must run again
 * after a change to items, size or flaw.
 */
#include "partitions/world.h"

#include <algorithm>
#include <cstdlib>

#include "text/lines.h"
#include "text/messages.h"
#include "text/numbers.h"
#include "text/tokens.h"

namespace partitions {

std::vector<int> Items::list() const {
  std::vector<int> v;
  for (int k = 0; k < 2; ++k) {
    // b &= b - 1 clears the lowest set bit, so the items come out ascending; bit 0 of w[1] gives 1
    // * 64 + 0 + 1 = 65.
    for (uint64_t b = w[k]; b; b &= b - 1) v.push_back(k * 64 + std::countr_zero(b) + 1);
  }
  return v;
}

void World::index() {
  largest = 0;
  for (long c = 1; c <= ncategories(); ++c) {
    if (flaw[c] == Flaw::kNone) largest = std::max<int>(largest, size[c]);
  }
  const size_t nlow = static_cast<size_t>(nitems) + 2;
  // A row has a column for each size from 0 to largest and one spare, so that the end of a run,
  // read at size + 1, stays inside the row. With largest 2 the width is 4, and lowest item 3 with
  // size 2 is counted at 3 * 4 + 2 = 14.
  const size_t width = static_cast<size_t>(largest) + 2;
  number_first_.assign(nlow + 1, 0);
  std::vector<size_t> count(nlow * width, 0);
  for (long c = 1; c <= ncategories(); ++c) {
    if (flaw[c] != Flaw::kNone) continue;
    const size_t low = static_cast<size_t>(items[c].lowest());
    // Counted one place up, so that the running sum makes number_first_[low] the start of the
    // group and number_first_[low + 1] its end.
    ++number_first_[low + 1];
    ++count[low * width + size[c]];
  }
  for (size_t i = 1; i <= nlow; ++i) number_first_[i] += number_first_[i - 1];
  // size_first_ holds the start of every (lowest item, size) run, the runs in that order.
  size_first_.assign(nlow * width + 1, 0);
  for (size_t k = 0; k < nlow * width; ++k) size_first_[k + 1] = size_first_[k] + count[k];
  by_number_.assign(number_first_[nlow], 0);
  by_size_.assign(number_first_[nlow], 0);
  // Write positions that advance as the groups fill, while the starts stay as the lookups need
  // them. Taking c in ascending order leaves each group ascending.
  std::vector<size_t> at_number(number_first_.begin(), number_first_.end() - 1);
  std::vector<size_t> at_size(size_first_.begin(), size_first_.end() - 1);
  item_first_.assign(nlow + 1, 0);
  for (long c = 1; c <= ncategories(); ++c) {
    if (flaw[c] != Flaw::kNone) continue;
    const size_t low = static_cast<size_t>(items[c].lowest());
    by_number_[at_number[low]++] = static_cast<uint32_t>(c);
    by_size_[at_size[low * width + size[c]]++] = static_cast<uint32_t>(c);
    items[c].for_each([&](int i) { ++item_first_[static_cast<size_t>(i) + 1]; });
  }
  by_size_items_.resize(by_size_.size());
  for (size_t k = 0; k < by_size_.size(); ++k) by_size_items_[k] = items[by_size_[k]];
  for (size_t i = 1; i <= nlow; ++i) item_first_[i] += item_first_[i - 1];
  by_item_.assign(item_first_[nlow], 0);
  std::vector<size_t> at_item(item_first_.begin(), item_first_.end() - 1);
  for (long c = 1; c <= ncategories(); ++c) {
    if (flaw[c] != Flaw::kNone) continue;
    items[c].for_each(
        [&](int i) { by_item_[at_item[static_cast<size_t>(i)]++] = static_cast<uint32_t>(c); });
  }
}

namespace {

constexpr char kProgram[] = "partscore-partitions";

// Opens a table file; the message of a failure in error.
bool open(text::LineReader &in, const std::string &name, const char *what, const char *option,
          std::string &error) {
  if (name.empty()) {
    error = text::not_given(what, option, kProgram);
    return false;
  }
  if (in.open_error() != 0) {
    error = text::cannot_read(what, name, in.open_error());
    return false;
  }
  return true;
}

// The number of need values: numbers as "%lf" reads them, up to the end or the first text
// that is not a number.
std::string count_need(const std::string &name, int &n) {
  text::LineReader in(name);
  std::string error;
  if (!open(in, name, "needprobs", "needfile", error)) return error;
  long values = 0;
  std::string token;
  std::string_view line;
  bool stopped = false;
  while (!stopped && in.next(line)) {
    text::for_each_token(line, [&](std::string_view t) {
      if (stopped) return;
      token.assign(t);
      // One token can hold several numbers: 0.5-3x counts as 2 values, then the x stops the whole
      // count.
      for (const char *p = token.c_str(); *p;) {
        char *end;
        std::strtod(p, &end);
        if (end == p) {
          stopped = true;
          return;
        }
        p = end;
        ++values;
      }
    });
  }
  if (in.failed()) return text::cannot_read("needprobs", name, in.error());
  if (values == 0) {
    return std::string(kProgram) + ": needfile " + name +
           " holds no need value: the partitions have no items\n";
  }
  // The bound keeps every item within the two words of Items; add() does not check it.
  if (values > kMaxItems) {
    return std::string(kProgram) + ": needfile " + name + " holds " + std::to_string(values) +
           " need values: partitions of more than " + std::to_string(kMaxItems) +
           " items are not made\n";
  }
  n = static_cast<int>(values);
  return {};
}

}  // namespace

std::string load_world(const std::string &needfile, const std::string &compexfile, World &w) {
  w = World();
  if (std::string e = count_need(needfile, w.nitems); !e.empty()) return e;
  for (int i = 1; i <= w.nitems; ++i) w.all.add(i);
  w.compex_label = "compexfile " + compexfile;

  text::LineReader in(compexfile);
  std::string error;
  if (!open(in, compexfile, "compexfile", "compexfile", error)) return error;
  std::string_view line;
  while (in.next(line)) {
    Items set;
    Flaw flaw = Flaw::kNone;
    int64_t about = 0;
    text::for_each_token(line, [&](std::string_view t) {
      const int64_t v = text::token_value(t);
      if (v == 0 || flaw != Flaw::kNone) return;
      // The range is tested first because has() and add() pick a word and a bit by the item
      // number.
      if (v < 0 || v > w.nitems) {
        flaw = Flaw::kOutside;
        about = v;
      } else if (set.has(static_cast<int>(v))) {
        flaw = Flaw::kRepeated;
        about = v;
      } else {
        set.add(static_cast<int>(v));
      }
    });
    if (flaw == Flaw::kNone && set.empty()) flaw = Flaw::kEmpty;
    // A flawed line is stored too, so that category c stays line c; index() leaves it out.
    w.items.push_back(set);
    w.size.push_back(static_cast<uint8_t>(set.count()));
    w.flaw.push_back(flaw);
    w.flaw_item.push_back(about);
  }
  if (in.failed()) return text::cannot_read("compexfile", compexfile, in.error());
  // index() stores category numbers as uint32_t.
  if (w.ncategories() > int64_t{UINT32_MAX}) {
    return std::string(kProgram) + ": " + w.compex_label + " has more than " +
           std::to_string(UINT32_MAX) + " lines\n";
  }
  w.index();
  return {};
}

}  // namespace partitions
