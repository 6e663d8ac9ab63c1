// Usage text, per-option help, the command table and the XML interface description.
#include <cstdlib>
#include <cstring>

#include "opt_internal.h"

void short_usage(void) {}
int long_usage(void) { return 0; }
int optPrintUsage(void) { return 0; }
int opt_usage(void) { return 0; }
char *opt_justify(const char *, int, int, int, const char *) { return strdup(""); }
void opt_help(const char *) {}
void opt_get_help(char) {}
void opt_xml(int, FILE *) {}
void opt_write_xml_file(FILE *) {}
