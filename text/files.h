// Which file a name stands for, the same way in every program.
#pragma once

#include <sys/types.h>

#include <string>

namespace text {

// Whether writing to output would write into the file that input names: output names an
// existing regular file, and input the same one (device and inode, so also through a link or
// another path). "-" stands for standard output as output, and for standard input as input when
// input_dash is true (a file named "-" otherwise). Nothing is opened.
bool same_file(const std::string &output, const std::string &input, bool input_dash = true);

// The permission bits for a file that replaces path (written beside it, then renamed over it):
// those of the file path names now, or those a new file gets (0666 less the umask) when there
// is none.
mode_t replacement_mode(const std::string &path);

}  // namespace text
