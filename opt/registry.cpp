// The option registry: registration in all its families, array options and per-option settings.
#include <cstdlib>
#include <cstring>

#include "opt_core.h"

namespace {

// Adds options to optlist and changes their settings afterwards. The registration calls funnel
// into optrega, which warns about duplicates, settles the mode, appends an Option and returns its
// index; the array calls pass through optrega_array first, which registers a string option whose
// text is rendered from the program's array. That index, or the variable's address through
// opt_find_var, is the handle for later settings. Lookups scan from index 0 and stop at the first
// match, so registration order matters.
bool has_space(const char *s) {
  for (; *s; ++s)
    if (opt_is_space(*s)) return true;
  return false;
}

// The option at index i, or nullptr when i is outside the registry.
Option *at(int i) {
  return i >= 0 && i < opt_nreg() ? &optlist[i] : nullptr;
}
Option *by_var(const void *var) {
  return at(opt_find_var(var));
}

// Keeps null apart from empty: a null text gives no value, "" gives an empty one. opt_xml depends
// on this, writing an element for an empty text and none for an absent one.
std::optional<std::string> copy_of(const char *text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

void set_mode(Option *o, int mode) {
  if (!o) return;
  if (static_cast<unsigned>(mode) > OPT_FLEXIBLE)
    opt_warningf("optmode() was passed an invalid mode");
  o->mode = static_cast<unsigned>(mode);
}

// Gives an array option a new delimiter and renders its array again with it.
void apply_delim(Option *o, char delim) {
  if (!o || !o->array || o->array->delim == delim) return;
  OptArray &a = *o->array;
  a.delim = delim;
  // Builds the text anew from the elements, so {1, 2, 3} with ';' becomes 1;2;3. The cell owns its
  // text: the old one is freed here, and a pointer read from the cell earlier is no longer usable.
  if (*a.count > 0) {
    char *text = optarray_getstrval(*a.count, a.base, a.type, delim);
    free(*o->cell);
    *o->cell = text;
  }
}

}  // namespace

int opt_find_var(const void *var) {
  for (int i = 0; i < opt_nreg(); ++i) {
    const Option &o = optlist[i];
    // An array option's value points at its internal cell, which the caller never supplied, so the
    // registered array base is compared instead. If two options share a variable, just the first
    // is found; the other needs its index.
    if ((o.array ? o.array->base : o.value) == var) return i;
  }
  return -1;
}

// Returns the new option's index, which stays valid until opt_free because options are appended at
// the end. A duplicate name draws a warning but is still registered; lookups by name then reach
// the earlier option.
int optrega(void *var, OptType type, char name, const char *longname, const char *descript) {
  const bool has_long = longname && *longname;
  if (name) {
    for (const Option &o : optlist) {
      if (o.name == name) {
        opt_warningf("optrega: Duplicate option name '%c'", name);
        break;
      }
    }
  }
  if (has_long) {
    for (const Option &o : optlist) {
      if (o.longname && !o.longname->empty() && *o.longname == longname) {
        opt_warningf("optrega: Duplicate option longname \"%s\"", longname);
        break;
      }
    }
  }
  // The names go out first so that the fatal message can be tied to an option. OPT_NUL alone may
  // come without a variable, which optexec relies on.
  if (!var && type != OPT_NUL) {
    if (name) opt_warningf("Name: -%c", name);
    if (longname) opt_warningf("Name: --%s", longname);
    opt_fatalf("optrega: invalid first argument=NULL\n");
  }
  // With a short or long name the option is given by name, otherwise it is filled by a bare word.
  // The two undelimited codes override this below, even for a named option, and become plain
  // string types, since their own rows in the type table have no parser.
  unsigned mode = (name || has_long) ? OPT_DELIMITED : OPT_POSITIONAL;
  if (type == OPT_UNDELIM) {
    type = OPT_STRING;
    mode = OPT_POSITIONAL;
  } else if (type == OPT_UNDELIMC) {
    type = OPT_CSTRING;
    mode = OPT_POSITIONAL;
  }
  if (has_long && has_space(longname))
    opt_fatalf("invalid longname [%s] contains whitespace\n", longname);

  // emplace_back may move the earlier options, so a reference or pointer to an Option must not be
  // kept across a registration.
  Option &o = optlist.emplace_back();
  o.value = var;
  o.type = type;
  o.name = name;
  o.longname = copy_of(longname);
  o.mode = mode;
  o.descript = copy_of(descript);
  return opt_nreg() - 1;
}

int optreg(void *var, OptType type, char name, const char *descript) {
  return optrega(var, type, name, nullptr, descript);
}
int optregcb(void *var, OptType type, char name, const char *descript) {
  return optrega(var, type, name, nullptr, descript);
}
int optregc(void *var, OptType type, char name) {
  return optrega(var, type, name, nullptr, nullptr);
}
int optregsb(void *var, OptType type, const char *longname, const char *descript) {
  return optrega(var, type, 0, longname, descript);
}
int optregs(void *var, OptType type, const char *longname) {
  return optrega(var, type, 0, longname, longname);
}
// The mode is set after optrega has chosen one and replaces it: the option can then be given by
// name and also be filled by a bare word.
int optregf(void *var, OptType type, char name, const char *longname, const char *descript) {
  const int i = optrega(var, type, name, longname, descript);
  optmode_n(i, OPT_FLEXIBLE);
  return i;
}
int optregp(void *var, OptType type, const char *longname, const char *descript) {
  const int i = optrega(var, type, 0, longname, descript);
  optmode_n(i, OPT_POSITIONAL);
  return i;
}
int optexec(const char *longname, OptHook hook, const char *descript) {
  const int i = optrega(nullptr, OPT_NUL, 0, longname, descript);
  opthook_n(i, hook);
  return i;
}

// The per-type families, one set of six for every type suffix.
#define OPT_DEFINE_FAMILY(T, code)                                                    \
  int optrega_##T(void *var, char name, const char *longname, const char *descript) { \
    return optrega(var, code, name, longname, descript);                              \
  }                                                                                   \
  int optreg_##T(void *var, char name, const char *descript) {                        \
    return optreg(var, code, name, descript);                                         \
  }                                                                                   \
  int optregcb_##T(void *var, char name, const char *descript) {                      \
    return optregcb(var, code, name, descript);                                       \
  }                                                                                   \
  int optregc_##T(void *var, char name) {                                             \
    return optregc(var, code, name);                                                  \
  }                                                                                   \
  int optregsb_##T(void *var, const char *longname, const char *descript) {           \
    return optregsb(var, code, longname, descript);                                   \
  }                                                                                   \
  int optregs_##T(void *var, const char *longname) {                                  \
    return optregs(var, code, longname);                                              \
  }
OPT_FOR_EACH_SUFFIX(OPT_DEFINE_FAMILY)
#undef OPT_DEFINE_FAMILY

// ---- Array options. ----

int optrega_array(int *count, void *base, OptType type, char name, const char *longname,
                  const char *descript) {
  // The cell is a separate heap object, so its address, stored as the option's value, survives
  // moves of the Option when optlist grows. A null count or an empty array leaves a null text in
  // it.
  auto cell =
      std::make_unique<char *>(optarray_getstrval(count ? *count : 0, base, type, opt_array_delim));
  char **value = cell.get();
  const int i = optrega(value, OPT_STRING, name, longname, descript);
  Option &o = optlist[i];
  o.cell = std::move(cell);
  // optrega was told OPT_STRING and so never saw the element type. The check must precede the
  // table lookup below, which returns null for a code outside the range.
  if (type < 0 || type > OPT_UNDELIMC) opt_fatalf("opt_getstrval: Undefined o-type");
  o.array = std::make_unique<OptArray>(OptArray{base, count, opt_array_delim, type});
  // This is a warning only, and the option stays registered. OPT_CHAR gives <CHAR ARRAY>; a type
  // without a label, such as OPT_UNDELIM, gets its text built from the table name.
  if (!opt_typeinfo(type)->array_ok) {
    const std::optional<std::string> label = opt_type_label(type, true);
    opt_warningf(
        "Undefined behavior for %s array",
        label ? label->c_str() : (std::string("<") + opt_typeinfo(type)->name + " ARRAY>").c_str());
  }
  return i;
}

int optreg_array(int *count, void *base, OptType type, char name, const char *descript) {
  return optrega_array(count, base, type, name, nullptr, descript);
}
int optregcb_array(int *count, void *base, OptType type, char name, const char *descript) {
  return optrega_array(count, base, type, name, nullptr, descript);
}
int optregc_array(int *count, void *base, OptType type, char name) {
  return optrega_array(count, base, type, name, nullptr, nullptr);
}
int optregsb_array(int *count, void *base, OptType type, const char *longname,
                   const char *descript) {
  return optrega_array(count, base, type, 0, longname, descript);
}
int optregs_array(int *count, void *base, OptType type, const char *longname) {
  return optrega_array(count, base, type, 0, longname, longname);
}
int optregf_array(int *count, void *base, OptType type, char name, const char *longname,
                  const char *descript) {
  const int i = optrega_array(count, base, type, name, longname, descript);
  optmode_n(i, OPT_FLEXIBLE);
  return i;
}
int optregp_array(int *count, void *base, OptType type, const char *longname,
                  const char *descript) {
  const int i = optrega_array(count, base, type, 0, longname, descript);
  optmode_n(i, OPT_POSITIONAL);
  return i;
}

// A null var sets the default for arrays registered later and also changes those already
// registered; otherwise a single option is changed and the default stays.
void optarraydelim(void *var, char delim) {
  if (!var) {
    opt_array_delim = delim;
    for (Option &o : optlist) apply_delim(&o, delim);
    return;
  }
  apply_delim(by_var(var), delim);
}
void optarraydelim_n(int i, char delim) {
  apply_delim(at(i), delim);
}

// ---- Per-option settings. ----

void optmode(void *var, int mode) {
  set_mode(by_var(var), mode);
}
void optmode_n(int i, int mode) {
  set_mode(at(i), mode);
}

void optdescript(void *var, const char *text) {
  if (Option *o = by_var(var)) o->descript = copy_of(text);
}
void optdescript_n(int i, const char *text) {
  if (Option *o = at(i)) o->descript = copy_of(text);
}
void optlongname(void *var, const char *text) {
  if (Option *o = by_var(var)) o->longname = copy_of(text);
}
void optlongname_n(int i, const char *text) {
  if (Option *o = at(i)) o->longname = copy_of(text);
}
void opthelp(void *var, const char *text) {
  if (Option *o = by_var(var)) o->help = copy_of(text);
}
void opthelp_n(int i, const char *text) {
  if (Option *o = at(i)) o->help = copy_of(text);
}
void opthook(void *var, OptHook hook) {
  if (Option *o = by_var(var)) o->hook = hook;
}
void opthook_n(int i, OptHook hook) {
  if (Option *o = at(i)) o->hook = hook;
}
// A name of 0 takes the short name away, as opt_char_number never matches 0.
void optchar(void *var, char name) {
  if (Option *o = by_var(var)) o->name = name;
}
void optchar_n(int i, char name) {
  if (Option *o = at(i)) o->name = name;
}
int optinvoked(void *var) {
  const Option *o = by_var(var);
  return o ? o->invoked : 0;
}
int optinvoked_n(int i) {
  const Option *o = at(i);
  return o ? o->invoked : 0;
}

int opt_char_number(char c) {
  // 0 is "no short name", never a name to look up.
  if (!c) return -1;
  for (int i = 0; i < opt_nreg(); ++i)
    if (optlist[i].name == c) return i;
  return -1;
}
