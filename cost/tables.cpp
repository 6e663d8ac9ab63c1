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

int32_t readcomponentdata(CostData *data) {
  try {
    FILE *needfp = std::fopen(ps.needfile, "r");
    if (!needfp) {
      std::fputs("couldn't read needprobs\n", stderr);
      std::exit(1);
    }
    readneed(needfp, data);
    // A read error (a directory, say) must not pass for an empty or short file.
    if (std::ferror(needfp)) {
      std::fputs("couldn't read needprobs\n", stderr);
      std::exit(1);
    }
    std::fclose(needfp);
    data->nhalf = ps.nhalf;

    FILE *compexfp = std::fopen(ps.compexfile, "r");
    if (!compexfp) {
      std::fputs("couldn't read compexfile\n", stderr);
      std::exit(1);
    }
    readcompex(compexfp, data);
    if (std::ferror(compexfp)) {
      std::fputs("couldn't read compexfile\n", stderr);
      std::exit(1);
    }
    std::fclose(compexfp);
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
