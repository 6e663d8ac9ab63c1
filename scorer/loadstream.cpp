// The tables read one after the other, as streams, on the calling thread.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lines.h"
#include "tablerules.h"

namespace tablerules {

// A "%d" table read as a stream, one step of the sequential loading.
template <class Sink>
void read_groups(Step step, Sink sink, bool warn_stop) {
  const Input in = input(step);
  FILE *fp = std::fopen(in.name, "r");
  Report report(true);
  if (!fp) report.fail(open_message(in, errno));
  NumberScanner numbers(fp);
  Grouper<Sink> groups(sink);
  constexpr size_t kBatch = 3 * 1024;
  std::vector<int> batch(kBatch);
  Bad bad;
  for (;;) {
    const size_t n = numbers.take(batch.data(), kBatch);
    if (!groups.feed(batch.data(), n, bad)) bad_group(in, fp, bad, report);
    if (n < kBatch) break;
  }
  const End end{numbers.status(), numbers.stopped(), numbers.stop_offset(), numbers.stop_text()};
  if (end.status != NumberScanner::kOverflow && std::ferror(fp)) report.fail(in.message());
  end_of_numbers(in, fp, end, numbers.count(), warn_stop, report);
  std::fclose(fp);
}

void read_depfile(ComponentData *cd) {
  const Input in = input(kDep);
  Report report(true);
  const std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(in.name, "r"), std::fclose);
  if (!fp) report.fail(open_message(in, errno));
  const std::string file = in.label();
  text::LineReader lines(fileno(fp.get()), text::Gzip::kAsIs);
  const char *block;
  size_t size;
  int64_t t[5] = {};  // read also past a line's last token, then masked off
  bool warned = false;
  while (lines.next_block(block, size)) {
    const long before = lines.lines_before_block();
    text::for_each_line(
        block, size,
        [&](const text::LineTokens &common, uint32_t at) {
          if (store_common(cd, common)) return true;
          // Bad input: the message as for any piece, and the reading ends there.
          const int64_t v[5] = {common.t[0], common.t[1], common.t[2], common.t[3], 0};
          return dep_piece(cd, common.k, v, false, file, before + at, report);
        },
        [&](const char *data, size_t len, uint32_t at, bool long_line) {
          const long line = before + at;
          if (long_line) report.warn(file, line, text::long_line());
          TokenSpan bad;
          const int k = piece_tokens(data, len, t, bad);
          if (bad.len != 0 && !warned) {
            report.warn(file, line, bad_token(data, bad));
            warned = true;
          }
          // A direct report: bad input ends the reading there (tableload::Failure).
          dep_piece(cd, k, t, k < 2 && blank(std::string_view(data, len)), file, line, report);
          return true;
        });
  }
  if (lines.failed()) report.fail(in.message());
}

void load_sequential(ComponentData *cd) {
  std::atomic<bool> lowered{false};
  read_groups(kEnumind, EnumSink{cd}, true);
  read_groups(kNder, NderSink{cd, &lowered}, true);
  allocate_tables(cd);
  read_depfile(cd);
  read_groups(kCx, ValueSink{cd, true}, true);
  if (lowered.load()) read_groups(kCxc, ValueSink{cd, false}, false);
  read_groups(kRecip, RecipSink{cd}, true);
}

}  // namespace tablerules
