#pragma once

#include <string>

// Lets a name stand for a file that is open but has no name in any folder any more, for as long
// as this object lives: every mapped_text made by that name maps the open file, and its
// messages still give the name. The command line copies standard input (or a pipe given as
// FILE) into a temporary file and removes it from its folder at once, so that no copy outlives
// its run however the run ends (a kill, a closed pipe, Ctrl-C), while the readers go on taking
// a path.
class open_file_name {
  public:
    // Takes over `descriptor`, an open readable regular file, and closes it when it goes. A name
    // may stand for one file at a time.
    open_file_name(std::string name, int descriptor);
    ~open_file_name();
    open_file_name(const open_file_name&) = delete;
    open_file_name& operator=(const open_file_name&) = delete;

    const std::string& name() const { return name_; }

  private:
    std::string name_;
    int descriptor_;
};

namespace detail {

// What to open for `name`: the open file's own path ("/dev/fd/N") while an open_file_name
// stands for it, else the name itself.
std::string path_to_open(const std::string& name);

} // namespace detail
