/*
 * Builds the texts of warnings and errors as strings and writes none of them, so the caller
 * chooses where a message goes. Complete messages end in '\n', while the parts that follow
 * at_line's prefix, such as need_above_one or reading_stops, have no line end. Shared wording sits
 * in helpers: at_line for the position, couldnt_read for unreadable input, needs_option for an
 * option that depends on another. Tokens in not_whole, reading_stops and token_warning pass
 * through shown or quoted, which both rely on escape. No state is kept between calls, so a promise
 * such as "later such tokens are not reported" is the caller's to keep.
 */
#include "text/messages.h"

#include <cstdio>
#include <cstring>

#include "text/piececut.h"
#include "text/tokens.h"

namespace text {

namespace {

// Appends the characters of input: printable ones as they are, unless they are in also, others
// as \xNN.
void escape(std::string &s, std::string_view input, std::string_view also) {
  for (char c : input) {
    // A plain char may be negative: byte 0xe9 has to compare as 233 and print as \xe9, not
    // sign-extended as \xffffffe9.
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x7f up are escaped one by one, so a two-byte UTF-8 letter comes out as two \xNN
    // groups, and a tab as \x09.
    if (u >= 0x20 && u < 0x7f && also.find(c) == std::string_view::npos) {
      s += c;
    } else {
      // Five bytes are used: the backslash, the x, two digits and the terminator.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      s += hex;
    }
  }
}

// "couldn't read <what>", the start of the messages about a file that cannot be read.
std::string couldnt_read(std::string_view what) {
  std::string s = "couldn't read ";
  return s.append(what);
}

}  // namespace

std::string at_line(std::string_view label, long line) {
  return std::string(label) + " line " + std::to_string(line) + ": ";
}

// The limit comes from kPieceMax, so the text follows the constant when that changes.
std::string long_line() {
  return "longer than " + std::to_string(kPieceMax) + " characters; read in pieces";
}

// Ends the line straight after what; longer messages therefore start from couldnt_read instead of
// this function.
std::string cannot_read(std::string_view what) {
  return couldnt_read(what) + '\n';
}

// Turns err into its strerror text and passes that to the overload with a reason, which copies it,
// so a later strerror call cannot change the message.
std::string cannot_read(std::string_view what, std::string_view name, int err) {
  return cannot_read(what, name, std::strerror(err));
}

std::string cannot_read(std::string_view what, std::string_view name, std::string_view reason) {
  std::string s = couldnt_read(what);
  // append takes a string_view as it is, without a temporary std::string and without needing a
  // zero byte at its end.
  s.append(": ").append(name).append(": ").append(reason) += '\n';
  return s;
}

std::string cannot_copy(std::string_view name, int err) {
  return "couldn't keep a copy of " + std::string(name) +
         " to read it again: " + std::strerror(err) + " (TMPDIR sets where the copy goes)\n";
}

std::string not_given(std::string_view what, std::string_view option, std::string_view program) {
  std::string s = couldnt_read(what);
  s.append(": no --").append(option).append(" given (").append(program);
  return s + " --help lists the options)\n";
}

std::string not_whole(std::string_view label, long line, std::string_view token,
                      std::string_view result) {
  std::string s = at_line(label, line) + "'" + shown(token) + "' is not a whole number; scored ";
  return s.append(result) + '\n';
}

std::string a_line_ends(std::string_view label, long line) {
  return at_line(label, line) +
         "a line beginning with \"A\" ends the partitions; the lines after it are not read\n";
}

std::string refused_summary(std::string_view program, uint64_t refused, uint64_t lines,
                            std::string_view result) {
  std::string s(program);
  s += ": " + std::to_string(refused) + " of " + std::to_string(lines) + " lines refused (scored ";
  return s.append(result) + "); see the messages above\n";
}

std::string enumeration_outside(std::string_view label, long line, std::string_view number,
                                int last, std::string_view result) {
  // number comes as text, so the message can show one that fits no integer type; last is the
  // inclusive upper end.
  std::string s = at_line(label, line) + "enumeration number ";
  s.append(number) += " outside 1.." + std::to_string(last) + "; scored ";
  return s.append(result) + '\n';
}

std::string named_twice(std::string_view label, long line, int concept_index, std::string_view a,
                        std::string_view b, std::string_view result) {
  std::string s = at_line(label, line) + "concept " + std::to_string(concept_index) +
                  " named twice (enumeration numbers ";
  // a and b are already text and stand in the order passed; the concept index above is converted
  // without an offset.
  s.append(a).append(" and ").append(b).append("); scored ").append(result);
  return s + '\n';
}

std::string no_compex_line(std::string_view label, long line, std::string_view number) {
  std::string s = at_line(label, line) + "category ";
  return s.append(number) + " has no compex line; counted as empty\n";
}

std::string need_above_one(uint64_t count, double first) {
  char value[64];
  std::snprintf(value, sizeof value, "%g", first);
  std::string s = std::to_string(count);
  s += count == 1 ? " need value above 1: " : " need values above 1, the first ";
  return s + value + "; need values are probabilities";
}

std::string names_same_file(std::string_view program, std::string_view output,
                            std::string_view input, std::string_view name) {
  std::string m(program);
  m += ": --";
  m += output;
  m += " names the same file as --";
  m += input;
  m += " (";
  m += name;
  m += ")\n";
  return m;
}

std::string no_option_given(std::string_view program, std::string_view option) {
  std::string m(program);
  m += ": no --";
  m += option;
  m += " given (";
  m += program;
  m += " --help lists the options)\n";
  return m;
}

std::string outfile_empty(std::string_view program) {
  return std::string(program) + ": --outfile is empty (- is standard output)\n";
}

std::string both_standard_input(std::string_view program, std::string_view a, std::string_view b) {
  std::string m(program);
  m += ": --";
  m += a;
  m += " and --";
  m += b;
  m += " cannot both be standard input\n";
  return m;
}

std::string picture_name(std::string_view program, std::string_view name) {
  std::string m(program);
  m += ": --plot=";
  m += name;
  m += ": the name must end in .png, .svg or .pdf (the picture's format)\n";
  return m;
}

std::string needs_gnuplot(std::string_view program) {
  return std::string(program) +
         ": --plot needs gnuplot, which is not on the PATH (Debian package gnuplot-nox)\n";
}

std::string negative_plot_timeout(std::string_view program, long long seconds) {
  return std::string(program) + ": --plot-timeout=" + std::to_string(seconds) +
         ": the seconds gnuplot may take cannot be negative (0: no bound)\n";
}

// Takes its wording from needs_option, so a change to the sentence there changes this message too.
std::string logcost_needs_plot(std::string_view program) {
  return needs_option(program, "logcost", "is for the picture", "plot");
}

// what has to continue the sentence begun by the option name, as "is for the picture" does after
// "--logcost".
std::string needs_option(std::string_view program, std::string_view option, std::string_view what,
                         std::string_view needed) {
  return std::string(program) + ": --" + std::string(option) + " " + std::string(what) +
         ": give --" + std::string(needed) + " too\n";
}

// allowed is inserted unchanged after the last colon, so the caller words the whole explanation,
// not just a list of values.
std::string not_one_of(std::string_view program, std::string_view option, std::string_view value,
                       std::string_view allowed) {
  return std::string(program) + ": --" + std::string(option) + "=" + std::string(value) + ": " +
         std::string(allowed) + "\n";
}

std::string at_least_one(std::string_view program, std::string_view option, long long value) {
  std::string m(program);
  m += ": --";
  m += option;
  return m + " must be at least 1, not " + std::to_string(value) + "\n";
}

std::string unproven_summary(std::string_view program, uint64_t count, uint64_t lines) {
  std::string m(program);
  return m + ": " + std::to_string(count) + " of " + std::to_string(lines) +
         " lines not proven (third column 0)\n";
}

std::string shared_pipe(std::string_view program, std::string_view option, std::string_view other,
                        std::string_view name) {
  std::string s(program);
  s.append(": --").append(option).append(" names the same pipe as --").append(other);
  s.append(" (").append(name).append("); a pipe gives its text only once\n");
  return s;
}

std::string need_sum(std::string_view label, uint64_t count, double sum) {
  char value[64];
  // Ten significant digits keep a small deviation visible: 1.000001 prints in full, where plain %g
  // would round it to "1" and the message would read "1, not 1".
  std::snprintf(value, sizeof value, "%.10g", sum);
  std::string s(label);
  s += ": the " + std::to_string(count);
  s += count == 1 ? " need value sums to " : " need values sum to ";
  return s + value + ", not 1\n";
}

std::string no_numbers(std::string_view label) {
  return std::string(label) + ": the file holds no numbers\n";
}

// The lower end is fixed at 0 and last is inclusive: what "concept", value 12 and last 9 give
// "concept 12 outside 0..9".
std::string outside_range(std::string_view what, int64_t value, int64_t last) {
  return std::string(what) + " " + std::to_string(value) + " outside 0.." + std::to_string(last);
}

std::string outside_derivations(int64_t d, int nder, int c) {
  return "derivation index " + std::to_string(d) + " outside the " + std::to_string(nder) +
         " derivations of concept " + std::to_string(c);
}

std::string too_many_enumeration_numbers(int most) {
  return "more than " + std::to_string(most) + " enumeration numbers";
}

// Nothing is added up or compared here; the text names both parts of the bound. With triples 20
// and margin 1000 it ends "(20) and 1000 more", a bound of 1020.
std::string claims_too_many(int64_t d, int64_t claimed, int64_t triples, int64_t margin) {
  return "derivation index " + std::to_string(d) + " claims " + std::to_string(claimed) +
         " derivations in all, more than the triples read so far (" + std::to_string(triples) +
         ") and " + std::to_string(margin) + " more";
}

std::string too_many_components(int n) {
  return std::to_string(n) + " components, at most 2 allowed";
}

std::string odd_need_value(double value) {
  char v[64];
  // %g writes special values as words such as "inf" or "nan", and its six digits with sign and
  // exponent stay far below 64 bytes.
  std::snprintf(v, sizeof v, "%g", value);
  return std::string("need value ") + v +
         " is negative, infinite or NaN; used as read, later such values are not reported";
}

std::string no_need_value(int64_t item, uint64_t count) {
  // The brackets close inside the choice of singular or plural: a count of 1 ends in "(1
  // occurrence)", 3 in "(3 occurrences)".
  return "item " + std::to_string(item) + " has no need value; counted with need 0 (" +
         std::to_string(count) + (count == 1 ? " occurrence)" : " occurrences)");
}

std::string fewer_threads(std::string_view program, int threads, int running) {
  return std::string(program) + ": memory for " + std::to_string(threads - running) + " of " +
         std::to_string(threads) + " threads; running on " + std::to_string(running) +
         " (PARTSCORE_THREADS sets the number)\n";
}

std::string bad_thread_count(std::string_view program, std::string_view value, int most) {
  std::string m(program);
  m += ": PARTSCORE_THREADS='";
  // The single quotes make an empty setting, or one with spaces around the number, visible in the
  // message.
  m += value;
  return m + "' is not a whole number from 1 to " + std::to_string(most) + "\n";
}

std::string bad_progress_setting(std::string_view program, std::string_view value) {
  std::string m(program);
  m += ": PARTSCORE_PROGRESS=";
  m += value;
  return m + " is none of 0/1, no/yes, off/on, false/true; the progress line stays on\n";
}

std::string unexpected_argument(std::string_view program, std::string_view word) {
  std::string m(program);
  m += ": unexpected argument '";
  m += word;
  m += "'; options after it are not read\n";
  return m;
}

std::string reading_stops(std::string_view token) {
  // quoted does not shorten its input, so the message grows with the token, unlike one built with
  // shown.
  return quoted(token) +
         " is not a number; the reading stops there and the rest of the file is ignored";
}

// Trailing white space is removed from the local view only, so the line end does not appear as
// \x0a: "abc\n" is reported as "abc". A token of nothing but white space ends up as "", and the
// test for empty stops the loop before back() would be called on nothing.
std::string token_warning(std::string_view token, int64_t value) {
  while (!token.empty() && is_space(token.back())) token.remove_suffix(1);  // the line end
  return "token " + quoted(token) + " is not a number, read as " + std::to_string(value) +
         "; later such tokens are not reported";
}

std::string shown(std::string_view token) {
  constexpr size_t kMax = 64;
  std::string s;
  // The cut counts input bytes, before escaping: 64 unprintable bytes become 256 characters, and a
  // longer token adds "..." for 259 at most. A token of exactly 64 bytes gets no dots.
  escape(s, token.substr(0, kMax), {});
  if (token.size() > kMax) s += "...";
  return s;
}

std::string quoted(std::string_view input) {
  std::string s = "\"";
  // Escaping the quote and the backslash keeps the result unambiguous: a quote inside becomes
  // \x22, so it cannot pass for the closing one, and a backslash becomes \x5c, so typed text like
  // \x41 differs from an escaped byte.
  escape(s, input, "\"\\");
  return s + '"';
}

}  // namespace text
