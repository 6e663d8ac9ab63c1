// The argument walker, line splitting and the library's line reader.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt_core.h"

namespace {

// The empty text that argnext gives when no word is left; callers neither change nor free it.
char empty_text[1] = "";

// iw stands at nwords once the last word is passed and can drop below 0 in ag_backword, so the
// readers of the current word ask here first.
bool has_word(const ArgWalker *ag) {
  return ag->iw >= 0 && ag->iw < ag->nwords;
}

int word_length(const ArgWalker *ag) {
  return has_word(ag) ? static_cast<int>(strlen(ag->words[ag->iw])) : 0;
}

// The character at position ic of the current word, 0 outside it.
char char_at(const ArgWalker *ag, int ic) {
  if (!has_word(ag) || ic < 0 || ic >= word_length(ag)) return 0;
  return ag->words[ag->iw][ic];
}

}  // namespace

// ---- Walker. ----

ArgWalker *ag_new(int argc, char **argv) {
  // The words are borrowed: argv must outlive the walker, and ag_free leaves it alone.
  ArgWalker *ag = new ArgWalker;
  ag->words = argv;
  ag->nwords = argc;
  return ag;
}

// Every word is duplicated, so ag_freeall is the matching release. The cursor is not taken over,
// and the copy starts at its first word.
ArgWalker *ag_copy(ArgWalker *ag) {
  ArgWalker *copy = new ArgWalker;
  copy->nwords = ag->nwords;
  copy->words = static_cast<char **>(
      opt_malloc(sizeof(char *) * static_cast<size_t>(ag->nwords > 0 ? ag->nwords : 1)));
  for (int i = 0; i < ag->nwords; ++i) copy->words[i] = opt_strdup(ag->words[i]);
  return copy;
}

// Puts argv0 before the words from the current one on, which is taken whole even if partly read.
// Only the vector is new. The words are shared, so ag_freeall would free strings that others own.
ArgWalker *ag_prepend_argv0(ArgWalker *ag, char *argv0) {
  const int rest = ag->iw < ag->nwords ? ag->nwords - ag->iw : 0;
  ArgWalker *out = new ArgWalker;
  out->nwords = rest + 1;
  out->words = static_cast<char **>(opt_malloc(sizeof(char *) * (static_cast<size_t>(rest) + 2)));
  out->words[0] = argv0;
  for (int i = 0; i < rest; ++i) out->words[i + 1] = ag->words[ag->iw + i];
  out->words[rest + 1] = nullptr;
  return out;
}

void ag_free(ArgWalker *ag) {
  delete ag;
}

void ag_freeall(ArgWalker *ag) {
  if (!ag) return;
  for (int i = 0; i < ag->nwords; ++i) free(ag->words[i]);
  free(ag->words);
  delete ag;
}

void ag_fprint(FILE *fp, ArgWalker *ag) {
  if (!ag) {
    fputs("ag=<nul>\n", fp);
    return;
  }
  for (int i = 0; i < ag->nwords; ++i) fprintf(fp, "[%s]", ag->words[i]);
  fprintf(fp, ", <%d> <%d>\n", ag->iw, ag->ic);
}

int ag_argc(ArgWalker *ag) {
  return ag->nwords - ag->iw;
}
char **ag_argv(ArgWalker *ag) {
  return ag->words + ag->iw;
}
int ag_w_number(ArgWalker *ag) {
  return ag->iw;
}

ArgWalker *ag_reset(ArgWalker *ag) {
  ag->iw = 0;
  ag->ic = 0;
  return ag;
}

ArgWalker *ag_w_advance(ArgWalker *ag) {
  ++ag->iw;
  ag->ic = 0;
  return ag;
}

ArgWalker *ag_backword(ArgWalker *ag) {
  --ag->iw;
  return ag;
}

// No current word also counts as the end of a word, which lets ag_c_advance use this as its bounds
// test.
int ag_eow(ArgWalker *ag) {
  return !has_word(ag) || ag->ic >= word_length(ag);
}

// The last word's end is already the end of the vector: for the single word "ab" this holds at iw
// 0, ic 2, before iw has moved on.
int ag_end(ArgWalker *ag) {
  if (ag->iw >= ag->nwords) return 1;
  return ag->iw == ag->nwords - 1 && ag->ic >= word_length(ag);
}

char ag_c(ArgWalker *ag) {
  return char_at(ag, ag->ic);
}
char ag_c_next(ArgWalker *ag) {
  return char_at(ag, ag->ic + 1);
}

// On the last character of "-n" followed by the word "5" this gives '5', where ag_c_next gives 0.
char ag_cnn_next(ArgWalker *ag) {
  if (ag->ic + 1 < word_length(ag)) return char_at(ag, ag->ic + 1);
  const int next = ag->iw + 1;
  if (next < 0 || next >= ag->nwords) return 0;
  return ag->words[next][0];
}

char *ag_s(ArgWalker *ag) {
  if (!has_word(ag)) return nullptr;
  const int n = word_length(ag);
  // A cursor past the end is held at the word's closing zero, so the caller gets an empty text.
  return ag->words[ag->iw] + (ag->ic < n ? ag->ic : n);
}

char *ag_s_next(ArgWalker *ag) {
  if (has_word(ag) && ag->ic + 1 < word_length(ag)) return ag->words[ag->iw] + ag->ic + 1;
  const int next = ag->iw + 1;
  if (next >= 0 && next < ag->nwords) return ag->words[next];
  return nullptr;
}

char ag_c_advance(ArgWalker *ag) {
  if (ag_eow(ag)) return 0;
  return ag->words[ag->iw][ag->ic++];
}

// Gives the rest of the current word, or the next word when the current one is used up, and moves
// to the word after it. Once the n is read, "-n5" and "-n" "5" both give "5". Just one word border
// is crossed, so an empty next word is consumed and gives null.
char *ag_s_advance(ArgWalker *ag) {
  if (ag_eow(ag) && ag->iw < ag->nwords) ag_w_advance(ag);
  char *s = nullptr;
  if (has_word(ag) && ag->ic < word_length(ag)) s = ag->words[ag->iw] + ag->ic;
  if (ag->iw < ag->nwords) ag_w_advance(ag);
  return s;
}

char *argnext(ArgWalker *ag) {
  char *s = ag_s_advance(ag);
  // An empty argument and a missing one look the same to the caller.
  return s ? s : empty_text;
}

// Takes back one ag_c_advance, so that opt_process can hand a bare word to its option with the
// first character included.
char ag_backspace(ArgWalker *ag) {
  for (;;) {
    --ag->ic;
    if (ag->ic >= 0) return char_at(ag, ag->ic);
    ag->ic = 0;
    --ag->iw;
    if (ag->iw < 0) {
      ag->iw = 0;
      ag->ic = 0;
      return char_at(ag, 0);
    }
    // One past the last character, so the decrement of the next round lands on that character. An
    // empty word yields -1 again and is stepped over.
    if (ag->iw < ag->nwords) ag->ic = word_length(ag);
  }
}

int ag_clear(ArgWalker *ag) {
  while (!ag_end(ag)) ag_s_advance(ag);
  return 1;
}

// ---- Splitting. ----

int l2a(char *buf, char **argv) {
  // Without argv the words are counted and buf stays unchanged. With argv, buf is cut up in place.
  // Both passes have to find the same words, because line2argv sizes the vector from the first.
  if (!buf || !*buf) return 0;
  char *p = buf;
  bool quoted = false;
  int n = 0;
  for (;;) {
    if (!quoted) {
      while (opt_is_space(*p)) ++p;
      if (*p == '"') {
        ++p;
        quoted = true;
      }
    }
    char *start = p;
    if (quoted)
      while (*p && *p != '"') ++p;
    else
      while (*p && *p != '"' && !opt_is_space(*p)) ++p;
    if (*p) {
      // A double quote ends a word as well as switching the mode: a "b c" d gives the three words
      // a, b c and d. A quote that is never closed runs to the end of the line.
      if (*p == '"') quoted = !quoted;
      if (argv) *p = '\0';
      ++p;
    }
    if (argv) argv[n] = start;
    ++n;
    // Looking ahead with a separate pointer keeps trailing white space from adding an empty word,
    // and leaves p in place so that spaces after an opening quote stay in the next word.
    const char *rest = p;
    while (opt_is_space(*rest)) ++rest;
    if (!*rest) break;
  }
  if (argv)
    for (int i = 0; i < n; ++i) argv[i] = opt_strdup(argv[i]);
  return n;
}

int line2argv(int *argc, char ***argv, const char *line) {
  if (!line) {
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    return 0;
  }
  const size_t len = strlen(line);
  // The private copy ends with two zero bytes.
  std::string copy(line, len);
  copy.push_back('\0');
  const int n = l2a(copy.data(), nullptr);
  char **words = static_cast<char **>(opt_malloc(sizeof(char *) * (static_cast<size_t>(n) + 1)));
  l2a(copy.data(), words);
  words[n] = nullptr;
  *argc = n;
  *argv = words;
  return n;
}

// ---- Line reading. ----

int opt_read_line(FILE *fp, std::string &out, bool *eof, bool *newline, size_t limit) {
  out.clear();
  bool at_eof = false;
  bool ended = false;
  while (out.size() < limit) {
    const int c = getc(fp);
    if (c == EOF) {
      // A last line without a newline still counts as a line. The end is reported by the following
      // call, which reads nothing.
      at_eof = out.empty();
      break;
    }
    if (c == '\n') {
      ended = true;
      break;
    }
    out.push_back(static_cast<char>(c));
  }
  if (out.size() >= limit) opt_warningf("Options line too long");
  if (eof) *eof = at_eof;
  if (newline) *newline = ended;
  return static_cast<int>(std::min<size_t>(out.size(), INT_MAX));
}

int opt_getline(char *buf, FILE *fp) {
  std::string line;
  bool eof = false;
  const int n = opt_read_line(fp, line, &eof, nullptr, OPT_MAXLINE);
  // buf must have room for OPT_MAXLINE + 2 = 2560 characters: the longest line and two closing
  // zeros.
  memcpy(buf, line.data(), line.size());
  buf[n] = '\0';
  buf[n + 1] = '\0';
  return n;
}
