#include "partitions/check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "partitions/files.h"
#include "partitions/seen.h"
#include "pipeline/progress.h"
#include "text/lines.h"
#include "text/messages.h"

namespace partitions {

std::string not_a_category(const World &w, std::string_view number) {
  return std::string(number) + " is not a category of " + w.compex_label + " (1.." +
         std::to_string(w.ncategories()) + ")";
}

std::string flawed_category(const World &w, long c) {
  const std::string name = "category " + std::to_string(c);
  switch (w.flaw[c]) {
    case Flaw::kEmpty:
      return name + " has no items";
    case Flaw::kOutside:
      return name + " lists " + std::to_string(w.flaw_item[c]) + ", which is not one of the " +
             std::to_string(w.nitems) + " items";
    case Flaw::kRepeated:
      return name + " lists item " + std::to_string(w.flaw_item[c]) + " twice";
    case Flaw::kNone:
      break;
  }
  return {};
}

std::string in_no_category(const std::vector<int> &items) {
  std::string s = items.size() == 1 ? "item " : "items ";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += ", ";
    s += std::to_string(items[i]);
  }
  return s + (items.size() == 1 ? " is in no category" : " are in no category");
}

std::string Checker::fault(const pipeline::PartitionLine &p, std::vector<uint32_t> &numbers) {
  numbers.clear();
  if (!p.bad.empty()) {
    std::string m(1, '\'');
    m += text::shown(p.bad);
    return m += "' is not a whole number";
  }
  if (p.zeros > 0) return not_a_category(w_, "0");
  Items covered;
  for (size_t k = 0; k < p.values.size(); ++k) {
    const int64_t v = p.values[k];
    if (!w_.hascategory(v)) return not_a_category(w_, p.number(k));
    const long c = static_cast<long>(v);
    if (w_.flaw[c] != Flaw::kNone) return flawed_category(w_, c);
    const Items &set = w_.items[c];
    if (set.meets(covered)) {
      Items both = set;
      both.w[0] &= covered.w[0];
      both.w[1] &= covered.w[1];
      const int item = both.lowest();
      // The earlier category that holds it, looked for only now that there is one.
      long other = 0;
      for (uint32_t earlier : numbers) {
        if (w_.items[earlier].has(item)) other = earlier;
      }
      if (other == c) return "category " + std::to_string(c) + " is given twice";
      return "item " + std::to_string(item) + " is in categories " + std::to_string(other) +
             " and " + std::to_string(c);
    }
    covered |= set;
    numbers.push_back(static_cast<uint32_t>(c));
  }
  if (covered != w_.all) return in_no_category(w_.all.without(covered).list());
  std::sort(numbers.begin(), numbers.end());
  return {};
}

namespace {

// The attested partitions and the partition-file lines that hold them.
struct Attested {
  Seen set;                              // tag: the index in lines
  std::vector<long> lines;               // line of each attested partition in its file
  std::vector<std::vector<long>> found;  // partition-file lines that hold it
};

std::string load_attested(const Settings &s, const World &w, Attested &a) {
  std::vector<uint32_t> numbers;
  return read_partition_file(s.attested, "attested", [&](const pipeline::PartitionLine &p) {
    if (!p.bad.empty() || !sorted_numbers(p, w.ncategories(), numbers)) return;
    const auto index = static_cast<int64_t>(a.lines.size());
    if (a.set.insert(numbers, index) != index) return;  // a repeat within the file
    a.lines.push_back(p.line);
    a.found.emplace_back();
  });
}

std::string lines_text(const std::vector<long> &lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i > 0 ? ", " : "") + std::to_string(lines[i]);
  return s;
}

}  // namespace

int check(const Settings &s) {
  World w;
  if (std::string e = load_world(s.needfile, s.compexfile, w); !e.empty()) {
    std::fputs(e.c_str(), stderr);
    return 1;
  }
  Seen exclude;
  Attested attested;
  if (!s.exclude.empty()) {
    if (std::string e = load_exclude(s.exclude, w, exclude); !e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
  }
  if (!s.attested.empty()) {
    if (std::string e = load_attested(s, w, attested); !e.empty()) {
      std::fputs(e.c_str(), stderr);
      return 1;
    }
  }
  if (s.partfile.empty()) {
    std::fputs(text::not_given("partitions", "partfile", kProgram).c_str(), stderr);
    return 1;
  }
  text::LineReader lines(s.partfile);
  if (lines.open_error() != 0) {
    std::fputs(text::cannot_read("partitions", s.partfile, lines.open_error()).c_str(), stderr);
    return 1;
  }
  std::unique_ptr<LineOutput> out;
  if (s.fix) {
    out = std::make_unique<LineOutput>(s.outfile);
    if (!out->error().empty()) {
      std::fputs(out->error().c_str(), stderr);
      return 1;
    }
  }

  const std::string label = "partfile " + s.partfile;
  pipeline::PartitionReader reader(lines, label);
  struct stat st {};
  const bool regular = fstat(lines.fd(), &st) == 0 && S_ISREG(st.st_mode);
  pipeline::Progress progress(kProgram, regular ? static_cast<uint64_t>(st.st_size) : 0);
  Checker checker(w);
  Seen seen;
  pipeline::PartitionLine p;
  std::vector<uint32_t> numbers;
  std::string text;
  uint64_t total = 0, faulty = 0, repeats = 0;
  while (reader.next(p)) {
    ++total;
    const std::string fault = checker.fault(p, numbers);
    if (!fault.empty()) {
      ++faulty;
      progress.message(text::at_line(label, p.line) + fault + "\n");
    } else {
      if (!s.attested.empty()) {
        if (const auto a = attested.set.find(numbers)) {
          attested.found[static_cast<size_t>(*a)].push_back(p.line);
        }
      }
      const int64_t first = seen.insert(numbers, p.line);
      if (first != p.line) {
        ++repeats;
        progress.message(text::at_line(label, p.line) + "the same partition as line " +
                         std::to_string(first) + "\n");
      } else if (out && !exclude.contains(numbers)) {
        text.clear();
        append_line(text, numbers);
        if (!out->add(text)) break;
      }
    }
    progress.update(total, lines.consumed());
  }
  progress.message(reader.ending());
  int status = 0;
  if (lines.failed()) {
    progress.message(text::cannot_read("partitions", s.partfile, lines.error()));
    status = 1;
  }
  if (out && !out->close()) {
    progress.message(out->error());
    status = 1;
  }
  progress.finish(status == 0);
  for (size_t a = 0; a < attested.lines.size(); ++a) {
    const std::vector<long> &found = attested.found[a];
    const std::string at = "attested " + s.attested + " line " + std::to_string(attested.lines[a]);
    if (found.empty()) {
      progress.message(at + " is not in " + label + "\n");
    } else if (found.size() > 1) {
      progress.message(at + " is in " + label + " " + std::to_string(found.size()) +
                       " times: lines " + lines_text(found) + "\n");
    }
  }
  std::string summary = std::string(kProgram) + ": " + std::to_string(faulty) + " of " +
                        std::to_string(total) + " lines are not partitions of the " +
                        std::to_string(w.nitems) + " items\n";
  if (repeats > 0) {
    summary += std::string(kProgram) + ": " + std::to_string(repeats) + " of " +
               std::to_string(total) + " lines repeat an earlier line\n";
  }
  progress.message(summary);
  if (faulty > 0) status = 1;
  return status;
}

}  // namespace partitions
