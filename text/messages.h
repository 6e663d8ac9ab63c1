// The fixed message texts of the reading of partition files and tables, in one place. Every
// function returns the whole message with its line end. label names a file as the messages
// show it ("partfile parts.txt", "needfile need.txt").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Written on standard error, without a line end, when memory cannot be had.
inline constexpr char kOutOfMemory[] = "ERROR: malloc failed";

// "<label> line <n>: ", the start of every message about one line of a file.
std::string at_line(std::string_view label, long line);

// "longer than 799 characters; read in pieces": the warning about a line taken in pieces, as it
// follows "<label> line <n>: ", without a line end.
std::string long_line();

// "couldn't read <what>": a file that cannot be read, without a name.
std::string cannot_read(std::string_view what);
// "couldn't read <what>: <name>: <strerror of err>": a file that cannot be opened or read.
std::string cannot_read(std::string_view what, std::string_view name, int err);
// The same with a reason of its own ("the gzip data is corrupt").
std::string cannot_read(std::string_view what, std::string_view name, std::string_view reason);
// "couldn't keep a copy of <name> to read it again: <strerror of err> (TMPDIR sets where the
// copy goes)": a table that is a pipe, read twice.
std::string cannot_copy(std::string_view name, int err);
// "couldn't read <what>: no --<option> given (<program> --help lists the options)": a
// required file option left empty.
std::string not_given(std::string_view what, std::string_view option, std::string_view program);

// "<label> line <n>: '<token>' is not a whole number; scored <result>".
std::string not_whole(std::string_view label, long line, std::string_view token,
                      std::string_view result);
// "<label> line <n>: a line beginning with "A" ends the partitions; the lines after it are not
// read".
std::string a_line_ends(std::string_view label, long line);
// "<program>: --<option> must be at least 1, not <value>".
std::string at_least_one(std::string_view program, std::string_view option, long long value);
// "<program>: <count> of <lines> lines not proven (third column 0)": the summary of a run of
// scorecomplexity --exact=1.
std::string unproven_summary(std::string_view program, uint64_t count, uint64_t lines);
// "<program>: <refused> of <lines> lines refused (scored <result>); see the messages above".
std::string refused_summary(std::string_view program, uint64_t refused, uint64_t lines,
                            std::string_view result);

// Messages of scorecomplexity about a partition line.
// "<label> line <n>: enumeration number <number> outside 1..<last>; scored <result>".
std::string enumeration_outside(std::string_view label, long line, std::string_view number,
                                int last, std::string_view result);
// "<label> line <n>: concept <c> named twice (enumeration numbers <a> and <b>); scored <result>".
std::string named_twice(std::string_view label, long line, int concept_index, std::string_view a,
                        std::string_view b, std::string_view result);
// Message of scorecost about a partition line.
// "<label> line <n>: category <number> has no compex line; counted as empty".
std::string no_compex_line(std::string_view label, long line, std::string_view number);

// "<count> need values above 1, the first <value>; need values are probabilities" (for one
// value: "1 need value above 1: <value>; ..."): what a table loader's report puts after
// "<label> line <n>: ", without a line end.
std::string need_above_one(uint64_t count, double first);

// "<program>: --<option> names the same pipe as --<other> (<name>); a pipe gives its text only
// once", with its line end.
std::string shared_pipe(std::string_view program, std::string_view option, std::string_view other,
                        std::string_view name);

// "<label>: the <count> need values sum to <sum>, not 1" (for one value: "the 1 need value sums
// to ..."), with its line end: need values that are not a distribution.
std::string need_sum(std::string_view label, uint64_t count, double sum);

// "<label>: the file holds no numbers", with its line end: a table that a run needs, empty
// (a pipe already read by another option, a file given by mistake).
std::string no_numbers(std::string_view label);

// "<program>: unexpected argument '<word>'; options after it are not read": a word the
// options scan could not place, which ended it.
std::string unexpected_argument(std::string_view program, std::string_view word);

// "<program>: --<output> names the same file as --<input> (<name>)": a file to be written that
// is one of the inputs.
std::string names_same_file(std::string_view program, std::string_view output,
                            std::string_view input, std::string_view name);

// Messages of partscore-frontier about its settings.
// "<program>: no --<option> given (<program> --help lists the options)".
std::string no_option_given(std::string_view program, std::string_view option);
// "<program>: --outfile is empty (- is standard output)".
std::string outfile_empty(std::string_view program);
// "<program>: --<a> and --<b> cannot both be standard input".
std::string both_standard_input(std::string_view program, std::string_view a, std::string_view b);
// "<program>: --plot=<name>: the name must end in .png, .svg or .pdf (the picture's format)".
std::string picture_name(std::string_view program, std::string_view name);
// "<program>: --plot needs gnuplot, which is not on the PATH (Debian package gnuplot-nox)".
std::string needs_gnuplot(std::string_view program);
// "<program>: --plot-timeout=<seconds>: the seconds gnuplot may take cannot be negative (0: no
// bound)".
std::string negative_plot_timeout(std::string_view program, long long seconds);
// "<program>: --logcost is for the picture: give --plot too".
std::string logcost_needs_plot(std::string_view program);
// "<program>: --<option> <what>: give --<needed> too".
std::string needs_option(std::string_view program, std::string_view option, std::string_view what,
                         std::string_view needed);
// "<program>: --<option>=<value>: <allowed>".
std::string not_one_of(std::string_view program, std::string_view option, std::string_view value,
                       std::string_view allowed);

// What a table loader's report puts after "<label> line <n>: ", without a line end, about input
// it refuses or skips.
// "<what> <value> outside 0..<last>".
std::string outside_range(std::string_view what, int64_t value, int64_t last);
// "derivation index <d> outside the <nder> derivations of concept <c>".
std::string outside_derivations(int64_t d, int nder, int c);
// "more than <most> enumeration numbers".
std::string too_many_enumeration_numbers(int most);
// "derivation index <d> claims <claimed> derivations in all, more than the triples read so far
// (<triples>) and <margin> more".
std::string claims_too_many(int64_t d, int64_t claimed, int64_t triples, int64_t margin);
// "<n> components, at most 2 allowed".
std::string too_many_components(int n);
// A depfile line without concept and derivation.
inline constexpr char kFewTokens[] = "fewer than two tokens; skipped";
// A "%d" number that does not fit.
inline constexpr char kBeyond32Bits[] = "number beyond the 32-bit range";
// "need value <value> is negative, infinite or NaN; used as read, later such values are not
// reported".
std::string odd_need_value(double value);
// "item <item> has no need value; counted with need 0 (<count> occurrence[s])".
std::string no_need_value(int64_t item, uint64_t count);

// Messages of the main loop and the start-up of both programs, with their line ends.
// "couldn't write output file".
inline constexpr char kCannotWriteOutput[] = "couldn't write output file\n";
// "<program>: memory for <missing> of <threads> threads; running on <running>
// (PARTSCORE_THREADS sets the number)".
std::string fewer_threads(std::string_view program, int threads, int running);
// "<program>: PARTSCORE_THREADS='<value>' is not a whole number from 1 to <most>".
std::string bad_thread_count(std::string_view program, std::string_view value, int most);
// "<program>: PARTSCORE_PROGRESS=<value> is none of 0/1, no/yes, off/on, false/true; the
// progress line stays on".
std::string bad_progress_setting(std::string_view program, std::string_view value);

// "<quoted token> is not a number; the reading stops there and the rest of the file is ignored":
// what a table loader's warning puts after "<label> line <n>: ", without a line end.
std::string reading_stops(std::string_view token);

// "token <quoted token> is not a number, read as <value>; later such tokens are not reported":
// the warning for the first token of a line-oriented table that is not a number (its line end
// left out), as it follows "<label> line <n>: ", without a line end.
std::string token_warning(std::string_view token, int64_t value);

// A token as a message quotes it: printable characters as they are, others as \xNN, and a
// token longer than 64 bytes cut there with "...".
std::string shown(std::string_view token);
// Input in double quotes for a message, whole: printable characters other than " and \ as they
// are, others as \xNN.
std::string quoted(std::string_view input);

}  // namespace text
