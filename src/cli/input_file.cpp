#include "input_file.hpp"

#include "matrix_memory.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string temporary_directory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string system_reason(int code)
{
    return code != 0 ? std::strerror(code) : "unknown error";
}

// Whether `argument` names something to be read as a stream: a pipe, a socket or a device.
bool is_stream(const std::string& argument)
{
    struct stat status;
    return ::stat(argument.c_str(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Copies all of `from` to `to`; throws with the system's reason, or when the copy would pass
// `limit` bytes.
void copy_all(int from, int to, const std::string& what, unsigned long long limit)
{
    char buffer[1 << 16];
    unsigned long long copied = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error("Could not read " + what + ": " + system_reason(errno));
        if (got == 0)
            return;
        copied += static_cast<unsigned long long>(got);
        if (limit != 0 && copied > limit)
            throw std::runtime_error(
                "Could not copy " + what + ": it holds more than " +
                std::to_string(limit / (1024 * 1024)) +
                " MB, the memory this run may take; give it as a file instead");
        for (const char* at = buffer; at != buffer + got;) {
            const ssize_t put = ::write(to, at, static_cast<std::size_t>(buffer + got - at));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                throw std::runtime_error("Could not copy " + what + " to a temporary file: " +
                                         system_reason(put < 0 ? errno : ENOSPC));
            at += put;
        }
    }
}

} // namespace

input_file::input_file(const std::string& argument) : path_(argument)
{
    const bool standard_input = argument == "-" || argument.empty();
    if (!standard_input && !is_stream(argument))
        return;

    const std::string what = standard_input ? "standard input" : argument;
    int from = STDIN_FILENO;
    if (!standard_input) {
        from = ::open(argument.c_str(), O_RDONLY);
        if (from < 0)
            throw std::runtime_error("Unable to open file " + argument + ": " +
                                     system_reason(errno));
    }
    std::string name = temporary_directory() + "/helixor-cli-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        const int code = errno;
        if (from != STDIN_FILENO)
            ::close(from);
        throw std::runtime_error("Could not create a temporary file for " + what + ": " +
                                 system_reason(code));
    }
    // Gone from the folder at once: the open file lives as long as this object.
    ::unlink(name.c_str());
    copy_ = std::make_unique<open_file_name>(standard_input ? name : argument, fd);
    try {
        copy_all(from, fd, what, phylokit::usable_memory_bytes());
    }
    catch (...) {
        if (from != STDIN_FILENO)
            ::close(from);
        throw;
    }
    if (from != STDIN_FILENO)
        ::close(from);
    path_ = copy_->name();
    standard_input_ = standard_input;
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
