#pragma once

#include "open_file_name.hpp"
#include "work_split.hpp"

#include <memory>
#include <string>

// The file a subcommand reads. A regular file (or anything else the readers refuse by name, a
// directory say) is used as it is. Standard input ("-" or no argument) and a FILE that is a pipe
// or a device (`<(cat x)`, /dev/stdin) are copied into a temporary file, because the readers
// map a regular file; the copy is removed from its folder as soon as it is made, so that it
// cannot outlive the run however the run ends, and stays open for the run under a name
// (open_file_name): the temporary file's name for standard input, the FILE as given for a pipe.
// The copy may take at most the memory the run may take (phylokit::usable_memory_bytes): an
// endless input is refused rather than filling the disk.
class input_file {
  public:
    explicit input_file(const std::string& argument);

    // The input of a run shared among the processes of `split`: rank 0 takes FILE as the
    // constructor above does and sends its bytes to every other rank, which reads them from a
    // copy of its own (named as FILE, or as a temporary file for standard input); no other rank
    // opens FILE or reads standard input. When rank 0 cannot read the input, the other ranks
    // throw, and rank 0 goes on, to be refused by the reader with the reason. Alone, the same
    // as the constructor.
    static std::unique_ptr<input_file> shared(const std::string& argument,
                                              phylokit::work_split& split);

    const std::string& path() const { return path_; }
    // Whether the path is the name of the copy of standard input, which no message should give.
    bool is_standard_input() const { return standard_input_; }

  private:
    input_file() = default;

    std::string path_;
    std::unique_ptr<open_file_name> copy_;
    bool standard_input_ = false;
};

// `message` with every mention of `temporary_path`, the file that standard input was copied to,
// replaced by "standard input": the user never saw that file. Unchanged when the path is empty.
std::string naming_standard_input(std::string message, const std::string& temporary_path);
