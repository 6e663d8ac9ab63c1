// Option actions: take a matched option's value at the cursor, store it, count the invocation
// and run the option's hook.
#include <cstdlib>
#include <cstring>
#include <string>

#include "opt_core.h"

namespace {

void set_int(void *var, int32_t v) {
  std::memcpy(var, &v, sizeof v);
}
int32_t get_int(const void *var) {
  int32_t v;
  std::memcpy(&v, var, sizeof v);
  return v;
}

void take_flag(const OptTypeInfo &t, void *var, ArgWalker *ag) {
  const int on = t.flag_on;
  const int off = 1 - on;
  const char c = ag_c(ag);
  if (c == '+' || c == '1') {
    set_int(var, on);
    ag_c_advance(ag);
  } else if (c == '-' || c == '0') {
    set_int(var, off);
    ag_c_advance(ag);
  } else if (t.flag_flips) {
    set_int(var, get_int(var) == 1 ? 0 : 1);
  } else {
    set_int(var, on);
  }
}

void take_level(void *var, ArgWalker *ag) {
  // Raised in unsigned arithmetic so that the largest level wraps instead of overflowing.
  set_int(var, static_cast<int32_t>(static_cast<uint32_t>(get_int(var)) + 1u));
  const char c = ag_c(ag);
  if (c >= '0' && c <= '9') {
    set_int(var, c - '0');
    ag_c_advance(ag);
  } else if (c == '-') {
    set_int(var, 0);
    ag_c_advance(ag);
  } else if (c == '+') {
    ag_c_advance(ag);
  }
}

// Rebuilds the program's array from the pieces of text between delimiters.
void parse_array(OptArray &a, const char *text) {
  std::string work = text;
  void **base = static_cast<void **>(a.base);
  // The texts of a string block that this library built are its own; those of the program's
  // initial block are not.
  if (a.type == OPT_STRING && *base && *base == a.built && *a.count == a.nbuilt) {
    char **texts = static_cast<char **>(*base);
    for (int k = 0; k < a.nbuilt; ++k) free(texts[k]);
  }
  free(*base);
  *base = nullptr;
  *a.count = 0;
  a.built = nullptr;
  a.nbuilt = 0;
  size_t pos = 0;
  while (pos < work.size()) {
    size_t end = work.find(a.delim, pos);
    const bool last = end == std::string::npos;
    if (last) end = work.size();
    const std::string piece = work.substr(pos, end - pos);
    const int size = optsizeof(a.type);
    const int n = ++*a.count;
    char *block = static_cast<char *>(opt_realloc(*base, static_cast<size_t>(n) * size));
    *base = block;
    char *element = block + static_cast<size_t>(n - 1) * size;
    std::memset(element, 0, size);
    // An OPT_CSTRING element would receive 160 characters in a slot of 4 bytes.
    if (a.type == OPT_CSTRING) opt_fatalf("Invalid type");
    opt_setvalue(element, a.type, piece.c_str());
    a.built = block;
    a.nbuilt = n;
    if (last) break;
    pos = end + 1;
  }
}

void take_string(Option &o, ArgWalker *ag) {
  const char *text = argnext(ag);
  char **var = static_cast<char **>(o.value);
  // The library's own texts are released when replaced: every text stored after the first
  // setting, and the rendering an array option's cell holds from its registration.
  if (o.invoked > 0 || o.array) free(*var);
  *var = opt_strdup(text);
  if (o.array) parse_array(*o.array, text);
}

}  // namespace

int opt_action(int i, ArgWalker *ag) {
  if (i < 0 || i >= opt_nreg()) {
    opt_warningf("opt_action: invalid number %d\n", i);
    return 0;
  }
  Option &o = optlist[i];
  const OptTypeInfo *t = opt_typeinfo(o.type);
  switch (t ? t->take : OptTake::undefined) {
    case OptTake::nothing:
      break;
    case OptTake::number:
      opt_setvalue(o.value, o.type, argnext(ag));
      break;
    case OptTake::character: {
      const char c = ag_c_advance(ag);
      std::memcpy(o.value, &c, 1);
      break;
    }
    case OptTake::flag:
      take_flag(*t, o.value, ag);
      break;
    case OptTake::level:
      take_level(o.value, ag);
      break;
    case OptTake::string:
      take_string(o, ag);
      break;
    case OptTake::cstring:
      opt_setvalue(o.value, o.type, argnext(ag));
      break;
    case OptTake::undefined:
      opt_fatalf("opt_delim: don't know this type");
  }

  ++o.invoked;
  // The hook may register or release options: take what it needs before calling it.
  const OptHook hook = o.hook;
  void *const value = o.value;
  if (hook) {
    switch (hook(value)) {
      case OPT_EXIT:
        if (!opt_menuflag) opt_exit();
        break;
      case OPT_QUIT:
        opt_quit();
      case OPT_ABORT:
        opt_exit();
      default:
        break;
    }
  }
  return 1;
}
