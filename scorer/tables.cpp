#include "scorer/tables.h"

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

ScorerParams ps;
ComponentData cd;

// The tables as before any reading.
static void clear_tables(ComponentData *cd) {
  // Tables as the process starts them are zero already: clearing them would only take memory
  // for pages the loading may never write.
  if (cd->written) {
    std::memset(cd->enumind, 0, sizeof cd->enumind);
    std::memset(cd->nder, 0, sizeof cd->nder);
    std::memset(cd->recipmark, 0, sizeof cd->recipmark);
    std::memset(cd->recip, 0, sizeof cd->recip);
  }
  cd->written = true;
  cd->nenumind = 0;
  cd->search.reset();
}

int loadtables(ComponentData *cd, int threads, size_t chunk, const load::Sink &sink) {
  clear_tables(cd);
  return load::load(
      threads, chunk, [&](load::Plan &p) { tablerules::plan(p, cd); }, [&] { clear_tables(cd); },
      sink);
}

int readcomponentdata(ComponentData *cd) {
  return loadtables(cd, pipeline::threads("scorecomplexity"));
}

}  // namespace scorer
