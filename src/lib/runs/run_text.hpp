#pragma once

#include "run_context.hpp"

#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/stream.hpp>
#include <iosfwd>
#include <string>

// The shape of every tool run: reads the file at `path`, works as `options` say, reports to
// `context` and writes its text to `out`. Every rejection of the input comes before the first
// byte written; a stream error stops the writing and stays in the stream's state.
template <class Options>
using tool_run = void (*)(const std::string& path, const Options& options, std::ostream& out,
                          run_context& context);

// The text that `run` writes, as one string; throws what the run throws.
template <class Options>
std::string run_text(tool_run<Options> run, const std::string& path, const Options& options,
                     run_context& context)
{
    // The text goes straight into the string that is returned, not through a string stream's
    // buffer and a copy of it.
    std::string text;
    {
        boost::iostreams::stream<boost::iostreams::back_insert_device<std::string>> out(text);
        run(path, options, out, context);
        out.flush();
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
