// The interactive menu.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt_internal.h"

namespace {

// Registry entries covered by one page; lasts for the rest of the process.
int maxoptsinmenu = 20;

// Deepest nesting of menus started from inside each other ("--menu" typed at the menu); each
// level holds a few frames of the stack, so the nesting is bounded as options files are.
constexpr int kMaxMenuDepth = 16;
int menu_depth = 0;

// Reads one menu line after writing the prompt, whole unless a limit is given; false at the end
// of standard input.
bool menu_getline(const char *prompt, std::string &line, size_t limit = SIZE_MAX) {
  if (prompt) fputs(prompt, stdout);
  fflush(stdout);
  bool eof = false;
  opt_read_line(stdin, line, &eof, nullptr, limit);
  return !eof;
}

// Splits a menu line and scans it like a command line.
void process_line(const std::string &line) {
  if (line.empty() || line[0] == '\0') return;
  OptWords words;
  line2argv(&words.argc, &words.argv, line.c_str());
  if (ArgWalker *rest = opt_process(words.argc, words.argv)) ag_free(rest);
}

// The page size typed after "+": a decimal integer, 0 when there is none.
int page_size_from(const char *text) {
  const long n = strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

// The value as the menu shows it.
std::string displayed_value(const Option &o, const std::string &text) {
  switch (o.type) {
    case OPT_INTLEVEL: {
      const int level = o.value ? *static_cast<const int *>(o.value) : 0;
      if (level == 0) return "OFF";
      if (level == 1) return "ON";
      return opt_format("ON:%d", level);
    }
    case OPT_CHAR: {
      const char c = text.empty() ? '\0' : text[0];
      if (c == '\n') return "'\\n'";
      if (c == '\0') return "'\\0'";
      if (c == '\t') return "'\\t'";
      if (c == ' ') return "'  '";
      return std::string(1, c);
    }
    case OPT_TOGGLE:
    case OPT_BOOL:
    case OPT_NEGTOGGLE:
    case OPT_NEGBOOL:
      if (!text.empty() && (text[0] == '+' || text[0] == '1')) return "TRUE";
      if (!text.empty() && (text[0] == '-' || text[0] == '0')) return "FALSE";
      return text;
    default:
      return text;
  }
}

}  // namespace

char *opt_mstring(int i) {
  if (i < 0 || i >= opt_nreg()) return nullptr;
  const Option &o = optlist[i];
  const bool has_long = o.longname && !o.longname->empty();
  if (o.mode == OPT_POSITIONAL || (!o.name && !has_long)) return nullptr;

  const std::string value = displayed_value(o, opt_getstrval(o.value, o.type));
  char *wrapped = opt_justify(o.descript ? o.descript->c_str() : nullptr, 40, 35, 0, nullptr);
  const std::string desc(wrapped);
  free(wrapped);

  // The description starts at column 35 when the value fits; a value that does not fit is
  // followed by as many spaces as it overflows by.
  std::string row;
  long width;
  if (o.name) {
    row = std::string("-") + o.name + " " + value;
    width = 32 - static_cast<long>(value.size());
  } else {
    row = "--" + *o.longname + "=" + value;
    width = 32 - static_cast<long>(o.longname->size()) - static_cast<long>(value.size());
  }
  row.append(static_cast<size_t>(width < 0 ? -width : width), ' ');
  row += desc;

  return opt_strdup(row.c_str());
}

void write_the_menu(int first, int end) {
  const bool partial = !(first == 0 && end == opt_nreg());
  if (partial) fputs(opt_format("menu: %d->%d [%d]\n", first, end, opt_nreg()).c_str(), stdout);
  for (int i = std::max(first, 0); i < end && i < opt_nreg(); ++i) {
    if (char *row = opt_mstring(i)) {
      printf("%s\n", row);
      free(row);
    }
  }
  if (partial) fputs(opt_format("%c Additional options\n", '+').c_str(), stdout);
  fputs(opt_format("(Type %c for Help)\n", '?').c_str(), stdout);
}

int opt_menu_getline(const char *prompt, char *buf) {
  std::string line;
  const bool got = menu_getline(prompt, line, OPT_MAXLINE);
  const size_t n = line.size();
  memcpy(buf, line.data(), n);
  buf[n] = '\0';
  return got ? static_cast<int>(n) : -1;
}

int opt_menu(void) {
  if (menu_depth >= kMaxMenuDepth) {
    opt_warningf("Menus nested more than %d deep: no further menu is started", kMaxMenuDepth);
    return 0;
  }
  struct Depth {
    Depth() { ++menu_depth; }
    ~Depth() { --menu_depth; }
  } depth;
  opt_menuflag = 1;
  int first = 0;
  int end = std::min(opt_nreg(), maxoptsinmenu);
  const char *title =
      opt_titlestring && !opt_titlestring->empty() ? opt_titlestring->c_str() : opt_progname_text();
  printf("%s\n", title);
  write_the_menu(first, end);

  std::string line;
  while (opt_menuflag) {
    // At the end of standard input the menu is left as with "$".
    if (!menu_getline(MENUPROMPT, line)) {
      opt_menuflag = 0;
      break;
    }
    if (line.empty()) {
      write_the_menu(first, end);
      continue;
    }
    switch (line[0]) {
      case '+':
        if (line.size() == 1 || line[1] == ' ') {
          first += maxoptsinmenu;
          if (first > opt_nreg()) first = 0;
        } else {
          maxoptsinmenu = page_size_from(line.c_str() + 1);
          if (maxoptsinmenu < 1) maxoptsinmenu = opt_nreg();
          fputs(opt_format("Scroll %d options\n", maxoptsinmenu).c_str(), stdout);
          first = 0;
        }
        end = static_cast<int>(
            std::min<long long>(static_cast<long long>(first) + maxoptsinmenu, opt_nreg()));
        write_the_menu(first, end);
        break;
      case '!':
        fflush(stdout);
        {
          const int status = system(line.c_str() + 1);  // the shell reports its own failures
          (void)status;
        }
        break;
      case '$':
        opt_menuflag = 0;
        break;
      case '.':
        if (line.size() == 1 || line[1] == ' ') opt_quit();
        printf("Invalid line: [%s]\n", line.c_str());
        break;
      case '~':
        printf("Option Information: To be implemented.\n");
        printf("\n   Name:        ");
        printf("\n   Type:        ");
        printf("\n   Reason:      ");
        break;
      case '-':
        process_line(line);
        break;
      default:
        if (line[0] != '\0' && opt_char_number(line[0]) >= 0) line.insert(0, 1, '-');
        process_line(line);
        break;
    }
  }
  fflush(stdout);
  return 0;
}
