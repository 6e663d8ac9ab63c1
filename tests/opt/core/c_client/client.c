/* A plain C11 client of the installed Options library. */
#include <stdio.h>
#include <stdlib.h>

#include "opt.h"

/* Registers options of several types from plain C, lets opt fill the variables from the command
   line, then prints them with the words that were left over. */
static int count = 1;
static double ratio = 0.5;
static char *name = NULL;
static char out[160] = "out.txt";
static int verbose = 0;
static int flag = 0;
static int n_values = 0;
static int *values = NULL;

static int on_hello(void *value) {
  (void)value;
  printf("hello from a hook\n");
  return OPT_CONTINUE;
}

int main(int argc, char **argv) {
  optrega(&count, OPT_INT, 'n', "count", "how many");
  optrega_DOUBLE(&ratio, 'r', "ratio", "a ratio");
  optregs_STRING(&name, "name");
  optrega_CSTRING(out, 'o', "out", "output file");
  optregc_INTLEVEL(&verbose, 'v');
  optreg(&flag, OPT_BOOL, 'f', "a flag");
  optrega_array(&n_values, &values, OPT_INT, 'a', "values", "numbers");
  optexec("hello", on_hello, "says hello");
  /* opt rewrites argc and argv, so the loop over argv below sees just the words it handed back. */
  opt(&argc, &argv);

  printf("count=%d ratio=%g name=%s out=%s verbose=%d flag=%d\n", count, ratio,
         name ? name : "(none)", out, verbose, flag);
  printf("values:");
  for (int i = 0; i < n_values; ++i) printf(" %d", values[i]);
  printf("\nleft:");
  for (int i = 1; i < argc; ++i) printf(" %s", argv[i]);
  printf("\n");
  /* Registrations are numbered from 0, so 6 is the seventh call that adds an option, the array. */
  printf("label of --values: %s\n", optstrtyp(6));

  opt_free();
  /* opt_free leaves program variables alone, so these blocks stay the program's to free. */
  free(values);
  free(name);
  return 0;
}
