#include "replacing_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& path, int error)
{
    throw std::runtime_error("Cannot write " + path + ": " + std::strerror(error));
}

} // namespace

replacing_file::replacing_file(const std::string& path) : path_(path)
{
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw std::runtime_error("Cannot write " + path + ": Not a regular file");
    // A symbolic link is written through: the file it names is replaced, and the link stays
    // (renaming onto the link itself would put a plain file in its place).
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target_ = resolved;
        std::free(resolved);
    }
    else {
        target_ = path;
    }
    temporary_ = target_ + ".XXXXXX";
    const int fd = ::mkstemp(temporary_.data());
    if (fd < 0)
        fail(path, errno);
    ::close(fd);
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        const int error = errno;
        std::remove(temporary_.c_str());
        fail(path, error);
    }
}

replacing_file::~replacing_file()
{
    if (!committed_)
        std::remove(temporary_.c_str());
}

void replacing_file::commit()
{
    out_.close();
    if (!out_)
        fail(path_, errno ? errno : EIO);
    // mkstemp makes the file for its owner alone; the result is an ordinary output file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary_.c_str(), 0666 & ~mask);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(path_, errno);
    committed_ = true;
}
