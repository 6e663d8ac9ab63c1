#include "tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "loader.h"
#include "messages.h"
#include "searchtables.h"
#include "tablerules.h"
#include "threads.h"

ScorerParams ps;
ComponentData cd;

int *my_malloc(int n) {
  auto *p = static_cast<int *>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(int)));
  if (!p) std::fputs(text::kOutOfMemory, stderr);
  return p;
}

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
  my_free(cd);
  cd->search.reset();
}

int loadtables(ComponentData *cd, int threads, size_t chunk, const tableload::Sink &sink) {
  clear_tables(cd);
  return tableload::load(
      threads, chunk, [&](tableload::Plan &p) { tablerules::plan(p, cd); },
      [&] { clear_tables(cd); }, sink);
}

int readcomponentdata(ComponentData *cd) {
  return loadtables(cd, pipeline::threads("scorecomplexity"));
}

void my_free(ComponentData *cd) {
  int **arenas[] = {&cd->ncomp_arena, &cd->comp1_arena, &cd->comp2_arena, &cd->cx_arena,
                    &cd->cxc_arena};
  for (int **a : arenas) {
    std::free(*a);
    *a = nullptr;
  }
  std::free(cd->off);
  cd->off = nullptr;
  cd->nderivations = 0;
}
