#pragma once

#include <algorithm>
#include <cstddef>
#include <ios>
#include <streambuf>
#include <string>

// A stream buffer that takes `room` bytes, then fails: a full disk or a closed pipe, for the
// writers that must stop at a stream error.
class full_buffer : public std::streambuf {
  public:
    explicit full_buffer(std::size_t room) : room_(room) {}
    std::string taken;

  protected:
    std::streamsize xsputn(const char* s, std::streamsize count) override
    {
        const auto n = std::min(static_cast<std::size_t>(count), room_ - taken.size());
        taken.append(s, n);
        return static_cast<std::streamsize>(n);
    }
    int_type overflow(int_type) override { return traits_type::eof(); }

  private:
    std::size_t room_;
};
