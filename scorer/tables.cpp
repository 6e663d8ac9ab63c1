#include "scorer/tables.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "load/loader.h"
#include "pipeline/threads.h"
#include "scorer/searchtables.h"
#include "scorer/tablerules.h"
#include "text/messages.h"

namespace scorer {

void ConceptTable::clear() {
  std::memset(p_.get(), 0, NCONCEPTS * sizeof(int));
}

// The tables as before any reading.
static void clear_tables(ComponentData *cd) {
  // Tables as they are allocated are zero already: clearing them would only take memory for
  // pages the loading may never write.
  if (cd->written) {
    cd->enumind.clear();
    cd->nder.clear();
    cd->recip.clear();
  }
  cd->written = true;
  cd->nenumind = 0;
  cd->search.reset();
}

int loadtables(ComponentData *cd, const ScorerParams &ps, int threads, size_t chunk,
               const load::Sink &sink) {
  clear_tables(cd);
  // The table files' names and messages, alive until the loading is done.
  const std::array<pipeline::FileOption, 8> files = file_options(ps);
  return load::load(
      threads, chunk, [&](load::Plan &p) { tablerules::plan(p, cd, files); },
      [&] { clear_tables(cd); }, sink);
}

int readcomponentdata(ComponentData *cd, const ScorerParams &ps) {
  return loadtables(cd, ps, pipeline::threads("scorecomplexity"));
}

}  // namespace scorer
