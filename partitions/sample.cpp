#include "partitions/sample.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "partitions/files.h"
#include "partitions/ordered.h"
#include "partitions/random.h"
#include "partitions/seen.h"
#include "pipeline/progress.h"
#include "pipeline/threads.h"

namespace partitions {

namespace {

// Draws before the fitting categories are listed: when most fit, a draw or two finds one; when
// few do, the list is made once. The draws are taken kAhead at a time, their categories fetched
// from memory side by side, and the first that fits is the one drawn (each draw being uniform,
// so is the first that fits).
constexpr int kRounds = 8;
constexpr int kAhead = 4;

}  // namespace

bool Sampler::draw(uint64_t seed, uint64_t index, uint64_t attempt, int lo, int hi,
                   std::vector<uint32_t> &numbers) {
  Random rng(splitmix64(splitmix64(splitmix64(seed) ^ index) ^ attempt));
  numbers.clear();
  const int64_t most = hi > 0 ? hi : INT_MAX;
  const std::vector<Items> &sets = w_.sized_items();
  Items covered;
  int64_t u = w_.nitems;  // items not yet covered
  for (int64_t c = 0; u > 0; ++c) {
    const int64_t needed = std::max<int64_t>(lo - c - 1, 0);  // after this one
    const int64_t allowed = most - c - 1;
    if (allowed < 0) return false;
    const int64_t smax = u - needed;
    const int64_t smin = allowed == 0 ? u : std::max<int64_t>(1, u - allowed * w_.largest);
    if (smin > smax) return false;
    const auto [begin, end] = w_.with_lowest(w_.all.without(covered).lowest(),
                                             static_cast<int>(smin), static_cast<int>(smax));
    if (begin == end) return false;
    size_t pick = SIZE_MAX;
    for (int r = 0; r < kRounds && pick == SIZE_MAX; ++r) {
      size_t k[kAhead];
      for (size_t &x : k) {
        x = begin + rng.uniform(end - begin);
        __builtin_prefetch(&sets[x]);
      }
      for (size_t x : k) {
        if (!sets[x].meets(covered)) {
          pick = x;
          break;
        }
      }
    }
    if (pick == SIZE_MAX) {
      fitting_.clear();
      for (size_t k = begin; k < end; ++k) {
        if (!sets[k].meets(covered)) fitting_.push_back(static_cast<uint32_t>(k));
      }
      if (fitting_.empty()) return false;
      pick = fitting_[rng.uniform(fitting_.size())];
    }
    covered |= sets[pick];
    u -= sets[pick].count();
    // Kept ascending as drawn: a partition has a few dozen categories, fewer moves than a sort.
    const uint32_t number = w_.sized_numbers()[pick];
    numbers.push_back(number);
    size_t at = numbers.size() - 1;
    for (; at > 0 && numbers[at - 1] > number; --at) numbers[at] = numbers[at - 1];
    numbers[at] = number;
  }
  return static_cast<int64_t>(numbers.size()) >= lo;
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
  std::string text;               // their lines, one after the other
  std::vector<size_t> text_first;
  std::vector<int64_t> attempt;  // its attempt, or tries when every attempt met a dead end
  std::vector<uint64_t> hash;    // its Seen::hash_of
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
  // Partitions of a world hold about as many categories as half its items, most often. A count
  // far beyond what the categories allow takes no more than a few million places at first.
  seen.reserve(std::min<size_t>(static_cast<size_t>(s.count), size_t{1} << 22),
               static_cast<size_t>(w.nitems) / 2 + 1);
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
        d.text.clear();
        d.text_first.assign(1, 0);
        d.attempt.clear();
        d.hash.clear();
        Sampler &sampler = *samplers[static_cast<size_t>(worker)];
        std::vector<uint32_t> &numbers = drawn_numbers[static_cast<size_t>(worker)];
        const uint64_t end = std::min<uint64_t>(count, (b + 1) * kBatch);
        for (uint64_t j = b * kBatch; j < end; ++j) {
          int lo, hi;
          bounds(j, lo, hi);
          int64_t a = 0;
          while (a < s.tries && !sampler.draw(s.seed, j, static_cast<uint64_t>(a), lo, hi, numbers))
            ++a;
          if (a < s.tries) {
            d.numbers.insert(d.numbers.end(), numbers.begin(), numbers.end());
            append_line(d.text, numbers);
          }
          d.first.push_back(d.numbers.size());
          d.text_first.push_back(d.text.size());
          d.attempt.push_back(a);
          d.hash.push_back(a < s.tries ? Seen::hash_of(numbers) : 0);
        }
      },
      [&](size_t b, size_t slot) {
        Drawn &d = drawn[slot];
        // Mostly every sample of the batch is new: then the workers' text is written as it is.
        bool whole = true;
        const size_t n = d.attempt.size();
        for (size_t k = 0; k < n; ++k) {
          if (k + 8 < n) seen.prefetch(d.hash[k + 8]);
          if (d.attempt[k] >= s.tries) {
            whole = false;
            continue;
          }
          const auto tag = static_cast<int64_t>(b * kBatch + k);
          const std::span<const uint32_t> first(d.numbers.data() + d.first[k],
                                                d.numbers.data() + d.first[k + 1]);
          if (seen.insert(first, d.hash[k], tag) == tag) {
            ++made;
          } else {
            d.attempt[k] = -1 - d.attempt[k];  // drawn before: to be drawn again below
            whole = false;
          }
        }
        text.clear();
        if (whole) {
          text.swap(d.text);
        } else {
          for (size_t k = 0; k < n; ++k) {
            int64_t a = d.attempt[k];
            if (a >= s.tries) continue;
            if (a >= 0) {
              text.append(d.text, d.text_first[k], d.text_first[k + 1] - d.text_first[k]);
              continue;
            }
            // A partition drawn before (or left out) sends the sample on to its next attempts,
            // here, in the order of the samples.
            a = -1 - a;
            const uint64_t j = b * kBatch + k;
            const auto tag = static_cast<int64_t>(j);
            int lo, hi;
            bounds(j, lo, hi);
            for (;;) {
              do ++a;
              while (a < s.tries &&
                     !mine.draw(s.seed, j, static_cast<uint64_t>(a), lo, hi, numbers));
              if (a >= s.tries || seen.insert(numbers, tag) == tag) break;
            }
            if (a >= s.tries) continue;
            append_line(text, numbers);
            ++made;
          }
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
