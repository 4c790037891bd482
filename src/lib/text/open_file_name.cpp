#include "open_file_name.hpp"

#include <map>
#include <mutex>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

std::mutex names_mutex;
std::map<std::string, int>& open_names()
{
    static std::map<std::string, int> names;
    return names;
}

} // namespace

open_file_name::open_file_name(std::string name, int descriptor)
    : name_(std::move(name)), descriptor_(descriptor)
{
    const std::lock_guard<std::mutex> lock(names_mutex);
    if (!open_names().emplace(name_, descriptor_).second) {
        ::close(descriptor_);
        throw std::logic_error("the name " + name_ + " already stands for an open file");
    }
}

open_file_name::~open_file_name()
{
    {
        const std::lock_guard<std::mutex> lock(names_mutex);
        open_names().erase(name_);
    }
    ::close(descriptor_);
}

std::string detail::path_to_open(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(names_mutex);
    const auto found = open_names().find(name);
    if (found == open_names().end())
        return name;
    // Opening this path opens the file itself, also when it has left its folder.
    return "/dev/fd/" + std::to_string(found->second);
}
