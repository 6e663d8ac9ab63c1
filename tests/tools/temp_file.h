// A temporary stream that holds a text, for tests of the readers and main loops.
#pragma once

#include <cstdio>
#include <string>

struct TempFile {
  explicit TempFile(const std::string &text = "") : fp(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), fp);
    std::rewind(fp);
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  ~TempFile() { std::fclose(fp); }

  // Everything the stream holds now.
  std::string contents() const {
    std::rewind(fp);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
    return s;
  }

  FILE *fp;
};
