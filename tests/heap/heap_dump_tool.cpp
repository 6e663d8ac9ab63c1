// Builds a heap from its arguments and dumps it: "<item>:<key>" inserts, "d<item>" deletes,
// "key<slot>=<key>" and "pos<item>=<slot>" break an invariant before the dump.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "heap/heap.h"

int main(int argc, char **argv) {
  BinHeap *h = bh_alloc(32);
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (std::strncmp(a, "key", 3) == 0) {
      int slot = std::atoi(a + 3);
      h->items[slot].key = std::atol(std::strchr(a, '=') + 1);
    } else if (std::strncmp(a, "pos", 3) == 0) {
      int item = std::atoi(a + 3);
      h->pos[item] = std::atoi(std::strchr(a, '=') + 1);
    } else if (a[0] == 'd') {
      bh_delete(h, std::atoi(a + 1));
    } else {
      bh_insert(h, std::atoi(a), std::atol(std::strchr(a, ':') + 1));
    }
  }
  bh_dump(h);
  bh_free(h);
  return 0;
}
