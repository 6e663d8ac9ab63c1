#include "tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "params.h"
#include "partline.h"
#include "tableload.h"
#include "threads.h"

using tableload::Job;
using tableload::Report;

namespace {

// The whole of a stream, for readers that must look back at what they read.
std::string slurp(FILE *fp) {
  std::string s;
  std::vector<char> buf(size_t{1} << 16);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), fp)) > 0) s.append(buf.data(), n);
  return s;
}

bool c_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The need values of a text, read as "%lf" reads them.
void read_need(FILE *fp, std::vector<double> &need, const std::string &file, Report &report) {
  const std::string text = slurp(fp);
  if (text.empty()) return;
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  if (!in) throw std::bad_alloc();
  long line = 1;
  bool warned = false;
  for (;;) {
    int c;
    while ((c = std::getc(in)) != EOF && c_space(c)) line += c == '\n';
    if (c == EOF) break;
    std::ungetc(c, in);
    const long at = std::ftell(in);
    double x;
    if (std::fscanf(in, "%lf", &x) != 1) {
      size_t end = static_cast<size_t>(at);
      while (end < text.size() && end - static_cast<size_t>(at) < 32 && !c_space(text[end])) ++end;
      report.warn(file, line,
                  tableload::quoted(std::string_view(text).substr(static_cast<size_t>(at),
                                                                  end - static_cast<size_t>(at))) +
                      " is not a number; the reading stops there and the rest of the file is "
                      "ignored");
      break;
    }
    if (!warned && !(x >= 0 && std::isfinite(x))) {
      char v[64];
      std::snprintf(v, sizeof v, "%g", x);
      report.warn(file, line,
                  std::string("need value ") + v +
                      " is negative, infinite or NaN; used as read, later such values are not "
                      "reported");
      warned = true;
    }
    need.push_back(x);
  }
  std::fclose(in);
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
    report_.warn(file_, line, tableload::token_warning(token, partline::token_value(token)));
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

// The values that are not 0 of the tokens of a piece, appended to values; the first token that
// is not a number in bad (empty when there is none).
void piece_values(std::string_view piece, std::vector<int64_t> &values, std::string_view &bad) {
  bad = {};
  partline::for_each_token(piece, [&](std::string_view token) {
    if (bad.empty() && !tableload::number_token(token)) bad = token;
    const int64_t v = partline::token_value(token);
    if (v != 0) values.push_back(v);
  });
}

void read_compex(FILE *fp, CompexBuilder &out) {
  partline::LineReader lines(fp, out.file());
  std::string_view piece, bad;
  std::vector<int64_t> values;
  while (lines.next(piece)) {
    values.clear();
    piece_values(piece, values, bad);
    if (!bad.empty()) out.bad_token(lines.line(), bad);
    out.category(values.data(), values.size(), lines.line());
  }
  out.finish();
}

std::string label(const char *param, const char *name) {
  return std::string(param) + " " + name;
}

// Opens a table file, reads it with read, and ends the run with the message when the file cannot
// be opened or read (a read error, from a directory say, must not pass for a short file).
template <class Read>
void read_table(const char *name, const char *message, Read read) {
  FILE *fp = std::fopen(name, "r");
  if (!fp) {
    std::fputs(message, stderr);
    std::exit(1);
  }
  read(fp);
  if (std::ferror(fp)) {
    std::fputs(message, stderr);
    std::exit(1);
  }
  std::fclose(fp);
}

const char *const kNeedMessage = "couldn't read needprobs\n";
const char *const kCompexMessage = "couldn't read compexfile\n";

void load_sequential(CostData *data) {
  read_table(ps.needfile, kNeedMessage,
             [&](FILE *fp) { readneed(fp, data, label("needfile", ps.needfile)); });
  data->nhalf = ps.nhalf;
  read_table(ps.compexfile, kCompexMessage,
             [&](FILE *fp) { readcompex(fp, data, label("compexfile", ps.compexfile)); });
}

using tableload::OpenedFile;
using tableload::unopened;

// The compex file in chunks of whole lines: the pieces of each chunk are cut and converted on
// any thread, then made categories in file order.
class CompexJob {
 public:
  CompexJob(OpenedFile &f, CompexBuilder &out, size_t chunk)
      : file_(fileno(f.fp), f.size, tableload::Cut::kLine, chunk),
        out_(out),
        chunks_(file_.count()) {}

  size_t chunks() const { return chunks_.size(); }
  void parse(size_t i);
  Job::Outcome commit(size_t i, Report &report);

 private:
  struct Piece {
    size_t first;  // its values: values[first] .. values[next piece's first - 1]
    uint32_t line;
    bool long_line;
  };
  struct Chunk {
    std::vector<int64_t> values;
    std::vector<Piece> pieces;
    uint32_t lines = 0;
    size_t bad_piece = SIZE_MAX;
    std::string bad;
    bool unreadable = false;
  };

  tableload::ChunkedFile file_;
  tableload::Recycler<std::vector<char>> buffers_;
  tableload::Recycler<std::vector<int64_t>> spare_values_;
  tableload::Recycler<std::vector<Piece>> spare_pieces_;
  CompexBuilder &out_;
  std::vector<Chunk> chunks_;
  long lines_ = 0;
};

void CompexJob::parse(size_t i) {
  Chunk &c = chunks_[i];
  tableload::ChunkBytes bytes(file_, i, buffers_);
  if (!bytes.ok()) {
    c.unreadable = true;
    return;
  }
  c.values = spare_values_.get();
  c.values.clear();
  c.pieces = spare_pieces_.get();
  c.pieces.clear();
  // The pieces as partline::LineReader cuts them: the chunk begins a line.
  c.lines = tableload::for_each_piece(
      bytes.data(), bytes.size(), static_cast<size_t>(partline::kPieceMax),
      [&](const char *data, size_t n, uint32_t line, bool long_line) {
        Piece p{c.values.size(), line, long_line};
        std::string_view piece(data, n), bad;
        if (const void *z = std::memchr(data, '\0', n)) {
          piece = piece.substr(0, static_cast<size_t>(static_cast<const char *>(z) - data));
        }
        piece_values(piece, c.values, bad);
        if (!bad.empty() && c.bad_piece == SIZE_MAX) {
          c.bad_piece = c.pieces.size();
          c.bad = bad;
        }
        c.pieces.push_back(p);
        return true;
      });
}

Job::Outcome CompexJob::commit(size_t i, Report &report) {
  Chunk c = std::move(chunks_[i]);
  if (c.unreadable) {
    report.fail(kCompexMessage);
    return Job::kFail;
  }
  for (size_t j = 0; j < c.pieces.size(); ++j) {
    const Piece &p = c.pieces[j];
    const long line = lines_ + p.line;
    if (p.long_line) {
      report.warn(out_.file(), line, "longer than 799 characters; read in pieces");
    }
    if (j == c.bad_piece) out_.bad_token(line, c.bad);
    const size_t end = j + 1 < c.pieces.size() ? c.pieces[j + 1].first : c.values.size();
    out_.category(c.values.data() + p.first, end - p.first, line);
  }
  lines_ += c.lines;
  spare_values_.put(std::move(c.values));
  spare_pieces_.put(std::move(c.pieces));
  return Job::kMore;
}

// Side by side: false (nothing read) when a file that opens is not a regular file.
bool load_parallel(CostData *data, int threads, size_t chunk) {
  OpenedFile needf(ps.needfile), compexf(ps.compexfile);
  if ((needf.fp && !needf.regular) || (compexf.fp && !compexf.regular)) return false;
  tableload::AllocationsThrow throws;
  std::vector<Report> reports(2);
  tableload::Engine engine(reports);
  std::vector<double> need;
  data->nhalf = ps.nhalf;
  int need_id;
  if (needf.fp) {
    Job j;
    j.step = 0;
    j.chunks = 1;
    j.parse = [&](size_t) {
      read_need(needf.fp, need, label("needfile", ps.needfile), reports[0]);
    };
    j.commit = [&](size_t) {
      if (std::ferror(needf.fp)) {
        reports[0].fail(kNeedMessage);
        return Job::kFail;
      }
      data->need.insert(data->need.end(), need.begin(), need.end());
      return Job::kMore;
    };
    need_id = engine.add(std::move(j));
  } else {
    need_id = engine.add(unopened(0, reports[0], kNeedMessage));
  }
  std::unique_ptr<CompexBuilder> builder;
  std::unique_ptr<CompexJob> compex;
  if (compexf.fp) {
    builder = std::make_unique<CompexBuilder>(data, label("compexfile", ps.compexfile), reports[1]);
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
    Job j = unopened(1, reports[1], kCompexMessage);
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
  read_need(fp, data->need, file, report);
}

void readcompex(FILE *fp, CostData *data, const std::string &file) {
  Report report(true);
  CompexBuilder out(data, file, report);
  read_compex(fp, out);
}

int32_t loadcosttables(CostData *data, int threads, size_t chunk) {
  try {
    // Side by side where the files allow it; when that runs out of memory, on one thread,
    // which needs less (its messages are the defined ones either way).
    if (threads > 1 && load_parallel(data, threads, chunk)) return data->nhalf;
  } catch (const std::bad_alloc &) {
  } catch (const tableload::Failure &) {
    std::exit(1);
  }
  try {
    *data = CostData();
    load_sequential(data);
  } catch (const std::bad_alloc &) {
    std::fputs(tableload::kOutOfMemory, stderr);
    std::exit(1);
  } catch (const tableload::Failure &) {
    std::exit(1);
  }
  return data->nhalf;
}

int32_t readcomponentdata(CostData *data) {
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
