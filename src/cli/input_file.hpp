#pragma once

#include <string>

// The file a subcommand reads. A path is used as it is; "-" or no argument copies standard
// input into a temporary file, which is removed when this object goes, because the readers
// take a path.
class input_file {
  public:
    explicit input_file(const std::string& argument);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    const std::string& path() const { return path_; }
    bool is_standard_input() const { return temporary_; }

  private:
    std::string path_;
    bool temporary_ = false;
};

// `message` with every mention of `temporary_path`, the file that standard input was copied to,
// replaced by "standard input": the user never saw that file. Unchanged when the path is empty.
std::string naming_standard_input(std::string message, const std::string& temporary_path);
