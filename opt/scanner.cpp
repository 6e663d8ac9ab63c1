// The scanner: the entry points opt and getopts, the order of the sources, and the walk over
// one argument vector.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "opt_core.h"

namespace {

// The vectors that opt handed back to the program. The library never releases them: each one
// keeps, after its terminating entry, the address of the one before.
char **handed_back = nullptr;

// A new vector of the program name and the given words, terminated by an absent entry.
char **hand_back(char *argv0, char **words, int n) {
  char **kept = static_cast<char **>(opt_malloc(sizeof(char *) * (static_cast<size_t>(n) + 3)));
  kept[0] = argv0;
  for (int i = 0; i < n; ++i) kept[i + 1] = words[i];
  kept[n + 1] = nullptr;
  kept[n + 2] = reinterpret_cast<char *>(handed_back);
  handed_back = kept;
  return kept;
}

// The first option that a bare word fills: not yet invoked, and not named-only.
int next_positional() {
  for (int i = 0; i < opt_nreg(); ++i)
    if (optlist[i].invoked == 0 && optlist[i].mode != OPT_DELIMITED) return i;
  return -1;
}

// An option word that names no option: the warning, or, when the program asked for it, outside
// the menu (where the user simply types again), the error that ends the process before the
// program reads or writes anything.
void unknown_name(const std::string &warning, const std::string &error) {
  if (opt_refuse_status == 0 || opt_menuflag) {
    opt_warningf("%s", warning.c_str());
    return;
  }
  fflush(stdout);
  fprintf(stderr, "%s: %s\n", opt_source.empty() ? opt_progname_text() : opt_source.c_str(),
          error.c_str());
  opt_exit_number = opt_refuse_status;
  opt_exit();
}

// A short-option group: the rest of the current word, one name per character.
void short_group(ArgWalker *ag) {
  const int word = ag_w_number(ag);
  // The group from its dash, for the messages.
  const std::string group = std::string(ag->words[ag->iw] + ag->ic - 1);
  bool first = true;
  while (ag_w_number(ag) == word && !ag_eow(ag)) {
    const char c = ag_c_advance(ag);
    const int i = opt_char_number(c);
    if (i >= 0) {
      opt_action(i, ag);
    } else {
      // A word of one dash whose first letter names no option is most often a long option
      // with a dash missing.
      const std::string error =
          first && group.size() > 2
              ? "'" + group + "': long options take two dashes (-" + group + ")"
              : "unknown option -" + std::string(1, c) +
                    (group.size() > 2 ? " in '" + group + "'" : "");
      unknown_name(opt_format("%c not a registered option name\n", c), error);
    }
    first = false;
  }
}

// Sets the program name and the stored options-file name, and scans the default string and
// the environment value.
void early_sources(int argc, char **argv, bool with_default_file) {
  if ((!opt_program_name || opt_program_name->empty()) && argc > 0 && argv && argv[0])
    opt_program_name = short_progname(argv[0]);
  opt_filename = std::string(opt_progname_text()) + ".opt";
  if (opt_defstring && !opt_defstring->empty()) {
    const std::string line = *opt_defstring;
    const OptSourceScope source(std::string(opt_progname_text()) + " default options");
    opt_lineprocess(line.c_str());
  }
  if (with_default_file && opt_defaultfile && !opt_defaultfile->empty()) {
    const std::string name = *opt_defaultfile;
    opt_fromfname(name.c_str());
  }
  if (opt_envstring) {
    const char *value = getenv(opt_envstring->c_str());
    if (value && *value) {
      const std::string line = value;
      const OptSourceScope source("environment variable " + *opt_envstring);
      opt_lineprocess(line.c_str());
    }
  }
}

}  // namespace

ArgWalker *opt_process(int argc, char **argv) {
  if (argc <= 0) return nullptr;
  // Held until the scan hands it to the caller; released at the end of the vector.
  std::unique_ptr<ArgWalker, void (*)(ArgWalker *)> walker(ag_new(argc, argv), ag_free);
  ArgWalker *ag = walker.get();
  while (!ag_end(ag)) {
    if (ag_eow(ag)) ag_w_advance(ag);
    const char c = ag_c_advance(ag);
    bool bare = false;
    switch (c) {
      case '\0':
      case ' ':
      case '\t':
        break;
      case '-':
        if (ag_eow(ag)) {
          bare = true;  // a lone "-"
        } else if (ag_c(ag) == '-') {
          ag_c_advance(ag);
          if (ag_eow(ag)) {
            // "--": the end of the options; the words after it go back to the caller.
            ag_w_advance(ag);
            return walker.release();
          }
          if (!opt_special_longname(ag)) opt_parse_longdelim(ag);
        } else {
          short_group(ag);
        }
        break;
      case ';':
        ag_clear(ag);
        break;
      case '@':
      case '%':
      case '?':
      case '$':
      case '!':
      case '.':
      case '=':
        bare = !opt_directive(c, ag);
        break;
      default:
        bare = true;
        break;
    }
    if (bare) {
      ag_backspace(ag);
      const int i = next_positional();
      if (i < 0) return walker.release();
      opt_action(i, ag);
    }
  }
  return nullptr;
}

int opt_parse_longdelim(ArgWalker *ag) {
  const char *rest = ag_s(ag);
  const std::string word = rest ? rest : "";
  const std::string name = word.substr(0, word.find('='));
  // Step past the name and its '=' (or to the end of the word).
  for (;;) {
    const char c = ag_c_advance(ag);
    if (c == '\0' || c == '=') break;
  }
  if (!name.empty()) {
    for (int i = 0; i < opt_nreg(); ++i) {
      const Option &o = optlist[i];
      if (o.longname && *o.longname == name) return opt_action(i, ag);
    }
  }
  unknown_name(opt_format("%s not a registered option name\n", name.c_str()),
               "unknown option --" + name);
  return 0;
}

int opt_parse_delim(ArgWalker *ag) {
  const char c = ag_c_advance(ag);
  const int i = opt_char_number(c);
  if (i >= 0) return opt_action(i, ag);
  unknown_name(opt_format("%c not a registered option name\n", c),
               "unknown option -" + std::string(1, c));
  return 0;
}

int opt_parse_positional(ArgWalker *ag) {
  const int i = next_positional();
  return i >= 0 ? opt_action(i, ag) : 0;
}

int opt_lineprocess(const char *line) {
  if (!line || !*line) return 0;
  OptWords words;
  line2argv(&words.argc, &words.argv, line);
  if (ArgWalker *rest = opt_process(words.argc, words.argv)) ag_free(rest);
  return words.argc;
}

void opt(int *argc, char ***argv) {
  early_sources(*argc, *argv, true);
  if (*argc <= 0) return;
  const OptSourceScope source(opt_progname_text());
  if (ArgWalker *rest = opt_process(*argc - 1, *argv + 1)) {
    const int left = rest->iw < rest->nwords ? rest->nwords - rest->iw : 0;
    *argv = hand_back((*argv)[0], rest->words + rest->iw, left);
    *argc = left + 1;
    ag_free(rest);
  } else if (*argc > 1) {
    // Every argument was consumed: the program gets its name alone, followed by an absent
    // entry, as when words remain. (A vector of the name alone is left as it was given.)
    *argv = hand_back((*argv)[0], nullptr, 0);
    *argc = 1;
  }
  opt_filename.reset();
}

int getopts(int argc, char **argv) {
  early_sources(argc, argv, false);
  const OptSourceScope source(opt_progname_text());
  if (argc > 0)
    if (ArgWalker *rest = opt_process(argc - 1, argv + 1)) ag_free(rest);
  return argc;
}
