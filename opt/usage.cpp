// Usage text, per-option help, the command table and the XML interface description.
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt_internal.h"

namespace {

// Row formats of the usage tables.
const char *const pformat = " %-20s %-14s  %s\n";
const char *const uformat = " %-10s                              %s\n";
// The widths add up to kUsageIndent: 7 characters before the long name, 14 for it, a space, 14 for
// the type label and 2 spaces make 38, so wrapped lines start below the description.
const char *const lformat = " -%c, --%-14s %-14s  %s\n";
const char *const dformat = " -%c                   %-14s  %s\n";
const char *const aformat = "     --%-14s %-14s  %s\n";

// Wrapping of descriptions in the usage tables.
constexpr int kUsageWidth = 43;
constexpr int kUsageIndent = 38;
// Long names longer than this push the description onto its own line.
constexpr size_t kLongNameField = 14;

const char *text_or_empty(const std::optional<std::string> &s) {
  return s ? s->c_str() : "";
}

// opt_justify as a std::string.
std::string justify(const char *text, int width, int indent, int initial) {
  char *wrapped = opt_justify(text, width, indent, initial, nullptr);
  std::string out(wrapped);
  free(wrapped);
  return out;
}

// Writes text to fp with & < > " replaced by their XML entities.
void xml_escaped(FILE *fp, const char *text) {
  // Each character is looked at once, so the & of an entity just written is not escaped again.
  for (const char *p = text; *p; ++p) {
    switch (*p) {
      case '&':
        fputs("&amp;", fp);
        break;
      case '<':
        fputs("&lt;", fp);
        break;
      case '>':
        fputs("&gt;", fp);
        break;
      // Needed for the program attribute, which opt_write_xml_file puts between double quotes.
      case '"':
        fputs("&quot;", fp);
        break;
      default:
        fputc(*p, fp);
    }
  }
}

void xml_escaped(FILE *fp, char c) {
  const char text[2] = {c, 0};
  xml_escaped(fp, text);
}

// The argument table: positional and flexible options.
void argument_table() {
  // The heading waits for the first row, so nothing is printed when no option qualifies.
  bool header = false;
  for (int i = 0; i < opt_nreg(); ++i) {
    const Option &o = optlist[i];
    if (o.mode == OPT_DELIMITED) continue;
    if (!header) {
      printf("The arguments are:\n");
      header = true;
    }
    std::string desc =
        justify(o.descript ? o.descript->c_str() : nullptr, kUsageWidth, kUsageIndent, 0);
    // The label lives in the buffer that the next optstrtyp call overwrites, so it must be printed
    // within this pass.
    const char *label = optstrtyp(i);
    if (o.descript && !o.descript->empty())
      printf(pformat, text_or_empty(o.longname), label, desc.c_str());
    else
      printf(uformat, label, desc.c_str());
  }
}

// The option table: options that can be given by name.
void option_table() {
  bool header = false;
  for (int i = 0; i < opt_nreg(); ++i) {
    const Option &o = optlist[i];
    const bool has_long = o.longname && !o.longname->empty();
    if (o.mode == OPT_POSITIONAL || (!o.name && !has_long)) continue;
    if (!header) {
      printf("The options are:\n");
      header = true;
    }
    // A name of 14 characters fits its column; one of 15 would push the description out of line,
    // so the description goes on the next line, with its first line indented as well.
    const bool long_long = has_long && o.longname->size() > kLongNameField;
    std::string desc;
    // A flexible option is in both tables, and its description is printed in the first.
    if (o.mode == OPT_FLEXIBLE)
      desc = justify("(See argument description above)", kUsageWidth, kUsageIndent, 0);
    else
      desc = justify(o.descript ? o.descript->c_str() : nullptr, kUsageWidth, kUsageIndent,
                     long_long ? kUsageIndent : 0);
    const char *label = optstrtyp(i);
    const char *row_desc = long_long ? "" : desc.c_str();
    if (o.name && !has_long)
      printf(dformat, o.name, label, row_desc);
    else if (o.name)
      printf(lformat, o.name, o.longname->c_str(), label, row_desc);
    else
      printf(aformat, o.longname->c_str(), label, row_desc);
    if (long_long) printf("%s\n", desc.c_str());
  }
}

}  // namespace

void short_usage(void) {
  if (opt_titlestring) fputs(opt_titlestring->c_str(), stdout);
  printf("Usage: %s ", opt_progname_text());
  fputs(opt_usagestring ? opt_usagestring->c_str() : "[options] ", stdout);
  printf("\n");
  if (opt_menu_enabled) printf("To invoke the menu, type:\n\t%s --menu\n", opt_progname_text());
}

// Returns 0, or the result of the program's additional usage function if one is set.
int long_usage(void) {
  short_usage();
  return opt_usage();
}

int optPrintUsage(void) {
  return long_usage();
}

int opt_usage(void) {
  argument_table();
  option_table();
  if (!opt_additional_usage_fcn) return 0;
  printf(" --\n");
  return opt_additional_usage_fcn();
}

// Wraps text at blanks and returns a malloc block that the caller frees; null or empty text gives
// an empty string without indent or prefix. Width counts the text alone. A word that would bring
// the line to width or beyond starts a new one: at width 10, "one two three" has n = 3, then 3 + 3
// + 1 = 7, then 7 + 5 + 1 = 13, so "three" goes on a second line.
char *opt_justify(const char *text, int width, int indent, int initial, const char *prefix) {
  std::string out;
  if (text && *text) {
    out.assign(initial > 0 ? initial : 0, ' ');
    if (prefix) out += prefix;
    const char *const blanks = " \t\r\n";
    size_t n = 0;  // characters of text on the current line
    const char *p = text;
    while (*p) {
      p += strspn(p, blanks);
      const size_t w = strcspn(p, blanks);
      // Blanks at the end of the text leave no word behind them.
      if (w == 0) break;
      // The first word of a line is placed without a check, so a word longer than width stands
      // whole on its own line.
      if (n == 0) {
        n = w;
      } else if (static_cast<long long>(n + w + 1) >= width) {
        out += '\n';
        out.append(indent > 0 ? indent : 0, ' ');
        if (prefix) out += prefix;
        n = w;
      } else {
        out += ' ';
        n += w + 1;
      }
      out.append(p, w);
      p += w;
    }
  }
  return opt_strdup(out.c_str());
}

void opt_get_help(char c) {
  for (const Option &o : optlist) {
    // The first option with this name decides: if it has no help text the search stops. A c of 0
    // matches none.
    if (c && o.name == c) {
      if (o.help) {
        printf("%c: %s\n", c, o.help->c_str());
        return;
      }
      break;
    }
  }
  printf("Help unavailable for '%c'\n", c);
}

void opt_help(const char *text) {
  // text[1] is read after text[0] is known to be nonzero, so an empty text is not read past its
  // end. Two or more characters get the unavailable message, one asks for that option's help, none
  // prints the table.
  if (text && text[0] && text[1]) {
    printf("Help unavailable for: [%s]\n", text);
    return;
  }
  if (text && text[0]) {
    opt_get_help(text[0]);
    return;
  }
  // The command table; the file name shows empty brackets when none is held.
  const char *fname = text_or_empty(opt_filename);
  printf("\t%c %-20s\n", '-', "Options delimiter");
  printf("\t%c %-20s\n", '?', "Help");
  printf("\t%c %-20s\n", '=', "Run program and return to menu");
  printf("\t%c %-20s\n", '!', "Shell to Operating System");
  printf("\t%c %-20s\n", '$', opt_menuflag ? "Exit menu" : "Invoke menu");
  printf("\t%c %-20s\n", '+', "Additional options");
  printf("\t%c<filename> %-20s [%s]\n", '@', "Get options from file", fname);
  printf("\t%c%c %-2s [%s]\n", '@', '@', "Get options from file", fname);
  printf("\t%c<filename> %-20s\n", '%', "Put options in file");
  printf("\t%c%c %-2s [%s]\n", '%', '%', "Put options in file", fname);
  printf("\t%c %-20s\n", '.', "Quit");
}

void opt_xml(int i, FILE *fp) {
  if (i < 0 || i >= opt_nreg()) return;
  const Option &o = optlist[i];
  // The type label with its angle brackets turned into quotes, in the label buffer.
  char *label = optstrtyp(i);
  // The label may be edited in place because optstrtyp fills the buffer afresh on each call: <INT>
  // becomes "INT" and serves as the quoted attribute value.
  for (char *p = label; *p; ++p)
    if (*p == '<' || *p == '>') *p = '"';
  fprintf(fp, "  <option type=%s", label);
  // A delimited option gets no mode attribute.
  if (o.mode == OPT_POSITIONAL)
    fputs(" mode=\"POSITIONAL\"", fp);
  else if (o.mode == OPT_FLEXIBLE)
    fputs(" mode=\"FLEXIBLE\"", fp);
  fputs(">\n", fp);
  if (o.name) {
    fputs("    <short>", fp);
    xml_escaped(fp, o.name);
    fputs("</short>\n", fp);
  }
  if (o.longname) {
    fputs("    <long>", fp);
    xml_escaped(fp, o.longname->c_str());
    fputs("</long>\n", fp);
  }
  if (o.descript) {
    fputs("    <description>", fp);
    xml_escaped(fp, o.descript->c_str());
    fputs("</description>\n", fp);
  }
  if (o.help) {
    fputs("    <help>", fp);
    xml_escaped(fp, o.help->c_str());
    fputs("</help>\n", fp);
  }
  if (o.array) {
    fputs("    <array-delimiter>", fp);
    xml_escaped(fp, o.array->delim);
    fputs("</array-delimiter>\n", fp);
  }
  fputs("  </option>\n", fp);
}

// The stream stays open; closing it is left to the caller.
void opt_write_xml_file(FILE *fp) {
  fputs("<opt-interface program=\"", fp);
  xml_escaped(fp, opt_progname_text());
  fputs("\">\n", fp);
  for (int i = 0; i < opt_nreg(); ++i) opt_xml(i, fp);
  fputs("</opt-interface>\n", fp);
}
