// The main loop of scorecomplexity: one result line per partition line.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "exact/search.h"
#include "pipeline/partitions.h"
#include "scorer/search.h"
#include "scorer/tables.h"
#include "text/results.h"

namespace scorer {

// The exact search of a run (--exact=1), shared by its workers: the settings, the facts of the
// tables it reads, and the counts of its summary.
struct ExactRun {
  exact::Settings settings;
  std::shared_ptr<const exact::Facts> facts;
  std::atomic<uint64_t> lines{0}, unproven{0};
};

// The limits of the searches that ps sets.
inline SearchLimits limits_of(const ScorerParams &ps) {
  return {ps.nsearch, ps.rheuristic != 0};
}

// What the workers of a run read: the tables, the exact search when there is one, and the
// limits of the searches (by default those of the parameters' defaults).
struct ComplexityTables {
  const ComponentData &cd;
  ExactRun *exact = nullptr;
  SearchLimits limits = limits_of(ScorerParams());
};

// Scores partition lines against shared, read-only tables. Each thread that scores lines owns
// one, with its own search state.
class ComplexityWorker {
 public:
  // file names the partition file in messages ("partfile <name>").
  ComplexityWorker(const ComponentData &cd, std::string file, SearchLimits limits);
  // With run.exact on, every line is scored by the exact search too, started from the default
  // search's result, and its result line gets a third column: 1 when the total is proven the
  // lowest, 0 when the exact search ran out of nodes or the line was refused.
  ComplexityWorker(const ComplexityTables &run, std::string file);

  // The limits of the searches, and the name of the partition file in messages, from the next
  // line on.
  void set_limits(SearchLimits limits) { st_.limits = limits; }
  void set_file(std::string file) { file_ = std::move(file); }
  // The exact search of the lines from the next on, as with the ComplexityTables constructor
  // (null or settings off: none); run outlives those lines.
  void set_exact(ExactRun *run);

  // The outcome of one line: its best total (BIGCOST when none), its number of tokens other
  // than 0, whether it was refused, and with the exact search whether best is proven the
  // lowest total.
  struct Score {
    int best;
    int size;
    bool refused;
    bool proven = false;
  };

  // What a refused line is scored, in the summary of refused lines.
  static constexpr std::string_view kRefused = text::kNoDerivationText;

  // Scores one partition line and appends its result line "best size\n" to out and any message
  // about the line to err. The line is searched once, and a second time without derivations
  // from the reciprocal when the first pass exceeds its budget (limits.nsearch). A line with a
  // token that is not a whole number, an enumeration number outside the enumeration table or one
  // concept named twice is refused: reported, and scored BIGCOST with its number of tokens other
  // than 0; returns true then. A line naming a concept that no complete derivation can contain is
  // scored BIGCOST without a search.
  bool scoreline(const pipeline::PartitionLine &p, std::string &out, std::string &err);

  // The same line scored as a value, the messages about it appended to err.
  Score score(const pipeline::PartitionLine &p, std::string &err);

 private:
  bool take_line(const pipeline::PartitionLine &p, std::string &err);

  const ComponentData &cd_;
  std::string file_;
  // cd.search, prepared (preparesearch).
  std::shared_ptr<const SearchTables> tables_;
  SearchState st_;
  std::vector<int> concepts_;
  ExactRun *exact_ = nullptr;
  std::shared_ptr<const exact::Facts> exact_facts_;  // what exact_search_ reads
  std::unique_ptr<exact::Search> exact_search_;
};

}  // namespace scorer
