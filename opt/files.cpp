// Options files: writing, backup and reading.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "opt_internal.h"

namespace {

int file_depth = 0;
// Set when the bound was hit: every file still being read stops, up to the outermost one.
bool file_unwinding = false;

struct FileCloser {
  void operator()(FILE *fp) const { fclose(fp); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Option lines of the file: the value follows the name character directly for these types.
bool value_attached(OptType type) {
  switch (type) {
    case OPT_CHAR:
    case OPT_UCHAR:
    case OPT_TOGGLE:
    case OPT_BOOL:
    case OPT_NEGTOGGLE:
    case OPT_NEGBOOL:
    case OPT_INTLEVEL:
      return true;
    default:
      return false;
  }
}

// The longest option text an entry gets. The reader takes lines whole; the bound keeps a level
// of millions (written as one letter per setting) from making a file of that size.
constexpr size_t kMaxEntryText = size_t{1} << 20;

// The option words of an entry: prefix ("-c" or "--name=") and the value, written so that
// reading the line back gives the option its current value.
std::string entry_words(const Option &o, const std::string &prefix) {
  const bool short_form = prefix.size() == 2;
  const std::string label = short_form ? prefix : prefix.substr(0, prefix.size() - 1);
  if (o.type == OPT_INTLEVEL && o.value) {
    int32_t level;
    memcpy(&level, o.value, sizeof level);
    if (level > 9) {
      // A level takes one digit; every further bare setting adds one: "-v9vvv" and
      // "--name=9 --name --name --name" both read back as 12.
      const std::string more = short_form ? std::string(1, o.name) : " --" + *o.longname;
      const size_t fit = (kMaxEntryText - prefix.size() - 1) / more.size();
      size_t extra = static_cast<size_t>(level) - 9;
      if (extra > fit) {
        opt_warningf("OPT_INTLEVEL v=%d of %s is too high for an options file: written as %d",
                     level, label.c_str(), static_cast<int>(9 + fit));
        extra = fit;
      }
      std::string words = prefix + "9";
      for (size_t k = 0; k < extra; ++k) words += more;
      return words;
    }
  }
  const std::string value = opt_getstrval(o.value, o.type);
  if ((o.type == OPT_CHAR || o.type == OPT_UCHAR) && !value.empty()) {
    const char c = value[0];
    // No word of a line can hold a newline or a double quote: such a character is not written,
    // and the option reads back as the zero character.
    if (c == '\n' || c == '"') {
      opt_warningf("Character %d of %s cannot be written to an options file: written as none",
                   static_cast<unsigned char>(c), label.c_str());
      return prefix;
    }
    // White space is kept inside a quoted word.
    if (opt_is_space(c)) return "\"" + prefix + value + "\"";
  }
  if (o.type == OPT_STRING || o.type == OPT_CSTRING) {
    // The text stands between double quotes, without escapes: a newline would end the line
    // (and an empty line the file), a double quote would end the text early and let the rest
    // be read as options. Such a text, or one too long for a line, is not written.
    const std::string_view text = std::string_view(value).substr(1, value.size() - 2);
    const char *why = text.find_first_of("\n\"") != std::string_view::npos
                          ? "holds a newline or a double quote"
                      : prefix.size() + 1 + value.size() > kMaxEntryText ? "is too long"
                                                                         : nullptr;
    if (why) {
      opt_warningf("Text of %s %s, which an options file cannot hold: written as \"\"",
                   label.c_str(), why);
      return short_form ? prefix + " \"\"" : prefix + "\"\"";
    }
  }
  return short_form && !value_attached(o.type) ? prefix + " " + value : prefix + value;
}

// Whether the rest of the stream holds option text: a line with something other than white
// space before its first ';' (a line that begins with a zero byte is skipped by the reader).
bool option_text_follows(FILE *fp) {
  bool line_start = true;  // nothing but white space so far on this line
  for (int c; (c = getc(fp)) != EOF;) {
    if (c == '\n') {
      line_start = true;
    } else if (line_start && !opt_is_space(static_cast<char>(c))) {
      if (c != ';' && c != '\0') return true;
      // A comment or a skipped line: pass over the rest of it.
      while ((c = getc(fp)) != EOF && c != '\n') {
      }
      if (c == EOF) break;
    }
  }
  return false;
}

// Writes the description of an option line: on the same line when it is shorter than
// same_line_limit, else as a wrapped comment block below. Returns true when it went on the
// same line. An absent description is written as an empty one.
bool write_description(FILE *fp, const std::optional<std::string> &descript,
                       size_t same_line_limit) {
  const std::string text = descript ? *descript : std::string();
  if (text.size() < same_line_limit) {
    fprintf(fp, "; %s\n", text.c_str());
    return true;
  }
  char *wrapped = opt_justify(text.c_str(), 55, 20, 20, "; ");
  fprintf(fp, "\n%s\n", wrapped);
  free(wrapped);
  return false;
}

// Copies the file at from into a new file at to; false when to cannot be opened.
bool backup(FILE *from, const std::string &to) {
  File out(fopen(to.c_str(), "w"));
  if (!out) return false;
  int c;
  while ((c = getc(from)) != EOF) putc(c, out.get());
  return true;
}

}  // namespace

void opt_tofile(FILE *fp) {
  std::string header = "Options file created by: [";
  header += std::string(opt_progname_text()).substr(0, 30);
  header += "]";
  fprintf(fp, ";%s;\n", header.c_str());
  fprintf(fp, ";%s;\n", std::string(header.size(), '-').c_str());

  for (int i = 0; i < opt_nreg(); ++i) {
    const Option &o = optlist[i];
    if (!o.name || o.type == OPT_NUL || o.mode == OPT_POSITIONAL) continue;
    // "-%c%-33s  " (value attached) and "-%c %-33s " as one padded text.
    const bool attached = value_attached(o.type);
    fprintf(fp, attached ? "%-35s  " : "%-36s ", entry_words(o, {'-', o.name}).c_str());
    const bool same_line = write_description(fp, o.descript, 38);
    if (o.longname && !o.longname->empty())
      fprintf(fp, same_line ? "%-37s%c -%c == --%s\n" : "%-20s%c -%c == --%s\n", "", ';', o.name,
              o.longname->c_str());
  }

  for (int i = 0; i < opt_nreg(); ++i) {
    const Option &o = optlist[i];
    if (o.name || !o.longname || o.type == OPT_NUL || o.mode == OPT_POSITIONAL || o.hook) continue;
    // "--%s=%-*s" with a field of 34 less the length of the long name, at least 1.
    std::string prefix = "--";
    prefix += *o.longname;
    prefix += '=';
    const std::string words = entry_words(o, prefix);
    const int field = std::max(1, 34 - static_cast<int>(o.longname->size()));
    const int width = static_cast<int>(prefix.size()) + field;
    fprintf(fp, "%-*s", width, words.c_str());
    // A value that fills its field would run into the comment and take it as part of the
    // value; a space keeps the comment a word of its own.
    if (static_cast<int>(words.size()) >= width) fputc(' ', fp);
    write_description(fp, o.descript, 36);
  }
}

int opt_tofname(const char *fname) {
  const std::string given = fname ? fname : "";
  if (given.empty() || given[0] != '%') opt_filename = given;
  if (!opt_filename) {
    printf("cant open opt file [%s] for writing\n", given.c_str());
    return 0;
  }
  const std::string name = *opt_filename;

  if (File old{fopen(name.c_str(), "r")}) {
    const std::string backup_name = name + "~";
    if (backup(old.get(), backup_name))
      printf("Options file [%s] has been overwritten\n", backup_name.c_str());
  }

  File fp(fopen(name.c_str(), "w"));
  if (!fp) {
    printf("cant open opt file [%s] for writing\n", given.c_str());
    return 0;
  }
  opt_tofile(fp.get());
  return 1;
}

int opt_fromfname(const char *fname) {
  if (!fname || !*fname) {
    opt_warningf("%cfile.opt fails to specify file.opt\n", '@');
    return 0;
  }
  std::string name = fname;
  if (name[0] == '@') {
    if (!opt_filename) return 0;
    name = *opt_filename;
  }
  File fp(fopen(name.c_str(), "r"));
  if (!fp) return 0;
  if (file_depth >= OPT_MAXFILEDEPTH) {
    opt_warningf("Options files nested more than %d deep at [%s]: reading them stops",
                 OPT_MAXFILEDEPTH, name.c_str());
    file_unwinding = true;
    return 1;
  }

  // The flag and the depth are restored however the reading ends.
  struct Reading {
    int saved_flag = opt_fileflag;
    Reading() {
      opt_fileflag = 1;
      ++file_depth;
    }
    ~Reading() {
      if (--file_depth == 0) file_unwinding = false;
      opt_fileflag = saved_flag;
    }
  } reading;
  std::string line;
  long lineno = 0;  // the line being read, counted from 1
  while (!file_unwinding) {
    bool eof = false;
    opt_read_line(fp.get(), line, &eof);
    ++lineno;
    if (line.empty()) {
      // An empty line ends the reading; say so when option lines follow it, which are lost.
      if (!eof && option_text_follows(fp.get()))
        opt_warningf(
            "Options file [%s] line %ld: reading stops at an empty line; the option "
            "lines after it are not read",
            name.c_str(), lineno);
      break;
    }
    if (line[0] == '\0') continue;
    const OptSourceScope source(name + " line " + std::to_string(lineno));
    OptWords words;
    line2argv(&words.argc, &words.argv, line.c_str());
    if (ArgWalker *rest = opt_process(words.argc, words.argv)) ag_free(rest);
  }
  return 1;
}
