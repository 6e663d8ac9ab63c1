#include "tables.h"

#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numscan.h"
#include "partline.h"
#include "pieces.h"

ScorerParams ps;
ComponentData cd;

namespace {

// Bad input: the message names the file, the line and what is wrong; then exit status 1.
[[noreturn]] void bad_input(const std::string &file, long line, const std::string &what) {
  std::fprintf(stderr, "%s line %ld: %s\n", file.c_str(), line, what.c_str());
  std::exit(1);
}

// Opens one input file, or reports it with its fixed message and exits.
FILE *open_input(const char *name, const char *message) {
  FILE *fp = std::fopen(name, "r");
  if (!fp) {
    std::fputs(message, stderr);
    std::exit(1);
  }
  return fp;
}

// A read error (a directory, say) must not pass for the end of a short file: the file's message
// and exit status 1.
void fail_if_unreadable(FILE *fp, const char *message) {
  if (std::ferror(fp)) {
    std::fputs(message, stderr);
    std::exit(1);
  }
}

// One input table read as "%d" numbers in groups of N; the file is named in messages as
// "<param> <name>".
template <size_t N>
class Groups {
 public:
  Groups(const char *param, const char *name, const char *message)
      : fp_(open_input(name, message)),
        in_(fp_),
        file_(std::string(param) + " " + name),
        message_(message) {}
  ~Groups() { std::fclose(fp_); }
  Groups(const Groups &) = delete;
  Groups &operator=(const Groups &) = delete;

  // The next complete group, or null at the end of the reading.
  const int *next() {
    if (at_ + N > have_) {
      size_t rest = have_ - at_;
      std::memmove(batch_, batch_ + at_, rest * sizeof(int));
      at_ = 0;
      have_ = rest + in_.take(batch_ + rest, kBatch - rest);
      if (in_.status() == NumberScanner::kOverflow && have_ < N) {
        fail(in_.count(), "number beyond the 32-bit range");
      }
      if (have_ < N) {
        fail_if_unreadable(fp_, message_);
        return nullptr;
      }
      first_ = in_.count() - have_;
    }
    const int *g = batch_ + at_;
    at_ += N;
    return g;
  }

  // Reports number j (0..N-1) of the group that next() returned last and exits.
  [[noreturn]] void fail_at(size_t j, const std::string &what) { fail(first_ + at_ - N + j, what); }

 private:
  static constexpr size_t kBatch = 3 * 1024;

  [[noreturn]] void fail(uint64_t index, const std::string &what) {
    bad_input(file_, line_of_number(fp_, index), what);
  }

  FILE *fp_;
  NumberScanner in_;
  std::string file_;
  const char *message_;
  int batch_[kBatch];
  size_t at_ = 0, have_ = 0;
  uint64_t first_ = 0;  // index in the file of batch_[0]
};

std::string concept_range(int64_t v, const char *what) {
  return std::string(what) + " " + std::to_string(v) + " outside 0.." +
         std::to_string(NCONCEPTS - 1);
}

bool valid_concept(int64_t c) {
  return c >= 0 && c < NCONCEPTS;
}

std::string derivation_range(const ComponentData *cd, int c, int64_t d) {
  return "derivation index " + std::to_string(d) + " outside the " + std::to_string(cd->nder[c]) +
         " derivations of concept " + std::to_string(c);
}

bool valid_derivation(const ComponentData *cd, int c, int64_t d) {
  return d >= 0 && d < cd->nder[c];
}

void read_enumind(ComponentData *cd) {
  Groups<1> in("enumindfile", ps.enumindfile, "couldn't read enumind\n");
  for (int k = 1; const int *v = in.next(); ++k) {
    if (k > NCONCEPTS - 1) {
      in.fail_at(0, "more than " + std::to_string(NCONCEPTS - 1) + " enumeration numbers");
    }
    if (!valid_concept(v[0])) in.fail_at(0, concept_range(v[0], "concept index"));
    cd->enumind[k] = v[0];
    cd->nenumind = k;
  }
}

void read_nder(ComponentData *cd) {
  Groups<3> in("cxcfile", ps.cxcfile, "couldn't read cxcfile\n");
  while (const int *t = in.next()) {
    if (!valid_concept(t[0])) in.fail_at(0, concept_range(t[0], "concept index"));
    if (t[1] < 0 || t[1] == INT_MAX) {
      in.fail_at(1, "derivation index " + std::to_string(t[1]) + " outside 0.." +
                        std::to_string(INT_MAX - 1));
    }
    cd->nder[t[0]] = t[1] + 1;
  }
}

// Asks for huge pages for the whole 2 MiB blocks of a large table: fewer page faults while it
// is filled. Only a hint; nothing changes where it is not available.
void prefer_huge_pages(void *p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// The arenas: one allocation per table, the derivations of concept c from off[c] on.
void allocate_tables(ComponentData *cd) {
  cd->off = static_cast<size_t *>(std::malloc((NCONCEPTS + 1) * sizeof(size_t)));
  if (!cd->off) {
    std::fputs("ERROR: malloc failed", stderr);
    std::exit(1);
  }
  size_t total = 0;
  for (int c = 0; c < NCONCEPTS; ++c) {
    cd->off[c] = total;
    total += static_cast<size_t>(cd->nder[c]);
  }
  cd->off[NCONCEPTS] = total;
  cd->nderivations = total;
  int **arenas[] = {&cd->ncomp_arena, &cd->comp1_arena, &cd->comp2_arena, &cd->cx_arena,
                    &cd->cxc_arena};
  for (int **a : arenas) {
    *a = static_cast<int *>(std::calloc(total ? total : 1, sizeof(int)));
    if (!*a) {
      std::fputs("ERROR: malloc failed", stderr);
      std::exit(1);
    }
    prefer_huge_pages(*a, total * sizeof(int));
  }
}

bool blank(std::string_view piece) {
  for (char ch : piece) {
    if (!is_c_space(ch)) return false;
  }
  return true;
}

void read_depfile(ComponentData *cd) {
  FILE *fp = open_input(ps.depfile, "couldn't read depfile\n");
  const std::string file = std::string("depfile ") + ps.depfile;
  partline::LineReader in(fp, file);
  const char *data;
  size_t len;
  int64_t t[5] = {};  // read below also past a line's last token, then masked off
  while (in.next_raw(data, len)) {
    const int k = piece_tokens(data, len, t);
    const long line = in.line();
    if (k < 2 || k > 5) {
      if (k > 5) bad_input(file, line, std::to_string(k - 3) + " components, at most 2 allowed");
      if (!blank(std::string_view(data, len))) {
        std::fprintf(stderr, "%s line %ld: fewer than two tokens; skipped\n", file.c_str(), line);
      }
      continue;
    }
    // The common line takes no branch on its number of components: an absent component is
    // checked as 0 and keeps what its entry holds. give1 and give2 are all ones where the line
    // gives the component.
    const int n = k - 3;
    const int64_t give1 = -int64_t{n >= 1}, give2 = -int64_t{n >= 2};
    const int64_t first = t[2] & give1, second = t[3] & give2;
    if (!valid_concept(t[0]) || !valid_derivation(cd, static_cast<int>(t[0]), t[1]) ||
        !valid_concept(first) || !valid_concept(second)) {
      if (!valid_concept(t[0])) bad_input(file, line, concept_range(t[0], "concept index"));
      const int c = static_cast<int>(t[0]);
      if (!valid_derivation(cd, c, t[1])) bad_input(file, line, derivation_range(cd, c, t[1]));
      bad_input(file, line, concept_range(valid_concept(first) ? second : first, "component"));
    }
    const size_t at = cd->off[t[0]] + static_cast<size_t>(t[1]);
    cd->ncomp_arena[at] = n;
    int &comp1 = cd->comp1_arena[at], &comp2 = cd->comp2_arena[at];
    comp1 = static_cast<int>(first | (comp1 & ~give1));
    comp2 = static_cast<int>(second | (comp2 & ~give2));
  }
  fail_if_unreadable(fp, "couldn't read depfile\n");
  std::fclose(fp);
}

// cxfile and the second reading of cxcfile: triples (concept, derivation, value) into arena.
void read_values(const ComponentData *cd, const char *param, const char *name, const char *message,
                 int *arena) {
  Groups<3> in(param, name, message);
  while (const int *t = in.next()) {
    if (!valid_concept(t[0])) in.fail_at(0, concept_range(t[0], "concept index"));
    if (!valid_derivation(cd, t[0], t[1])) in.fail_at(1, derivation_range(cd, t[0], t[1]));
    arena[cd->off[t[0]] + static_cast<size_t>(t[1])] = t[2];
  }
}

void read_recip(ComponentData *cd) {
  Groups<2> in("rmatfile", ps.rmatfile, "couldn't read rmatfile\n");
  std::memset(cd->recip, 0, sizeof cd->recip);
  while (const int *t = in.next()) {
    if (!valid_concept(t[0])) in.fail_at(0, concept_range(t[0], "concept index"));
    if (!valid_concept(t[1])) in.fail_at(1, concept_range(t[1], "reciprocal concept index"));
    cd->recip[t[0]] = t[1];
  }
}

}  // namespace

int *my_malloc(int n) {
  auto *p = static_cast<int *>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(int)));
  if (!p) std::fputs("ERROR: malloc failed", stderr);
  return p;
}

void readcomponentdata(ComponentData *cd) {
  std::memset(cd->enumind, 0, sizeof cd->enumind);
  cd->nenumind = 0;
  std::memset(cd->nder, 0, sizeof cd->nder);
  std::memset(cd->recipmark, 0, sizeof cd->recipmark);
  my_free(cd);
  read_enumind(cd);
  read_nder(cd);
  allocate_tables(cd);
  read_depfile(cd);
  read_values(cd, "cxfile", ps.cxfile, "couldn't read cxfile\n", cd->cx_arena);
  read_values(cd, "cxcfile", ps.cxcfile, "couldn't read cxcfile\n", cd->cxc_arena);
  read_recip(cd);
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
