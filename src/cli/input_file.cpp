#include "input_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string temporary_directory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

} // namespace

input_file::input_file(const std::string& argument) : path_(argument)
{
    if (argument != "-" && !argument.empty())
        return;

    std::string name = temporary_directory() + "/helixor-cli-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("Could not create a temporary file for standard input");
    path_ = name;
    temporary_ = true;

    char buffer[1 << 16];
    std::size_t got;
    bool written = true;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        const char* at = buffer;
        while (got > 0) {
            ssize_t put = ::write(fd, at, got);
            if (put <= 0) {
                written = false;
                break;
            }
            at += put;
            got -= static_cast<std::size_t>(put);
        }
        if (!written)
            break;
    }
    bool read_ok = !std::ferror(stdin);
    if (::close(fd) != 0)
        written = false;
    if (!written || !read_ok) {
        std::remove(path_.c_str());
        throw std::runtime_error("Could not copy standard input to a temporary file");
    }
}

input_file::~input_file()
{
    if (temporary_)
        std::remove(path_.c_str());
}

std::string naming_standard_input(std::string message, const std::string& temporary_path)
{
    if (temporary_path.empty())
        return message;
    static const std::string shown = "standard input";
    for (std::string::size_type at = message.find(temporary_path); at != std::string::npos;
         at = message.find(temporary_path, at + shown.size()))
        message.replace(at, temporary_path.size(), shown);
    return message;
}
