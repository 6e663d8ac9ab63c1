// What both programs do before they read anything: the process's start-up and the refusal of a
// result file that would overwrite one of the inputs.
#pragma once

#include <span>

namespace pipeline {

// First thing in a program's main: installs the malloc handler, keeps the threads' memory small
// (limit_thread_memory), turns a file size limit into a write error (instead of a signal that
// leaves a cut line), and checks PARTSCORE_THREADS. False, after its message, when that is not
// valid: the program then ends with status 1.
[[nodiscard]] bool start(const char *program);

// A file option of a program: its name, the field the Options library writes the file name
// into, its help text, and for a table file the word of its messages ("couldn't read <what>";
// nullptr for the other files).
struct FileOption {
  const char *option;
  const char *name;
  const char *help;
  const char *what;
};

// Writes "<program>: --outfile names the same file as --<option> (<name>)" and returns true when
// the result file exists and is the same file (device and inode, so also through a link or
// another path) as the partition file or a table file: the program then ends with status 1. "-"
// stands for standard output and, as partition file, for standard input. Nothing is opened for
// writing.
[[nodiscard]] bool refuse_same_file(const char *program, const char *partfile, const char *outfile,
                                    std::span<const FileOption> tables);

// Writes "<program>: --<option> names the same pipe as --<other> (<name>); ..." and returns true
// when two of the table files and the partition file ("-" is standard input) are one pipe or
// socket (a FIFO named twice, the same /dev/fd/N twice): the first reading would take what it
// gives, and the second would find nothing (or wait for ever). Nothing is opened.
[[nodiscard]] bool refuse_shared_pipe(const char *program, const char *partfile,
                                      std::span<const FileOption> tables);

}  // namespace pipeline
