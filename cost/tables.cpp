#include "tables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "lines.h"
#include "messages.h"
#include "numbers.h"
#include "params.h"
#include "pieces.h"
#include "tableload.h"
#include "threads.h"
#include "tokens.h"

CostParams ps;

using tableload::Job;
using tableload::Report;

namespace {

// The need values of a text, read as "%lf" reads them: a number by strtod wherever the last
// one ended (after white space), until the end or the first text that is not a number. Values
// above 1 are counted and reported once, with the first of them.
void read_need(text::LineReader &in, std::vector<double> &need, const std::string &file,
               Report &report) {
  bool warned = false;
  uint64_t above = 0;
  double first_above = 0;
  long above_line = 0;
  std::string token;  // a NUL-terminated copy for strtod, its buffer reused
  std::string_view line;
  while (in.next(line)) {
    size_t pos = 0;
    for (std::string_view t; !(t = text::next_token(line, pos)).empty();) {
      token.assign(t);
      for (const char *at = token.c_str(); *at;) {
        char *end;
        const double x = std::strtod(at, &end);
        if (end == at) {
          report.warn(file, in.line(), text::reading_stops(std::string_view(at).substr(0, 32)));
          if (above > 0) {
            report.warn(file, above_line, text::need_above_one(above, first_above));
          }
          return;
        }
        at = end;
        if (!warned && !(x >= 0 && std::isfinite(x))) {
          char v[64];
          std::snprintf(v, sizeof v, "%g", x);
          report.warn(file, in.line(),
                      std::string("need value ") + v +
                          " is negative, infinite or NaN; used as read, later such values are "
                          "not reported");
          warned = true;
        }
        if (x > 1) {
          if (above++ == 0) {
            first_above = x;
            above_line = in.line();
          }
        }
        need.push_back(x);
      }
    }
  }
  if (above > 0) report.warn(file, above_line, text::need_above_one(above, first_above));
}

// The categories of the compex file as they are read, piece by piece.
class CompexBuilder {
 public:
  CompexBuilder(CostData *data, std::string file, Report &report)
      : data_(data), file_(std::move(file)), report_(report) {}

  const std::string &file() const { return file_; }

  // The first token of the file that is not a number, on line.
  void bad_token(long line, std::string_view token) {
    if (warned_) return;
    report_.warn(file_, line, text::token_warning(token, text::token_value(token)));
    warned_ = true;
  }

  // One category: the tokens of its piece that are not 0, on line.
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
  void finish() {
    for (const Unknown &u : unknown_) {
      report_.warn(file_, u.line,
                   "item " + std::to_string(u.item) + " has no need value; counted with need 0 (" +
                       std::to_string(u.count) + (u.count == 1 ? " occurrence)" : " occurrences)"));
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
  Report &report_;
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

void read_compex(text::LineReader &lines, CompexBuilder &out) {
  std::string_view line, bad;
  std::vector<int64_t> values;
  while (lines.next(line)) {
    values.clear();
    line_values(line, values, bad);
    if (!bad.empty()) out.bad_token(lines.line(), bad);
    out.category(values.data(), values.size(), lines.line());
  }
  out.finish();
}

// The name of a table file in messages ("needfile <name>").
std::string label(const pipeline::FileOption &f) {
  return std::string(f.option) + " " + f.name;
}

// The message of a table file that cannot be opened: err is the errno of the failed open.
std::string open_failure(const pipeline::FileOption &f, int err) {
  return *f.name ? text::cannot_read(f.what, f.name, err)
                 : text::not_given(f.what, f.option, "scorecost");
}

// Opens a table file, reads it with read, and fails the loading (tableload::Failure) with its
// message when the file cannot be opened or read (a read error, from a directory say, must not
// pass for a short file).
template <class Read>
void read_table(const pipeline::FileOption &f, Read read) {
  text::LineReader in(f.name, text::Gzip::kAsIs);
  if (!*f.name || in.open_error()) {
    std::fputs(open_failure(f, in.open_error()).c_str(), stderr);
    throw tableload::Failure();
  }
  read(in);
  if (in.failed()) {
    std::fputs(text::cannot_read(f.what, f.name, in.error()).c_str(), stderr);
    throw tableload::Failure();
  }
}

void load_sequential(CostData *data) {
  read_table(kNeedFile, [&](text::LineReader &in) {
    Report report(true);
    read_need(in, data->need, label(kNeedFile), report);
  });
  data->nhalf = ps.nhalf;
  read_table(kCompexFile, [&](text::LineReader &in) {
    Report report(true);
    CompexBuilder out(data, label(kCompexFile), report);
    read_compex(in, out);
  });
}

using tableload::OpenedFile;
using tableload::unopened;

// The compex file in chunks of whole lines: the pieces of each chunk are cut and converted on
// any thread, then made categories in file order.
class CompexJob {
 public:
  CompexJob(OpenedFile &f, CompexBuilder &out, size_t chunk)
      : file_(fileno(f.fp), f.size, chunk), out_(out), chunks_(file_.count()) {}

  size_t chunks() const { return chunks_.size(); }
  void parse(size_t i);
  Job::Outcome commit(size_t i, Report &report);

 private:
  struct Line {
    size_t first;  // its values: values[first] .. values[next line's first - 1]
  };
  struct Chunk {
    std::vector<int64_t> values;
    std::vector<Line> lines;
    size_t bad_line = SIZE_MAX;
    std::string bad;
    int unreadable = 0;  // the errno of a failed read
  };

  tableload::ChunkedFile file_;
  tableload::Recycler<std::vector<char>> buffers_;
  tableload::Recycler<std::vector<int64_t>> spare_values_;
  tableload::Recycler<std::vector<Line>> spare_lines_;
  CompexBuilder &out_;
  std::vector<Chunk> chunks_;
  long lines_ = 0;
};

void CompexJob::parse(size_t i) {
  Chunk &c = chunks_[i];
  tableload::ChunkBytes bytes(file_, i, buffers_);
  if (!bytes.ok()) {
    c.unreadable = errno ? errno : EIO;
    return;
  }
  c.values = spare_values_.get();
  c.values.clear();
  c.lines = spare_lines_.get();
  c.lines.clear();
  // The chunk begins a line and ends after a line end, or at the end of the file.
  const char *p = bytes.data(), *end = p + bytes.size();
  while (p < end) {
    const void *nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char *stop = nl ? static_cast<const char *>(nl) : end;
    std::string_view line(p, static_cast<size_t>(stop - p)), bad;
    c.lines.push_back({c.values.size()});
    line_values(line, c.values, bad);
    if (!bad.empty() && c.bad_line == SIZE_MAX) {
      c.bad_line = c.lines.size() - 1;
      c.bad = bad;
    }
    p = nl ? stop + 1 : end;
  }
}

Job::Outcome CompexJob::commit(size_t i, Report &report) {
  Chunk c = std::move(chunks_[i]);
  if (c.unreadable) {
    report.fail(text::cannot_read(kCompexFile.what, kCompexFile.name, c.unreadable));
    return Job::kFail;
  }
  for (size_t j = 0; j < c.lines.size(); ++j) {
    const long line = lines_ + static_cast<long>(j) + 1;
    if (j == c.bad_line) out_.bad_token(line, c.bad);
    const size_t end = j + 1 < c.lines.size() ? c.lines[j + 1].first : c.values.size();
    out_.category(c.values.data() + c.lines[j].first, end - c.lines[j].first, line);
  }
  lines_ += static_cast<long>(c.lines.size());
  spare_values_.put(std::move(c.values));
  spare_lines_.put(std::move(c.lines));
  return Job::kMore;
}

// Side by side: false (nothing read) when a file that opens is not a regular file.
bool load_parallel(CostData *data, int threads, size_t chunk) {
  OpenedFile needf(kNeedFile.name);
  const std::string need_failure = open_failure(kNeedFile, errno);
  OpenedFile compexf(kCompexFile.name);
  const std::string compex_failure = open_failure(kCompexFile, errno);
  if ((needf.fp && !needf.regular) || (compexf.fp && !compexf.regular)) return false;
  tableload::AllocationsThrow throws;
  std::vector<Report> reports(2);
  tableload::Engine engine(reports);
  std::vector<double> need;
  data->nhalf = ps.nhalf;
  int need_id;
  std::unique_ptr<text::LineReader> needin;
  if (needf.fp) {
    needin = std::make_unique<text::LineReader>(fileno(needf.fp), text::Gzip::kAsIs);
    Job j;
    j.step = 0;
    j.chunks = 1;
    j.parse = [&](size_t) { read_need(*needin, need, label(kNeedFile), reports[0]); };
    j.commit = [&](size_t) {
      if (needin->failed()) {
        reports[0].fail(text::cannot_read(kNeedFile.what, kNeedFile.name, needin->error()));
        return Job::kFail;
      }
      data->need.insert(data->need.end(), need.begin(), need.end());
      return Job::kMore;
    };
    need_id = engine.add(std::move(j));
  } else {
    need_id = engine.add(unopened(0, reports[0], need_failure.c_str()));
  }
  std::unique_ptr<CompexBuilder> builder;
  std::unique_ptr<CompexJob> compex;
  if (compexf.fp) {
    builder = std::make_unique<CompexBuilder>(data, label(kCompexFile), reports[1]);
    compex = std::make_unique<CompexJob>(compexf, *builder, chunk);
    Job j;
    j.step = 1;
    j.chunks = compex->chunks();
    j.after = {need_id};
    j.parse = [&](size_t i) { compex->parse(i); };
    j.commit = [&](size_t i) { return compex->commit(i, reports[1]); };
    j.finish = [&] {
      builder->finish();
      return true;
    };
    engine.add(std::move(j));
  } else {
    Job j = unopened(1, reports[1], compex_failure.c_str());
    j.after = {need_id};
    engine.add(std::move(j));
  }
  engine.run(threads, std::max<size_t>(4, static_cast<size_t>(threads)));
  if (tableload::out_of_memory_first(reports)) return false;
  if (!tableload::print_reports(reports)) throw tableload::Failure();
  return true;
}

}  // namespace

void readneed(FILE *fp, CostData *data, const std::string &file) {
  Report report(true);
  text::LineReader in(fileno(fp), text::Gzip::kAsIs);
  read_need(in, data->need, file, report);
}

void readcompex(FILE *fp, CostData *data, const std::string &file) {
  Report report(true);
  CompexBuilder out(data, file, report);
  text::LineReader in(fileno(fp), text::Gzip::kAsIs);
  read_compex(in, out);
}

int loadcosttables(CostData *data, int threads, size_t chunk) {
  return tableload::load_or_fall_back(
      threads, [&](int n) { return load_parallel(data, n, chunk); }, [&] { *data = CostData(); },
      [&] { load_sequential(data); });
}

int readcomponentdata(CostData *data) {
  return loadcosttables(data, pipeline::threads("scorecost"));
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
