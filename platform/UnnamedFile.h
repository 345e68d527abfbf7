// The two steps that writers of whole files share: naming a file made with O_TMPFILE, and a hidden name
// nobody can predict for file systems without it.
#pragma once

#include <string>

namespace sorvel::UnnamedFile {

// Gives the unnamed file `fd` the name `name` in the folder `directory`; false (errno set, EEXIST when the name
// is taken) when the system allows neither linking by descriptor nor through /proc.
bool link(int fd, int directory, const std::string& name);

// A hidden name beside `target` that nobody can predict.
std::string temporaryName(const std::string& target);

}  // namespace sorvel::UnnamedFile
