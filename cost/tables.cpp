#include "tables.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "params.h"
#include "partline.h"

void readneed(FILE *fp, CostData *data) {
  double x;
  while (std::fscanf(fp, "%lf", &x) == 1) data->need.push_back(x);
}

void readcompex(FILE *fp, CostData *data) {
  const int64_t nneed = static_cast<int64_t>(data->need.size()) - 1;
  partline::LineReader lines(fp, "compexfile");
  std::string_view piece;
  while (lines.next(piece)) {
    std::array<double, 2> sum{0.0, 0.0};
    partline::for_each_token(piece, [&](std::string_view token) {
      int64_t v = partline::token_value(token);
      if (v == 0) return;
      if (v < 1 || v > nneed) {
        std::fprintf(stderr,
                     "compexfile line %ld: item %lld has no need value; counted with need 0\n",
                     lines.line(), static_cast<long long>(v));
        data->items.push_back(0);
        return;
      }
      data->items.push_back(static_cast<int32_t>(v));
      sum[v <= data->nhalf ? 0 : 1] += data->need[static_cast<size_t>(v)];
    });
    data->needsum.push_back(sum);
    data->first.push_back(data->items.size());
  }
}

namespace {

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

}  // namespace

int32_t readcomponentdata(CostData *data) {
  try {
    read_table(ps.needfile, "couldn't read needprobs\n", [&](FILE *fp) { readneed(fp, data); });
    data->nhalf = ps.nhalf;
    read_table(ps.compexfile, "couldn't read compexfile\n",
               [&](FILE *fp) { readcompex(fp, data); });
  } catch (const std::bad_alloc &) {
    std::fputs("ERROR: malloc failed", stderr);
    std::exit(1);
  }
  return data->nhalf;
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
