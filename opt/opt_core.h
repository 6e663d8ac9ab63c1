// Internal declarations of the library core: the per-type table and the registry helpers.
#pragma once

#include <optional>
#include <string>

#include "opt_internal.h"

// How opt_action takes a value of a type from the cursor.
enum class OptTake {
  nothing,    // OPT_NUL: only the invocation count and the hook
  number,     // the value text, converted by opt_setvalue
  character,  // the next character of the word, if any
  flag,       // at most one of + 1 - 0
  level,      // a counting level, at most one digit, + or -
  string,     // the value text, copied (and parsed into the array of an array option)
  cstring,    // the value text, copied into the program's buffer
  undefined,  // no action: a fatal error
};

// Per-type behaviour, one row per type code.
struct OptTypeInfo {
  const char *name;  // the type's name
  bool labelled;     // whether optstrtyp names it
  int size;          // element size of arrays; 0 means the size is undefined (a fatal error)
  bool array_ok;     // supported as an array element type
  OptTake take;
  int flag_on;      // the value a flag takes after "+" (flag types only)
  bool flag_flips;  // a bare flag flips instead of setting
  // Converts text into the variable; absent when opt_setvalue does not convert this type.
  void (*parse)(void *var, const char *text);
  // Renders the variable into out; absent for types without a rendering. Returns false when
  // nothing was rendered (out is left as it was).
  bool (*render)(const void *var, std::string &out);
};

// The row of a type code; nullptr for codes outside 0..19.
const OptTypeInfo *opt_typeinfo(int type);

// Element size of an array element of the given type; fatal for types without one.
int optsizeof(int type);

// The label of a type ("<INT>", "<DOUBLE ARRAY>"); absent when the type has none.
std::optional<std::string> opt_type_label(int type, bool array);

// Index of the first option whose key (array base, else value) is var, or -1.
int opt_find_var(const void *var);

// The longest text an OPT_CSTRING buffer receives.
inline constexpr int OPT_CSTRING_MAX = 160;
