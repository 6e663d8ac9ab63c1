// The main loops of both programs on the calling thread between open streams, for tests and
// benchmarks: the partition lines of partfp (partname names it in messages) up to the end of
// the file or a line whose first token begins with 'A', one result line each to outfp.
#pragma once

#include <cstdio>
#include <string>

#include "pipeline/run.h"
#include "scorer/search.h"

namespace cost {
struct CostData;
}

namespace reference {

struct ArenaData;

// The loop of pipeline::run on the calling thread: returns false when a result line could not
// be written.
bool score_stream(FILE *partfp, const std::string &label, FILE *outfp,
                  const pipeline::ScorerFactory &make);

// scorecomplexity's results, "best size\n" per line, with the given limits of the search;
// builds cd->search first when the tables were set by hand. Returns false, at once, when a
// result line cannot be written.
bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp, ArenaData *cd,
                        scorer::SearchLimits limits);

// scorecost's results, the cost of each line. Returns false when writing to outfp fails.
bool scorepartitionfile(FILE *partfp, const char *partname, FILE *outfp,
                        const cost::CostData &data);

}  // namespace reference
