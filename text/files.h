// Which file a name stands for, the same way in every program.
#pragma once

#include <string>

namespace text {

// Whether writing to output would write into the file that input names: output names an
// existing regular file, and input the same one (device and inode, so also through a link or
// another path). "-" stands for standard output as output, and for standard input as input when
// input_dash is true (a file named "-" otherwise). Nothing is opened.
bool same_file(const std::string &output, const std::string &input, bool input_dash = true);

}  // namespace text
