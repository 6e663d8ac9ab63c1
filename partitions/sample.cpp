#include "partitions/sample.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "partitions/files.h"
#include "partitions/ordered.h"
#include "partitions/random.h"
#include "partitions/seen.h"
#include "progress.h"
#include "threads.h"

namespace partitions {

namespace {

// Draws from the span before the fitting categories are listed: when most fit, a draw or two
// finds one; when few do, the list is made once.
constexpr int kDraws = 32;

}  // namespace

bool Sampler::draw(uint64_t seed, uint64_t index, uint64_t attempt, int lo, int hi,
                   std::vector<uint32_t> &numbers) {
  Random rng(splitmix64(splitmix64(splitmix64(seed) ^ index) ^ attempt));
  numbers.clear();
  const int64_t most = hi > 0 ? hi : INT_MAX;
  Items covered;
  for (int64_t c = 0; covered != w_.all; ++c) {
    const Items left = w_.all.without(covered);
    const int u = left.count();
    const int64_t needed = std::max<int64_t>(lo - c - 1, 0);  // after this one
    const int64_t allowed = most - c - 1;
    if (allowed < 0) return false;
    const int64_t smax = u - needed;
    const int64_t smin = allowed == 0 ? u : std::max<int64_t>(1, u - allowed * w_.largest);
    if (smin > smax) return false;
    const std::span<const uint32_t> span =
        w_.with_lowest(left.lowest(), static_cast<int>(smin), static_cast<int>(smax));
    if (span.empty()) return false;
    uint32_t pick = 0;
    for (int t = 0; t < kDraws && pick == 0; ++t) {
      const uint32_t k = span[rng.below(span.size())];
      if (!w_.items[k].meets(covered)) pick = k;
    }
    if (pick == 0) {
      fitting_.clear();
      for (uint32_t k : span) {
        if (!w_.items[k].meets(covered)) fitting_.push_back(k);
      }
      if (fitting_.empty()) return false;
      pick = fitting_[rng.below(fitting_.size())];
    }
    covered |= w_.items[pick];
    numbers.push_back(pick);
  }
  if (static_cast<int64_t>(numbers.size()) < lo) return false;
  std::sort(numbers.begin(), numbers.end());
  return true;
}

int matched_size(const std::vector<int> &sizes, uint64_t index, uint64_t count) {
  const auto i = static_cast<size_t>(index * sizes.size() / count);
  return sizes[i];
}

namespace {

// Samples per batch of the threads.
constexpr uint64_t kBatch = 1024;

// The first attempts of a batch's samples that end without a dead end.
struct Drawn {
  std::vector<uint32_t> numbers;  // the partitions, one after the other
  std::vector<size_t> first;      // sample j of the batch: numbers[first[j]] .. [first[j + 1]]
  std::vector<int64_t> attempt;   // its attempt, or tries when every attempt met a dead end
};

}  // namespace

int sample(const Settings &s) {
  World w;
  if (std::string e = load_world(s.needfile, s.compexfile, w); !e.empty()) {
    std::fputs(e.c_str(), stderr);
    return 1;
  }
  Seen seen;
  if (!s.exclude.empty()) {
    if (std::string e = load_exclude(s.exclude, w, seen); !e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
  }
  const size_t excluded = seen.size();
  std::vector<int> sizes;
  if (!s.sizes_of.empty()) {
    std::string e =
        read_partition_file(s.sizes_of, "sizes-of", [&](const pipeline::PartitionLine &p) {
          if (!p.values.empty()) sizes.push_back(static_cast<int>(p.values.size()));
        });
    if (!e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
    if (sizes.empty()) {
      std::fprintf(stderr, "%s: sizes-of %s has no line with a category\n", kProgram,
                   s.sizes_of.c_str());
      return 1;
    }
    std::sort(sizes.begin(), sizes.end());
  }
  LineOutput out(s.outfile);
  if (!out.error().empty()) {
    std::fputs(out.error().c_str(), stderr);
    return 1;
  }

  const auto count = static_cast<uint64_t>(s.count);
  const int threads = pipeline::threads(kProgram);
  const size_t nbatches = static_cast<size_t>((count + kBatch - 1) / kBatch);
  const size_t window = static_cast<size_t>(4 * threads);
  std::vector<Drawn> drawn(window);
  std::vector<std::unique_ptr<Sampler>> samplers;
  for (int i = 0; i < threads; ++i) samplers.push_back(std::make_unique<Sampler>(w));
  Sampler mine(w);
  std::vector<std::vector<uint32_t>> drawn_numbers(static_cast<size_t>(threads));
  auto bounds = [&](uint64_t j, int &lo, int &hi) {
    if (sizes.empty()) {
      lo = s.min_size;
      hi = s.max_size;
    } else {
      lo = hi = matched_size(sizes, j, count);
    }
  };

  pipeline::Progress progress(kProgram, count, true, "the partitions asked for");
  progress.set_threads(threads);
  uint64_t made = 0;
  std::string text;
  std::vector<uint32_t> numbers;
  ordered_batches(
      threads, nbatches, window,
      [&](size_t b, size_t slot, int worker) {
        Drawn &d = drawn[slot];
        d.numbers.clear();
        d.first.assign(1, 0);
        d.attempt.clear();
        Sampler &sampler = *samplers[static_cast<size_t>(worker)];
        std::vector<uint32_t> &numbers = drawn_numbers[static_cast<size_t>(worker)];
        const uint64_t end = std::min<uint64_t>(count, (b + 1) * kBatch);
        for (uint64_t j = b * kBatch; j < end; ++j) {
          int lo, hi;
          bounds(j, lo, hi);
          int64_t a = 0;
          while (a < s.tries && !sampler.draw(s.seed, j, static_cast<uint64_t>(a), lo, hi, numbers))
            ++a;
          if (a < s.tries) d.numbers.insert(d.numbers.end(), numbers.begin(), numbers.end());
          d.first.push_back(d.numbers.size());
          d.attempt.push_back(a);
        }
      },
      [&](size_t b, size_t slot) {
        Drawn &d = drawn[slot];
        text.clear();
        for (size_t k = 0; k < d.attempt.size(); ++k) {
          const uint64_t j = b * kBatch + k;
          int64_t a = d.attempt[k];
          if (a >= s.tries) continue;
          numbers.assign(d.numbers.begin() + static_cast<ptrdiff_t>(d.first[k]),
                         d.numbers.begin() + static_cast<ptrdiff_t>(d.first[k + 1]));
          // A partition drawn before (or left out) sends the sample on to its next attempts,
          // here, in the order of the samples.
          int lo, hi;
          bounds(j, lo, hi);
          while (seen.contains(numbers)) {
            do ++a;
            while (a < s.tries && !mine.draw(s.seed, j, static_cast<uint64_t>(a), lo, hi, numbers));
            if (a >= s.tries) break;
          }
          if (a >= s.tries) continue;
          seen.insert(numbers, static_cast<int64_t>(j));
          append_line(text, numbers);
          ++made;
        }
        if (!out.add(text) || !out.flush()) return false;
        progress.update(made, std::min<uint64_t>(count, (b + 1) * kBatch));
        return true;
      });
  int status = 0;
  if (!out.close()) {
    progress.message(out.error());
    status = 1;
  }
  progress.finish(status == 0);
  if (status == 0 && made < count) {
    std::string m = std::string(kProgram) + ": " + std::to_string(made) + " of the " +
                    std::to_string(count) + " partitions asked for were found (" +
                    std::to_string(s.tries) + " attempts for each";
    if (excluded > 0) m += ", " + std::to_string(excluded) + " partitions excluded";
    progress.message(m + ")\n");
  }
  return status;
}

}  // namespace partitions
