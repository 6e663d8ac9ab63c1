#include "cost/tables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "cost/params.h"
#include "load/loader.h"
#include "pipeline/threads.h"
#include "text/lines.h"
#include "text/messages.h"
#include "text/numbers.h"
#include "text/pieces.h"
#include "text/tokens.h"

namespace cost {

using load::Block;
using load::Job;
using load::Report;

namespace {

// The need file: values read as "%lf" reads them, a number by strtod wherever the last one
// ended (after white space), until the end or the first text that is not a number. The first
// value that is negative, infinite or NaN is reported; values above 1 are counted and reported
// once, with the first of them.
class NeedRules {
 public:
  NeedRules(std::vector<double> &need, std::string file) : need_(need), file_(std::move(file)) {}
  // Values are separated by any white space: a block or chunk may end inside a line.
  static constexpr bool kAnyWhiteSpace = true;

  struct Chunk {
    std::vector<double> values;
    long lines = 0;
    long odd_line = -1;  // the first value that is negative, infinite or NaN, and its line
    double odd = 0;
    uint64_t above = 0;  // values above 1, the first of them and its line
    double first_above = 0;
    long above_line = 0;
    long stop_line = -1;  // the line of text that is not a number, and its first characters
    std::string stop;
  };

  void parse(const Block &b, Chunk &c) {
    c.values.clear();
    c.odd_line = c.stop_line = -1;
    c.above = 0;
    std::string token;  // a NUL-terminated copy for strtod, its buffer reused
    // The line ends of the block: it may begin or end inside a line.
    c.lines = static_cast<long>(std::count(b.data, b.data + b.size, '\n'));
    text::for_each_block_line(b.data, b.size, [&](std::string_view line, long at) {
      size_t pos = 0;
      for (std::string_view t; !(t = text::next_token(line, pos)).empty();) {
        token.assign(t);
        for (const char *p = token.c_str(); *p;) {
          char *end;
          const double x = std::strtod(p, &end);
          if (end == p) {
            c.stop_line = at;
            c.stop = std::string_view(p).substr(0, 32);
            return false;
          }
          p = end;
          if (c.odd_line < 0 && !(x >= 0 && std::isfinite(x))) {
            c.odd_line = at;
            c.odd = x;
          }
          if (x > 1 && c.above++ == 0) {
            c.first_above = x;
            c.above_line = at;
          }
          c.values.push_back(x);
        }
      }
      return true;
    });
  }

  Job::Outcome take(Chunk &c, load::Step &s) {
    need_.insert(need_.end(), c.values.begin(), c.values.end());
    // Summed in file order, so that every number of threads gives the same sum.
    for (double x : c.values) sum_ += x;
    count_ += c.values.size();
    if (c.odd_line >= 0 && !warned_) {
      s.report.warn(file_, lines_ + c.odd_line + 1, text::odd_need_value(c.odd));
      warned_ = true;
    }
    if (c.above > 0) {
      if (above_ == 0) {
        first_above_ = c.first_above;
        above_line_ = lines_ + c.above_line + 1;
      }
      above_ += c.above;
    }
    if (c.stop_line >= 0) {
      s.report.warn(file_, lines_ + c.stop_line + 1, text::reading_stops(c.stop));
      return Job::kEnd;
    }
    lines_ += c.lines;
    return Job::kMore;
  }

  bool finish(load::Step &s) {
    if (above_ > 0) s.report.warn(file_, above_line_, text::need_above_one(above_, first_above_));
    // Need values are the probabilities of the items: they sum to 1.
    if (count_ == 0)
      s.report.warn(text::no_numbers(file_));
    else if (!(std::fabs(sum_ - 1) <= kSumTolerance))
      s.report.warn(text::need_sum(file_, count_, sum_));
    return true;
  }

 private:
  std::vector<double> &need_;
  std::string file_;
  long lines_ = 0;
  bool warned_ = false;
  uint64_t above_ = 0;
  double first_above_ = 0;
  long above_line_ = 0;
  double sum_ = 0;
  uint64_t count_ = 0;
  static constexpr double kSumTolerance = 1e-6;
};

// The categories of the compex file as they are read, line by line.
class CompexBuilder {
 public:
  CompexBuilder(CostData *data, std::string file) : data_(data), file_(std::move(file)) {}

  // The first token of the file that is not a number, on line.
  void bad_token(long line, std::string_view token, Report &report) {
    if (warned_) return;
    report.warn(file_, line, text::token_warning(token, text::token_value(token)));
    warned_ = true;
  }

  // One category: the tokens of its line that are not 0, on line.
  void category(const int64_t *v, size_t n, long line) {
    std::array<double, 2> sum{0.0, 0.0};
    const int64_t nneed = static_cast<int64_t>(data_->need.size()) - 1;
    for (size_t i = 0; i < n; ++i) {
      if (v[i] < 1 || v[i] > nneed) {
        auto [it, fresh] = unknown_at_.try_emplace(v[i], unknown_.size());
        if (fresh) unknown_.push_back({v[i], line, 0});
        ++unknown_[it->second].count;
        data_->items.push_back(0);
        continue;
      }
      data_->items.push_back(static_cast<int32_t>(v[i]));
      sum[v[i] <= data_->nhalf ? 0 : 1] += data_->need[static_cast<size_t>(v[i])];
    }
    data_->needsum.push_back(sum);
    data_->first.push_back(data_->items.size());
  }

  // Every item without a need value, once, in the order of their first lines.
  void finish(Report &report) {
    for (const Unknown &u : unknown_) {
      report.warn(file_, u.line, text::no_need_value(u.item, u.count));
    }
  }

 private:
  struct Unknown {
    int64_t item;
    long line;
    size_t count;
  };
  CostData *data_;
  std::string file_;
  bool warned_ = false;
  std::unordered_map<int64_t, size_t> unknown_at_;
  std::vector<Unknown> unknown_;
};

// The values that are not 0 of the tokens of a line, appended to values; the first token that
// is not a number in bad (empty when there is none).
void line_values(std::string_view line, std::vector<int64_t> &values, std::string_view &bad) {
  bad = {};
  text::for_each_token(line, [&](std::string_view token) {
    if (bad.empty() && !text::number_token(token)) bad = token;
    const int64_t v = text::token_value(token);
    if (v != 0) values.push_back(v);
  });
}

// The compex file: a category per line, its members the tokens that are not 0. The tokens are
// converted on any thread; the categories are made in file order.
class CompexRules {
 public:
  CompexRules(CostData *data, std::string file) : out_(data, file), label_(std::move(file)) {}

  struct Chunk {
    std::vector<int64_t> values;
    std::vector<size_t>
        first;           // the values of line j: values[first[j]] .. values[first[j + 1] - 1]
    long bad_line = -1;  // the first line with a token that is not a number, and the token
    std::string bad;
  };

  void parse(const Block &b, Chunk &c) {
    c.values = spare_values_.get();
    c.values.clear();
    c.first = spare_first_.get();
    c.first.clear();
    c.bad_line = -1;
    text::for_each_block_line(b.data, b.size, [&](std::string_view line, long at) {
      std::string_view bad;
      c.first.push_back(c.values.size());
      line_values(line, c.values, bad);
      if (!bad.empty() && c.bad_line < 0) {
        c.bad_line = at;
        c.bad = bad;
      }
      return true;
    });
  }

  Job::Outcome take(Chunk &c, load::Step &s) {
    const size_t n = c.first.size();
    for (size_t j = 0; j < n; ++j) {
      const long line = lines_ + static_cast<long>(j) + 1;
      if (static_cast<long>(j) == c.bad_line) out_.bad_token(line, c.bad, s.report);
      const size_t end = j + 1 < n ? c.first[j + 1] : c.values.size();
      out_.category(c.values.data() + c.first[j], end - c.first[j], line);
    }
    lines_ += static_cast<long>(n);
    members_ += c.values.size();
    spare_values_.put(std::move(c.values));
    spare_first_.put(std::move(c.first));
    return Job::kMore;
  }

  bool finish(load::Step &s) {
    out_.finish(s.report);
    if (members_ == 0) s.report.warn(text::no_numbers(label_));
    return true;
  }

 private:
  CompexBuilder out_;
  std::string label_;
  long lines_ = 0;
  size_t members_ = 0;  // the values that are not 0, in all
  load::Recycler<std::vector<int64_t>> spare_values_;
  load::Recycler<std::vector<size_t>> spare_first_;
};

load::TableFile table_file(const pipeline::FileOption &f) {
  return load::option_table(f, "scorecost");
}

std::string label(const pipeline::FileOption &f) {
  return load::option_label(f);
}

// The loading steps: the need values, then the categories, which need them.
void plan(load::Plan &p, CostData *data, const std::array<pipeline::FileOption, 4> &files,
          int32_t nhalf_value) {
  p.table<NeedRules>(table_file(files[kNeedFile]), data->need, label(files[kNeedFile]));
  const int need = p.last();
  p.action([data, nhalf_value](Report &) {
    data->nhalf = nhalf_value;
    return true;
  });
  p.after({need});
  const int nhalf = p.last();
  p.table<CompexRules>(table_file(files[kCompexFile]), data, label(files[kCompexFile]));
  p.after({nhalf});
}

// Reads fp with the rules on the calling thread, its messages written at once.
template <class Rules>
void read_file(FILE *fp, const std::string &file, Rules &rules) {
  const load::Sink sink = load::to_stderr;
  Report report(sink);
  const load::TableFile f{file, nullptr, [&file](const std::string &reason) {
                            return text::cannot_read(file, file, reason);
                          }};
  try {
    load::read_stream(f, fp, rules, report);
  } catch (const load::Failure &) {
  }
}

}  // namespace

void readneed(FILE *fp, CostData *data, const std::string &file) {
  NeedRules rules(data->need, file);
  read_file(fp, file, rules);
}

void readcompex(FILE *fp, CostData *data, const std::string &file) {
  CompexRules rules(data, file);
  read_file(fp, file, rules);
}

int loadcosttables(CostData *data, const CostParams &ps, int threads, size_t chunk,
                   const load::Sink &sink) {
  // The table files' names and messages, alive until the loading is done.
  const std::array<pipeline::FileOption, 4> files = file_options(ps);
  return load::load(
      threads, chunk, [&](load::Plan &p) { plan(p, data, files, ps.nhalf); },
      [&] { *data = CostData(); }, sink);
}

int readcomponentdata(CostData *data, const CostParams &ps) {
  return loadcosttables(data, ps, pipeline::threads("scorecost"));
}

double scorepartitioncost(std::span<const int64_t> categories, const CostData &data) {
  // The categories of a partition lie anywhere in large tables; asking for all of their rows
  // first lets the memory fetch them at the same time instead of one after the other.
  for (int64_t c : categories) {
    if (!data.hascategory(c)) continue;
    __builtin_prefetch(&data.first[static_cast<size_t>(c)]);
    __builtin_prefetch(&data.needsum[static_cast<size_t>(c)]);
  }
  for (int64_t c : categories) {
    if (data.hascategory(c)) __builtin_prefetch(data.members(static_cast<long>(c)).data());
  }
  double cost = 0.0;
  for (int64_t c : categories) {
    if (!data.hascategory(c)) continue;
    const std::array<double, 2> &sum = data.needsum[static_cast<size_t>(c)];
    for (int32_t h : data.members(static_cast<long>(c))) {
      double p = data.need[static_cast<size_t>(h)];
      if (!(p > 0)) continue;
      double s = h <= data.nhalf ? sum[0] : sum[1];
      cost -= p * std::log2(p / s);
    }
  }
  return cost;
}

}  // namespace cost
