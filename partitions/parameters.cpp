#include "partitions/parameters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt.h"
#include "partitions/files.h"
#include "text/messages.h"

namespace partitions {

namespace {

struct ModeName {
  const char *word;
  Mode mode;
  const char *what;
};

constexpr ModeName kModes[] = {
    {"check", Mode::kCheck,
     "whether every line of --partfile is a partition of the items into categories; "
     "--fix=1 writes the valid, distinct lines, numbers ascending"},
    {"sample", Mode::kSample,
     "--count random distinct partitions, the same for a --seed on any number of threads"},
    {"enumerate", Mode::kEnumerate,
     "every partition into at most --max-size categories, each once, up to --limit"},
};

// Writes the refusal; the status for main to return.
int fail(const std::string &message) {
  std::fputs((std::string(kProgram) + ": " + message + "\n").c_str(), stderr);
  return 1;
}

int modes_usage() {
  std::puts("The mode is the first word:");
  for (const ModeName &m : kModes) {
    char *text = opt_justify(m.what, 60, 16, 0, nullptr);
    std::printf("     %-10s %s\n", m.word, text);
    std::free(text);
  }
  return 0;
}

// The default of --outfile. The Options library stores a new copy of every text it sets into a
// string variable and never releases the text that was there, so the default is not
// allocated: a text that differs from it is the library's copy, released here.
char kStandardStream[] = "-";

std::string take(char *text) {
  std::string s = text != nullptr ? text : "";
  if (text != nullptr && text != kStandardStream) std::free(text);
  return s;
}

const char *mode_word(Mode m) {
  for (const ModeName &n : kModes) {
    if (n.mode == m) return n.word;
  }
  return "";
}

}  // namespace

int parameters_getps(int *argc, char ***argv, Settings &s) {
  bool have_mode = false;
  if (*argc > 1) {
    const char *first = (*argv)[1];
    for (const ModeName &m : kModes) {
      if (std::strcmp(first, m.word) == 0) {
        s.mode = m.mode;
        have_mode = true;
      }
    }
    if (have_mode) {
      // The mode word is the program's, not an option: the scan sees the words after it.
      for (int i = 1; i + 1 < *argc; ++i) (*argv)[i] = (*argv)[i + 1];
      --*argc;
    } else if (first[0] != '-' && first[0] != '@' && first[0] != '%' && first[0] != '$') {
      return fail(std::string("'") + first +
                  "' is not a mode: the first word is check, sample or enumerate");
    }
  }

  char *compexfile = nullptr, *needfile = nullptr, *partfile = nullptr;
  char *outfile = kStandardStream, *exclude = nullptr, *attested = nullptr, *sizes_of = nullptr;
  // The defaults, which Settings holds too.
  int fix = 0, count = 0, min_size = 1, max_size = 0, tries = 1000, limit = 0;
  unsigned seed = 1;

  optVersion(PARTSCORE_VERSION);
  optUsage("check|sample|enumerate [options] ");
  optAdditionalUsage(modes_usage);
  optrega(&compexfile, OPT_STRING, 0, "compexfile", "categories, one a line (- stdin)");
  optrega(&needfile, OPT_STRING, 0, "needfile", "need values, one an item (- stdin)");
  optrega(&partfile, OPT_STRING, 0, "partfile", "check: partitions to check (- stdin)");
  optrega(&outfile, OPT_STRING, 0, "outfile", "partitions written (- stdout)");
  optrega(&exclude, OPT_STRING, 0, "exclude", "partitions left out of what is written");
  optrega(&fix, OPT_BOOL, 0, "fix", "check: write the valid, distinct lines");
  optrega(&attested, OPT_STRING, 0, "attested", "check: lines partfile must hold once");
  optrega(&count, OPT_INT, 0, "count", "sample: partitions to make");
  optrega(&seed, OPT_UINT, 0, "seed", "sample: seed of the random choices");
  optrega(&min_size, OPT_INT, 0, "min-size", "sample, enumerate: fewest categories");
  optrega(&max_size, OPT_INT, 0, "max-size", "sample, enumerate: most categories, 0 any");
  optrega(&sizes_of, OPT_STRING, 0, "sizes-of", "sample: sizes as in this file's lines");
  optrega(&tries, OPT_INT, 0, "tries", "sample: attempts per partition");
  optrega(&limit, OPT_INT, 0, "limit", "enumerate: most lines written, 0 all");

  optRefuseUnknown(1);
  opt(argc, argv);
  opt_free();
  // Taken at once, so that a refusal below leaves no text of the library behind.
  s.compexfile = take(compexfile);
  s.needfile = take(needfile);
  s.partfile = take(partfile);
  s.outfile = take(outfile);
  s.exclude = take(exclude);
  s.attested = take(attested);
  s.sizes_of = take(sizes_of);
  s.fix = fix != 0;
  s.count = count;
  s.seed = seed;
  s.min_size = min_size;
  s.max_size = max_size;
  s.tries = tries;
  s.limit = limit;
  // A word the scan could not place ended it: every option after it would be lost.
  if (*argc > 1) {
    std::fputs(text::unexpected_argument(kProgram, (*argv)[1]).c_str(), stderr);
    return 1;
  }
  if (!have_mode) {
    return fail(
        "no mode given: the first word is check, sample or enumerate (partscore-partitions "
        "--help lists them)");
  }

  // An option of another mode is refused when it is set to anything but its default, so that
  // an options file written by one mode (it holds every option) is read by any.
  const struct {
    const char *option;
    bool set;
    bool check, sample, enumerate;
  } given[] = {
      {"partfile", !s.partfile.empty(), true, false, false},
      {"fix", s.fix, true, false, false},
      {"attested", !s.attested.empty(), true, false, false},
      {"count", s.count != 0, false, true, false},
      {"seed", s.seed != 1, false, true, false},
      {"sizes-of", !s.sizes_of.empty(), false, true, false},
      {"tries", s.tries != 1000, false, true, false},
      {"min-size", s.min_size != 1, false, true, true},
      {"max-size", s.max_size != 0, false, true, true},
      {"limit", s.limit != 0, false, false, true},
  };
  const char *word = mode_word(s.mode);
  for (const auto &g : given) {
    const bool applies = s.mode == Mode::kCheck    ? g.check
                         : s.mode == Mode::kSample ? g.sample
                                                   : g.enumerate;
    if (g.set && !applies) {
      return fail(std::string("--") + g.option + " is not an option of " + word +
                  " (partscore-partitions --help lists each option's modes)");
    }
  }
  if (s.mode == Mode::kCheck && s.outfile != "-" && !s.fix) {
    return fail("--outfile is where check --fix=1 writes: give --fix=1 too");
  }
  if (s.outfile.empty()) {
    std::fputs(text::outfile_empty(kProgram).c_str(), stderr);
    return 1;
  }
  if (s.mode == Mode::kSample && s.count < 1) return fail("sample needs --count, 1 or more");
  if (s.min_size < 1) return fail("--min-size must be 1 or more");
  if (s.max_size < 0) return fail("--max-size must be 0 (no bound) or more");
  if (s.max_size > 0 && s.max_size < s.min_size) return fail("--max-size is below --min-size");
  if (!s.sizes_of.empty() && (given[7].set || given[8].set)) {
    return fail("--sizes-of sets the sizes: leave out --min-size and --max-size");
  }
  // Standard input can be read once: by one file.
  const struct {
    const char *option;
    const std::string &name;
  } inputs[] = {{"compexfile", s.compexfile}, {"needfile", s.needfile}, {"partfile", s.partfile},
                {"exclude", s.exclude},       {"attested", s.attested}, {"sizes-of", s.sizes_of}};
  const char *dash = nullptr;
  for (const auto &in : inputs) {
    if (in.name != "-") continue;
    if (dash != nullptr) {
      std::fputs(text::both_standard_input(kProgram, dash, in.option).c_str(), stderr);
      return 1;
    }
    dash = in.option;
  }
  if (s.tries < 1) return fail("--tries must be 1 or more");
  if (s.limit < 0) return fail("--limit must be 0 (no bound) or more");
  return 0;
}

}  // namespace partitions
