// The main loop of scorecomplexity: one result line per partition line.
#pragma once

#include <cstdio>

#include "tables.h"

// Reads the partition lines of partfp (partname names it in messages) until the end of the file
// or a line whose first token begins with 'A', and writes "best size\n" for each to outfp,
// flushed per line. Each line is searched once, and a second time without derivations from the
// reciprocal when the first pass exceeds ps.nsearch. A line with an enumeration number outside
// 1..NCONCEPTS - 1, or naming one concept twice, is reported on standard error and scored
// BIGCOST. Returns false, at once, when a result line cannot be written.
bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, ComponentData *cd);
