#include "mapped_text.hpp"

#include "open_file_name.hpp"
#include "text_error.hpp"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace bip = boost::interprocess;

mapped_text::mapped_text(std::string file_name) : file_name_(std::move(file_name))
{
    const std::string path = detail::path_to_open(file_name_);
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw text_error("Unable to open file " + file_name_);
    if (status.st_size == 0)
        return;
    try {
        file_ = bip::file_mapping(path.c_str(), bip::read_only);
        region_ = bip::mapped_region(file_, bip::read_only);
    }
    catch (const bip::interprocess_exception& e) {
        // The file is there, so the system's reason (no permission, no memory for the mapping)
        // is what the user needs to know.
        const int code = e.get_native_error();
        throw text_error("Unable to open file " + file_name_ +
                         (code != 0 ? ": " + std::string(std::strerror(code)) : std::string()));
    }
    begin_ = static_cast<const char*>(region_.get_address());
    size_ = region_.get_size();
}
