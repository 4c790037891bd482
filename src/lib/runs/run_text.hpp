#pragma once

#include "run_context.hpp"

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

// The shape of every tool run: reads the file at `path`, works as `options` say, reports to
// `context` and writes its text to `out`. Every rejection of the input comes before the first
// byte written; a stream error stops the writing and stays in the stream's state.
template <class Options>
using tool_run = void (*)(const std::string& path, const Options& options, std::ostream& out,
                          run_context& context);

// Appends what is written to a string: small pieces gather in a buffer, large blocks go
// straight into the string, so that the text is copied once, not through a string stream's
// buffer and out of it again.
class appending_string_buffer : public std::streambuf {
  public:
    explicit appending_string_buffer(std::string& text) : text_(text)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~appending_string_buffer() override { sync(); }
    appending_string_buffer(const appending_string_buffer&) = delete;
    appending_string_buffer& operator=(const appending_string_buffer&) = delete;

  protected:
    int_type overflow(int_type c) override
    {
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n <= epptr() - pptr()) {
            traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
        }
        else {
            sync();
            text_.append(s, static_cast<std::size_t>(n));
        }
        return n;
    }
    int sync() override
    {
        text_.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return 0;
    }

  private:
    std::string& text_;
    std::array<char, 4096> buffer_;
};

// The text that `run` writes, as one string; throws what the run throws.
template <class Options>
std::string run_text(tool_run<Options> run, const std::string& path, const Options& options,
                     run_context& context)
{
    std::string text;
    {
        appending_string_buffer appender(text);
        std::ostream out(&appender);
        run(path, options, out, context);
    }
    return text;
}

// The same with a context that shows nothing, never cancels and answers no.
template <class Options>
std::string run_text(tool_run<Options> run, const std::string& path, const Options& options)
{
    run_context quiet;
    return run_text(run, path, options, quiet);
}
