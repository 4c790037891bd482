#pragma once

#include <fstream>
#include <string>

// An output file that takes the place of `path` only once it is written whole: the text goes
// to a new file beside it, which commit() renames to `path` (to the file it leads to, when
// `path` is a symbolic link). Without a commit (a failed run)
// the new file is removed and whatever `path` held stays as it was.
class replacing_file {
  public:
    // Throws std::runtime_error "Cannot write PATH: REASON" when the new file cannot be made.
    explicit replacing_file(const std::string& path);
    ~replacing_file();
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;

    std::ostream& stream() { return out_; }

    // Closes the new file and puts it in place; throws std::runtime_error "Cannot write PATH:
    // REASON" when a write, the close or the rename failed.
    void commit();

  private:
    std::string path_;   // as the user named it, for messages
    std::string target_; // the file replaced: path_, or the file its links lead to
    std::string temporary_;
    std::ofstream out_;
    bool committed_ = false;
};
