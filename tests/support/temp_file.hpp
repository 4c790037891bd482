#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

// The platform's temporary directory: TMPDIR when it is set, else /tmp.
inline std::string temp_directory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// A file of its own, under a name that no other file has (mkstemp), holding exactly the given
// bytes, removed when the object goes. Tests, fuzz targets and benchmarks all write their
// inputs through it, so that runs at the same time never share a file.
class temp_file {
  public:
    explicit temp_file(const std::string& content, const std::string& directory = temp_directory())
        : path_(directory + "/helixor-XXXXXX")
    {
        int fd = mkstemp(path_.data());
        if (fd < 0)
            throw std::runtime_error("cannot create a temporary file in " + directory);
        ::close(fd);
        write(content);
    }
    ~temp_file() { std::remove(path_.c_str()); }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;

    const std::string& path() const { return path_; }

    // Replaces the content by exactly these bytes; returns the path.
    const std::string& write(const std::string& content)
    {
        return write(content.data(), content.size());
    }
    const std::string& write(const void* data, std::size_t size)
    {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        const bool written = f && std::fwrite(data, 1, size, f) == size;
        if (!f || std::fclose(f) != 0 || !written)
            throw std::runtime_error("cannot write " + path_);
        return path_;
    }

  private:
    std::string path_;
};

// Every "\n" of a text replaced by "\r\n".
inline std::string with_crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
