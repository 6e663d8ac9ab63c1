// The loading steps of scorecomplexity's tables, which the table loader runs on one thread or
// on several.
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "load/numbertable.h"
#include "scorer/deprules.h"
#include "scorer/tablerules.h"
#include "scorer/tables.h"

namespace scorer {

namespace tablerules {

namespace {

using load::NumberTable;

load::TableFile table_file(const pipeline::FileOption &f) {
  return load::option_table(f, "scorecomplexity");
}

std::string label(const pipeline::FileOption &f) {
  return load::option_label(f);
}

}  // namespace

void plan(load::Plan &p, ComponentData *cd, const std::array<pipeline::FileOption, 8> &files) {
  p.table<NumberTable<EnumSink>>(table_file(files[kEnumindFile]), label(files[kEnumindFile]), true,
                                 cd);
  // The counts of derivations: every table of derivations waits for them.
  auto &nder =
      p.table<NumberTable<NderSink>>(table_file(files[kCxcFile]), label(files[kCxcFile]), true, cd);
  const int counted = p.last();
  // The allocation tells the depfile's rules, which come later, that its chunks can be stored
  // as they are parsed.
  auto dep = std::make_shared<DepRules *>(nullptr);
  p.action([cd, dep](Report &) {
    allocate_tables(cd);
    (*dep)->allocated();
    return true;
  });
  p.after({counted});
  const int allocated = p.last();
  *dep = &p.table<DepRules>(table_file(files[kDepFile]), cd, label(files[kDepFile]));
  p.after({allocated});
  p.table<NumberTable<ValueSink>>(table_file(files[kCxFile]), label(files[kCxFile]), true, cd,
                                  true);
  p.after({allocated});
  // The second reading of cxcfile checks derivation indices against the counts, which only a
  // triple lowering a count can break: it is read only then, and warns about nothing new.
  p.table<NumberTable<ValueSink>>(table_file(files[kCxcFile]), label(files[kCxcFile]), false, cd,
                                  false);
  p.after({allocated});
  p.when([&nder] { return nder.sink().lowered.load(); });
  p.again(counted);
  p.table<NumberTable<RecipSink>>(table_file(files[kRmatFile]), label(files[kRmatFile]), true, cd);
  p.then([cd](int threads) { finishsearchtables(*cd->search, cd->recip, threads); });
}

}  // namespace tablerules

}  // namespace scorer
