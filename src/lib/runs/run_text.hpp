#pragma once

#include "run_context.hpp"

#include <array>
#include <new>
#include <ostream>
#include <streambuf>
#include <stdexcept>
#include <string>

// The shape of every tool run: reads the file at `path`, works as `options` say, reports to
// `context` and writes its text to `out`. Every rejection of the input comes before the first
// byte written; a stream error stops the writing and stays in the stream's state.
template <class Options>
using tool_run = void (*)(const std::string& path, const Options& options, std::ostream& out,
                          run_context& context);

// Appends what is written to a string: small pieces gather in a buffer, large blocks go
// straight into the string, so that the text is copied once, not through a string stream's
// buffer and out of it again. A stream swallows what its buffer throws, so a string that
// cannot grow (no memory left) is remembered instead: the text is then cut, and failed() says
// so.
class appending_string_buffer : public std::streambuf {
  public:
    explicit appending_string_buffer(std::string& text) : text_(text)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~appending_string_buffer() override { sync(); }
    appending_string_buffer(const appending_string_buffer&) = delete;
    appending_string_buffer& operator=(const appending_string_buffer&) = delete;

    bool failed() const { return failed_; }

  protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n <= epptr() - pptr()) {
            traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        if (sync() != 0 || !append(s, static_cast<std::size_t>(n)))
            return 0;
        return n;
    }
    int sync() override
    {
        const bool appended = append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return appended ? 0 : -1;
    }

  private:
    bool append(const char* s, std::size_t n)
    {
        if (failed_)
            return false;
        try {
            text_.append(s, n);
        }
        catch (const std::bad_alloc&) {
            failed_ = true;
        }
        catch (const std::length_error&) {
            failed_ = true;
        }
        return !failed_;
    }

    std::string& text_;
    std::array<char, 4096> buffer_;
    bool failed_ = false;
};

// The text that `write` writes to the stream it is given, as one string. Throws what `write`
// throws, and std::bad_alloc when the text could not be held whole, so that no caller ever
// takes a cut text for the whole.
template <class Write> std::string written_text(Write&& write)
{
    std::string text;
    appending_string_buffer appender(text);
    std::ostream out(&appender);
    write(out);
    if (appender.pubsync() != 0 || appender.failed())
        throw std::bad_alloc();
    return text;
}

// The text that `run` writes, as one string; throws what the run throws, and std::bad_alloc
// when the text could not be held whole.
template <class Options>
std::string run_text(tool_run<Options> run, const std::string& path, const Options& options,
                     run_context& context)
{
    return written_text([&](std::ostream& out) { run(path, options, out, context); });
}

// The same with a context that shows nothing, never cancels and answers no.
template <class Options>
std::string run_text(tool_run<Options> run, const std::string& path, const Options& options)
{
    run_context quiet;
    return run_text(run, path, options, quiet);
}
