/*
 * Loads the five tables in an order that the arrays depend on: a first reading of the cxc file
 * counts the derivations of each concept, then the arrays are allocated, and then the dependency,
 * cx and cxc files fill them, with in_range guarding each write. A file that cannot be opened ends
 * the load with false; what was loaded by then stays in the tables until the next load or the
 * destructor frees it.
 */
#include "reference/baseline_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scorer/tables.h"

namespace reference {

using namespace scorer;

namespace {

int *zeroed(int n) {
  return static_cast<int *>(std::calloc(n > 0 ? n : 1, sizeof(int)));
}

bool in_range(const BaselineTables &t, int c, int d) {
  return c >= 0 && c < NCONCEPTS && d >= 0 && d < t.nder[static_cast<size_t>(c)];
}

// Reads "%d %d %d" triples into the per-concept arrays of one table.
bool read_triples(const std::string &name, BaselineTables &t, std::vector<int *> &table) {
  FILE *fp = std::fopen(name.c_str(), "r");
  if (!fp) return false;
  int c, d, v;
  while (std::fscanf(fp, "%d %d %d", &c, &d, &v) == 3)
    if (in_range(t, c, d)) table[static_cast<size_t>(c)][d] = v;
  std::fclose(fp);
  return true;
}

}  // namespace

void BaselineTables::release() {
  for (auto *table : {&ncomp, &comp1, &comp2, &cx, &cxc}) {
    for (int *p : *table) std::free(p);
    // The cleared vectors hold no freed pointers, so a later release frees nothing twice.
    table->clear();
  }
}

bool baseline_load(const BaselineFiles &files, BaselineTables &t) {
  t.release();
  t.enumind.assign(NCONCEPTS, 0);
  t.nder.assign(NCONCEPTS, 0);
  t.recip.assign(NCONCEPTS, 0);
  t.recipmark.assign(NCONCEPTS, 0);

  FILE *fp = std::fopen(files.enumind.c_str(), "r");
  if (!fp) return false;
  // The file's first number belongs to concept 1; entry 0 keeps its 0.
  int v, k = 1;
  while (k < NCONCEPTS && std::fscanf(fp, "%d", &v) == 1) t.enumind[static_cast<size_t>(k++)] = v;
  std::fclose(fp);

  if (!(fp = std::fopen(files.cxc.c_str(), "r"))) return false;
  int c, d;
  // The last triple of a concept sets its count: derivations 0, 1, 2 in this order give 3.
  while (std::fscanf(fp, "%d %d %d", &c, &d, &v) == 3)
    if (c >= 0 && c < NCONCEPTS && d >= 0) t.nder[static_cast<size_t>(c)] = d + 1;
  std::fclose(fp);

  for (auto *table : {&t.ncomp, &t.comp1, &t.comp2, &t.cx, &t.cxc}) table->resize(NCONCEPTS);
  for (size_t i = 0; i < static_cast<size_t>(NCONCEPTS); ++i) {
    t.ncomp[i] = zeroed(t.nder[i]);
    t.comp1[i] = zeroed(t.nder[i]);
    t.comp2[i] = zeroed(t.nder[i]);
    t.cx[i] = zeroed(t.nder[i]);
    t.cxc[i] = zeroed(t.nder[i]);
  }

  if (!(fp = std::fopen(files.dep.c_str(), "r"))) return false;
  char line[MAXLINE];
  while (std::fgets(line, MAXLINE, fp)) {
    int tok[5], n = 0;
    // Only spaces separate tokens, so a newline after a space is a token of its own. The last
    // token is counted but not stored: 7 0 12 15, a space and the newline make five tokens, which
    // give derivation 0 of concept 7 the components 12 and 15.
    for (char *s = std::strtok(line, " "); s && n < 5; s = std::strtok(nullptr, " "))
      tok[n++] = std::atoi(s);
    if (n < 3 || n > 5 || !in_range(t, tok[0], tok[1])) continue;
    const size_t ci = static_cast<size_t>(tok[0]);
    t.ncomp[ci][tok[1]] = n - 3;
    if (n > 3) t.comp1[ci][tok[1]] = tok[2];
    if (n > 4) t.comp2[ci][tok[1]] = tok[3];
  }
  std::fclose(fp);

  if (!read_triples(files.cx, t, t.cx) || !read_triples(files.cxc, t, t.cxc)) return false;

  if (!(fp = std::fopen(files.rmat.c_str(), "r"))) return false;
  while (std::fscanf(fp, "%d %d", &c, &v) == 2)
    if (c >= 0 && c < NCONCEPTS) t.recip[static_cast<size_t>(c)] = v;
  std::fclose(fp);
  return true;
}

}  // namespace reference
