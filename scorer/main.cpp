// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include <cstdio>
#include <memory>

#include "pipeline/run.h"
#include "scorer/driver.h"
#include "scorer/params.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"
#include "text/messages.h"

// Runs in stages that each need the one before: options, file checks, tables, search preparation,
// then the scoring itself. A stage that fails ends the run at once, and its nonzero status becomes
// the exit code.
int main(int argc, char **argv) {
  using namespace scorer;
  if (!pipeline::start("scorecomplexity")) return 1;
  ScorerParams ps;
  if (const int status = parameters_getps(&argc, &argv, ps)) return status;
  const std::array<pipeline::FileOption, 5> tables = table_files(ps);
  // Checked before the tables are read, so a refused combination of files costs no loading time.
  if (pipeline::refuse_same_file("scorecomplexity", ps.partfile, ps.outfile, tables) ||
      pipeline::refuse_shared_pipe("scorecomplexity", ps.partfile, tables)) {
    return 1;
  }
  const auto cd = std::make_unique<ComponentData>();
  if (const int status = readcomponentdata(cd.get(), ps)) return status;
  if (const int status = preparesearch(cd.get())) return status;
  ExactRun exact;
  exact.settings = {ps.exact != 0, ps.exactnodes};
  // Must follow preparesearch, since the facts are taken from cd->search. Before "::" the name
  // exact means the namespace, not the local variable.
  if (exact.settings.on) exact.facts = std::make_shared<exact::Facts>(exact::facts_of(*cd->search));
  // The run gets the address of exact, whose counters are read again below.
  const ComplexityTables run{*cd, &exact, limits_of(ps)};
  const int status = pipeline::run("scorecomplexity", ps.partfile, ps.outfile,
                                   pipeline::workers<ComplexityWorker>(run));
  // A failed run prints no summary, as its counts would cover only part of the input.
  if (exact.settings.on && status == 0) {
    std::fputs(text::unproven_summary("scorecomplexity", exact.unproven.load(), exact.lines.load())
                   .c_str(),
               stderr);
  }
  return status;
}
