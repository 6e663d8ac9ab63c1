// The main loop of scorecost.
#pragma once

#include <cstdio>

#include "tables.h"

// Reads the partition lines of partfp until the end of the file or a line whose first token
// begins with 'A', and writes the cost of each to outfp with "%f\n", flushed per line. A
// category number that names no category is reported on standard error with its line and
// counts as a category without members. Returns false when writing to outfp fails.
bool scorepartitionfile(FILE *partfp, FILE *outfp, const CostData &data);
