// scorecomplexity: the lowest total complexity that derives every concept of each partition.
#include <cstdio>

#include "pipeline/run.h"
#include "scorer/driver.h"
#include "scorer/params.h"
#include "scorer/searchtables.h"
#include "scorer/tables.h"
#include "text/messages.h"

int main(int argc, char **argv) {
  using namespace scorer;
  if (!pipeline::start("scorecomplexity")) return 1;
  parameters_getps(&argc, &argv);
  if (pipeline::refuse_same_file("scorecomplexity", ps.partfile, ps.outfile, kTableFiles) ||
      pipeline::refuse_shared_pipe("scorecomplexity", ps.partfile, kTableFiles)) {
    return 1;
  }
  if (const int status = readcomponentdata(&cd)) return status;
  if (const int status = preparesearch(&cd)) return status;
  ExactRun exact;
  exact.settings = {ps.exact != 0, ps.exactnodes};
  if (exact.settings.on) exact.facts = std::make_shared<exact::Facts>(exact::facts_of(*cd.search));
  const ComplexityTables run{cd, &exact};
  const int status = pipeline::run("scorecomplexity", ps.partfile, ps.outfile,
                                   pipeline::workers<ComplexityWorker>(run));
  if (exact.settings.on && status == 0) {
    std::fputs(text::unproven_summary("scorecomplexity", exact.unproven.load(), exact.lines.load())
                   .c_str(),
               stderr);
  }
  return status;
}
