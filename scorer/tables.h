// Parameter block, constants and component tables of scorecomplexity, and their loader.
#pragma once

#include <cstddef>
#include <memory>

#include "startup.h"
#include "tableload.h"

inline constexpr int NCONCEPTS = 780000;  // capacity of every per-concept table
inline constexpr int MAXLINE = 800;       // size of a line buffer and of each text field
inline constexpr int BIGCOST = 999999;    // best total before any complete derivation

// Parameters, set by parameters_getps from the command line. The text fields are fixed arrays
// because the Options library writes file names straight into them.
struct ScorerParams {
  int nsearch = 10000;  // budget of one search pass (complete derivations)
  int subscore = 0;     // accepted, not consulted
  int nsofar = 0;       // complete derivations counted in the current pass
  int rheuristic = 1;   // derivation from the reciprocal may be the shortcut while it is pending
  char outfile[MAXLINE] = {};
  char partfile[MAXLINE] = {};
  char enumindfile[MAXLINE] = {};
  char subindfile[MAXLINE] = {};  // accepted, not consulted
  char depfile[MAXLINE] = {};
  char cxfile[MAXLINE] = {};
  char cxcfile[MAXLINE] = {};
  char rmatfile[MAXLINE] = {};
  int exact = 0;             // 1: the proven lowest total, and a third column that says so
  int exactnodes = 1000000;  // search nodes a line may spend with exact
};

extern ScorerParams ps;

// The file options of scorecomplexity in the order of their registration.
inline constexpr pipeline::FileOption kFileOptions[] = {
    {"outfile", ps.outfile, "output file", nullptr},
    {"partfile", ps.partfile, "partitions", nullptr},
    {"enumindfile", ps.enumindfile, "orig indices of concepts in partition file", "enumind"},
    {"subindfile", ps.subindfile, "indices of partitions to score", nullptr},
    {"depfile", ps.depfile, "dependency", "depfile"},
    {"cxfile", ps.cxfile, "complexity", "cxfile"},
    {"cxcfile", ps.cxcfile, "totalcomplexity", "cxcfile"},
    {"rmatfile", ps.rmatfile, "rmat", "rmatfile"},
};
inline constexpr const pipeline::FileOption &kEnumindFile = kFileOptions[2],
                                            &kDepFile = kFileOptions[4], &kCxFile = kFileOptions[5],
                                            &kCxcFile = kFileOptions[6],
                                            &kRmatFile = kFileOptions[7];
// The table files in the order the loader first reads them.
inline constexpr const pipeline::FileOption *kTableFiles[] = {&kEnumindFile, &kCxcFile, &kDepFile,
                                                              &kCxFile, &kRmatFile};

struct SearchTables;

// Concept and derivation tables. The loader reads the derivations straight into the search's
// layout (search); the per-derivation arrays are for tables set by hand and for the reference
// search (unpacksearchtables gives them from search). The per-derivation values of concept c
// live in flat arenas, one allocation per table, at entries off[c] .. off[c] + nder[c] - 1; the
// accessors give the per-concept array of each table, so ncomp(c)[i] is the number of
// components of derivation i of c.
struct ComponentData {
  // Per-derivation arenas (null until loaded), indexed through off.
  int *ncomp_arena = nullptr;  // number of components; 0 or less means none
  int *comp1_arena = nullptr;  // first component
  int *comp2_arena = nullptr;  // second component
  int *cx_arena = nullptr;     // complexity, the cost the search adds up
  int *cxc_arena = nullptr;    // total complexity, loaded but not read by the search
  size_t *off = nullptr;       // NCONCEPTS + 1 entries: start of each concept's derivations
  size_t nderivations = 0;     // entries of each arena

  int enumind[NCONCEPTS] = {};    // concept index of an enumeration number; entry 0 stays 0
  int nenumind = 0;               // enumeration numbers read: enumind[1..nenumind] are set
  int nder[NCONCEPTS] = {};       // number of derivations of a concept
  int recip[NCONCEPTS] = {};      // reciprocal concept; 0 means none
  int recipmark[NCONCEPTS] = {};  // 1 while the search derives the concept from its reciprocal
  bool written = false;           // a loading has written the tables above
  // The search's layout, which the loader fills (readcomponentdata) and preparesearch completes.
  std::shared_ptr<SearchTables> search;

  int *ncomp(int c) const { return ncomp_arena + off[c]; }
  int *comp1(int c) const { return comp1_arena + off[c]; }
  int *comp2(int c) const { return comp2_arena + off[c]; }
  int *cx(int c) const { return cx_arena + off[c]; }
  int *cxc(int c) const { return cxc_arena + off[c]; }
};

extern ComponentData cd;

// Loads all tables from the files named in ps, on the run's worker threads
// (pipeline::threads), and returns the exit status: 0, or 1 after a file that cannot be opened or
// read, bad input (an index out of range, a number beyond 32 bits, a depfile line with more than
// two components, more derivations claimed than cxcfile gives) or a failed allocation, each
// reported on standard error. Irregular input that the
// reading passes over is reported as a warning: a table whose reading stops at text that is not
// a number, a depfile line without concept and derivation, a depfile token that is not a number
// (the first of the file), a line longer than 799 characters.
[[nodiscard]] int readcomponentdata(ComponentData *cd);

// readcomponentdata on the given number of threads: 1 reads the files one after the other as
// streams; more read regular files side by side, in chunks of about chunk bytes, with the same
// tables, messages and exit status. The messages go to sink.
[[nodiscard]] int loadtables(ComponentData *cd, int threads, size_t chunk = size_t{1} << 18,
                             const tableload::Sink &sink = tableload::to_stderr);

// A new zero-filled array of n integers; on failure writes "ERROR: malloc failed" and returns
// null.
int *my_malloc(int n);

// Releases the per-derivation tables.
void my_free(ComponentData *cd);
