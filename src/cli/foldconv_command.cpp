/*
 * Turns the arguments of the foldconv subcommand into a call of run_foldconv. The two flags take
 * different ways: --lenient goes into the options that the conversion reads, while --keep-partial
 * goes into the context object, which answers when the conversion asks whether to go on.
 * foldconv_main therefore has to parse first and build the context from the result.
 */
#include "command.hpp"
#include "foldconv_run.hpp"
#include "run_failure.hpp"
#include "subcommand_frame.hpp"

#include <string>
#include <vector>

namespace {

const char* const foldconv_description =
    "Converts CT text into bracket-dot-bracket text, or bracket-dot-bracket text or a\n"
    "Stockholm alignment into CT text, depending on which reader accepts FILE (standard\n"
    "input when FILE is \"-\" or absent; tried in this order). The converted text goes to\n"
    "standard output.\n";

struct foldconv_request {
    foldconv_options options;
    // Kept beside the options, not in them, because only the command's own context uses it. False
    // by default, so a damaged entry stops the run unless the user asked otherwise.
    bool keep_partial = false;
};

const subcommand_table<foldconv_request>& foldconv_table()
{
    // Both setters only ever switch something on, so giving a flag twice is the same as giving it
    // once, and leaving it out keeps the initial value.
    static const subcommand_table<foldconv_request> table(
        {"foldconv", foldconv_description,
         "CT -> bracket-dot-bracket, or bracket-dot-bracket -> CT", synopsis_values::words, 18},
        {
            flag<foldconv_request>(
                "--keep-partial",
                "when a later CT entry is damaged, convert the complete entries before\n"
                "it instead of stopping with the question \"Continue to Transform?\"",
                [](foldconv_request& r) { r.keep_partial = true; }),
            flag<foldconv_request>(
                "--lenient",
                "also read CT text as other programs write it: a header of the base\n"
                "count alone or with a title and no energy field, base lines of more\n"
                "than six columns, blank lines and \"#\" comment lines around entries",
                [](foldconv_request& r) { r.options.reading = ct_reading::lenient; }),
        });
    return table;
}

// Nobody is there to answer the partial-read question: --keep-partial answers yes beforehand;
// without it the question's text is the rejection.
class partial_read_answer : public terminal_progress {
  public:
    explicit partial_read_answer(bool keep_partial) : keep_partial_(keep_partial) {}
    bool ask(const std::string& question) override
    {
        // The answer is never false: a refusal leaves by exception, which carries the question as
        // its message and ends the conversion at the point where it was asked.
        if (!keep_partial_)
            throw run_failure("Continue transform?", question);
        return true;
    }

  private:
    bool keep_partial_;
};

int foldconv_main(const std::vector<std::string>& args)
{
    foldconv_request request;
    std::string file;
    if (const auto status = take_arguments(foldconv_table(), args, request, file))
        return *status;
    // Has to outlive the run below, which asks its questions through this object.
    partial_read_answer context(request.keep_partial);
    // CT text written from a long structure is many times the size of its input, so it goes
    // out as it is made.
    return run_on_input(file, run_foldconv, request.options, context);
}

} // namespace

command foldconv_command()
{
    return {"foldconv", [] { return overview_entry(foldconv_table().described); }, foldconv_main};
}
