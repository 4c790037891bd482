#pragma once

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <cstddef>
#include <memory>
#include <string>

// One input file mapped read-only into memory, together with the name it was opened by (a name
// may stand for an open file, see open_file_name).
// An empty file is an empty text. Throws std::runtime_error "Unable to open file <name>" when the
// path cannot be opened, is not a regular file (a FIFO or a device would block or never end)
// or cannot be mapped. A text is shared by the positions into it (text_position): made with
// std::make_shared, so that a position that borrows it can take a shared reference again.
class mapped_text : public std::enable_shared_from_this<mapped_text> {
  public:
    explicit mapped_text(std::string file_name);
    mapped_text(const mapped_text&) = delete;
    mapped_text& operator=(const mapped_text&) = delete;

    const std::string& file_name() const { return file_name_; }
    const char* begin() const { return begin_; }
    const char* end() const { return begin_ + size_; }
    std::size_t size() const { return size_; }

  private:
    std::string file_name_;
    boost::interprocess::file_mapping file_;
    boost::interprocess::mapped_region region_;
    const char* begin_ = "";
    std::size_t size_ = 0;
};
