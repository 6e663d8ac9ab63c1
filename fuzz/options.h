// Options of every type, registered with the Options library for the fuzz targets of its
// scanner, line splitter, options-file reader and menu.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "opt.h"

namespace fuzz {

// The program variables; register_all binds them, release frees what the library or the
// target allocated for them.
struct Options {
  int32_t i = 1;
  int16_t s = 2;
  int32_t l = 3;
  char c = 'c';
  uint32_t u = 4;
  uint16_t us = 5;
  uint32_t ul = 6;
  unsigned char uc = 'u';
  float f = 1.5f;
  double d = 2.5;
  int32_t toggle = 0, boolean = 1, negtoggle = 0, negbool = 1;
  int32_t level = 0;
  int32_t longlevel = 3;
  char longchar = ',';
  char *str = nullptr;
  char *positional = nullptr;
  char cstr[200] = "cstring";
  char poscstr[200] = "";
  int32_t flexible = 7;
  int32_t hooked = 0;
  int nints = 0;
  int32_t *ints = nullptr;
  int ndoubles = 0;
  double *doubles = nullptr;
  int nstrings = 0;
  char **strings = nullptr;
  int nshorts = 0;
  int16_t *shorts = nullptr;

  // The texts the target gave the string variables before the scan.
  char *str0 = nullptr;
  char *positional0 = nullptr;

  // Resets every variable and registers one option of each type, arrays, a flexible and a
  // positional option, an option with a hook and an exec option (or clears the counts of that
  // registry when the previous input left it); with functions, also a run and a main function
  // that carry on. The object must stay at its address while the registry is in use.
  void register_all(bool with_functions);
  // Checks what every option holds (each rendering is a text; the arrays' counts agree with
  // their blocks) and writes the options file text to a scratch stream.
  void render_all() const;
  // Releases every text and block the variables hold (the registry stays for the next input).
  void release();
};

// True when the input holds no '/' (file names stay inside the private folder) and, when shell
// is false, no '!' (a menu line that begins with it runs a shell command).
bool harmless(std::string_view data, bool shell);

}  // namespace fuzz
