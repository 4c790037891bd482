/*
 * Gives an input one path that can be read more than once. A regular file keeps its own name;
 * standard input, pipes, sockets and character devices are first copied to a temporary file that
 * is already unlinked and lives through its descriptor. In a run of several ranks,
 * input_file::shared lets the first rank read the input and broadcast its bytes, and the others
 * write them to temporary files of their own. Each rank makes exactly one broadcast call there,
 * also on failure, so that none is left waiting.
 */
#include "input_file.hpp"

#include "matrix_memory.hpp"
#include "run_failure.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string temporary_directory()
{
    // An empty TMPDIR counts as unset; otherwise the template would begin with \"/\" and the file
    // would land in the root folder.
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string system_reason(int code)
{
    // strerror(0) would describe success, which makes no sense in an error message.
    return code != 0 ? std::strerror(code) : "unknown error";
}

// Whether `argument` names something to be read as a stream: a pipe, a socket or a device.
bool is_stream(const std::string& argument)
{
    struct stat status;
    // When stat fails, say for a missing file, the answer is false: the constructor then keeps the
    // path as it is, and the error shows up where the file is opened. stat follows symbolic links,
    // so a link to a pipe counts as a pipe.
    return ::stat(argument.c_str(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Writes `size` bytes from `data` to `to`, the temporary file that copies `what`.
void write_all(int to, const char* data, std::size_t size, const std::string& what)
{
    for (const char* at = data; at != data + size;) {
        // write may take fewer bytes than offered, so each round offers only the rest: after 40 of
        // 100 bytes, the next call gets 60.
        const ssize_t put = ::write(to, at, static_cast<std::size_t>(data + size - at));
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno and would repeat forever, so it is treated as a failure and
        // reported as a full disk.
        if (put <= 0)
            throw std::runtime_error("Could not copy " + what + " to a temporary file: " +
                                     system_reason(put < 0 ? errno : ENOSPC));
        at += put;
    }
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
        // A limit of 0 means no limit. The test comes before the write, so the copy never grows
        // past the limit: with a limit of 100000, a first read of 65536 bytes is written, and a
        // second of the same size makes 131072 and throws.
        if (limit != 0 && copied > limit)
            throw std::runtime_error(
                "Could not copy " + what + ": it holds more than " +
                std::to_string(limit / (1024 * 1024)) +
                " MB, the memory this run may take; give it as a file instead");
        write_all(to, buffer, static_cast<std::size_t>(got), what);
    }
}

// A new temporary file, open for reading and writing, already gone from its folder: the open
// file lives as long as its descriptor. Its name goes to `name`.
int unlinked_temporary_file(const std::string& what, std::string& name)
{
    name = temporary_directory() + "/helixor-cli-XXXXXX";
    // mkstemp replaces the six X in place, so it needs the string's own buffer, and `name` then
    // holds the real name.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("Could not create a temporary file for " + what + ": " +
                                 system_reason(errno));
    ::unlink(name.c_str());
    return fd;
}

// The whole of the file that `name` stands for, or nothing when it cannot be read.
std::optional<std::string> whole_file(const std::string& name)
{
    // The name of a copy cannot be opened directly: its file is unlinked, or the name is that of
    // the stream already read. path_to_open supplies what to open instead.
    std::ifstream file(detail::path_to_open(name), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return text;
}

} // namespace

input_file::input_file(const std::string& argument) : path_(argument)
{
    const bool standard_input = argument == "-" || argument.empty();
    // path_ already holds the argument, and no copy is made.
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
    std::string name;
    // Plain descriptors have no destructor, so each failure below closes `from` by hand, except
    // when it is the process's own standard input, which was not opened here.
    int fd = -1;
    try {
        fd = unlinked_temporary_file(what, name);
    }
    catch (...) {
        if (from != STDIN_FILENO)
            ::close(from);
        throw;
    }
    // A stream keeps the user's name for it; standard input has none, so it goes by the temporary
    // name, which naming_standard_input can later replace in messages.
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
    // An empty path would be found at every position, and the loop would fill the message with
    // insertions.
    if (temporary_path.empty())
        return message;
    static const std::string shown = "standard input";
    // The search goes on behind the inserted words, so they are not searched again and the loop
    // ends even if the path occurs within them.
    for (std::string::size_type at = message.find(temporary_path); at != std::string::npos;
         at = message.find(temporary_path, at + shown.size()))
        message.replace(at, temporary_path.size(), shown);
    return message;
}

std::unique_ptr<input_file> input_file::shared(const std::string& argument,
                                               phylokit::work_split& split)
{
    if (split.ranks() == 1)
        return std::make_unique<input_file>(argument);
    // Rank 0 sends "+" and the input's bytes, or "-" when it has none to send.
    if (split.is_first()) {
        std::unique_ptr<input_file> input;
        std::optional<std::string> text;
        // The other ranks are already waiting for a broadcast, so a failure is announced to them
        // before it is thrown on here.
        try {
            input = std::make_unique<input_file>(argument);
            text = whole_file(input->path());
        }
        catch (...) {
            split.broadcast("-");
            throw;
        }
        // The leading sign tells an empty input, sent as \"+\", from a failed one, sent as \"-\";
        // \"ACGT\" goes out as \"+ACGT\".
        split.broadcast(text ? "+" + *text : "-");
        return input;
    }
    std::string sent = split.broadcast("");
    if (sent.empty() || sent[0] != '+')
        throw run_failure("Failure", "The first rank could not read the input");
    sent.erase(0, 1);
    const bool standard_input = argument == "-" || argument.empty();
    const std::string what = standard_input ? "standard input" : argument;
    // The constructor that takes an argument would open and read the input on this rank too, so an
    // empty object is made and its members are filled by hand.
    std::unique_ptr<input_file> input(new input_file());
    std::string name;
    const int fd = unlinked_temporary_file(what, name);
    // The same choice of name as in the constructor, so messages name the input alike on every
    // rank.
    input->copy_ = std::make_unique<open_file_name>(standard_input ? name : argument, fd);
    write_all(fd, sent.data(), sent.size(), what);
    input->path_ = input->copy_->name();
    input->standard_input_ = standard_input;
    return input;
}
