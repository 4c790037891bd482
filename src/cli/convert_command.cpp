/*
 * Turns the arguments of the convert subcommand into a call of run_convert. The table holds two
 * options of the same kind, made by format_option, each with its own list of accepted words;
 * required then marks the one that must be given. convert_main parses into a convert_options
 * through that table and, unless parsing already settled the exit status, passes it on to
 * run_on_input.
 */
#include "command.hpp"
#include "convert_run.hpp"
#include "subcommand_frame.hpp"

#include <string>
#include <vector>

namespace {

const char* const convert_description =
    "Reads the alignment in FILE (standard input when FILE is \"-\" or absent) and writes it\n"
    "to standard output in the format given by --to. Without --from, a text whose first\n"
    "non-blank character is \">\" is read as FASTA, one that starts with \"# STOCKHOLM\" as\n"
    "Stockholm, any other as EMBL; a text without any non-blank character is an empty\n"
    "alignment and gives no output. Sequences are written U as T and both gaps (\"-\", \".\")\n"
    "as \"-\"; FASTA in upper case, EMBL in lower case in the flat-file layout. An alignment\n"
    "holding a letter that is no nucleotide or ambiguity code, gap or \".\" is refused,\n"
    "naming the sequence and the site.\n";

// An option that must be given.
option_row<convert_options> required(option_row<convert_options> row)
{
    // The row comes in by value, so the mark lands on this copy alone, and the result can stand
    // directly in the table's list.
    row.described.required = true;
    return row;
}

// --to or --from, whose value names one of `formats`.
option_row<convert_options>
format_option(const char* name, const char* help, void (*set)(convert_options&, phylokit::FileType),
              const std::vector<word_meaning<phylokit::FileType>>& formats)
{
    // choice ties each word to its FileType and calls `set` with the one chosen. The refusal text
    // is replaced afterwards, because choice takes no wording of its own.
    option_row<convert_options> row =
        choice<convert_options, phylokit::FileType>(name, "FORMAT", help, set, formats);
    row.described.refusal = "unknown format '%v' for %o (use %w)";
    return row;
}

const subcommand_table<convert_options>& convert_table()
{
    // The lists differ on purpose: \"stockholm\" is a word of --from only, so \"--to stockholm\"
    // is refused while \"--from stockholm\" is taken. Without --from its setter does not run and
    // o.from keeps its initial value.
    static const subcommand_table<convert_options> table(
        {"convert", convert_description, "alignment in FASTA or EMBL", synopsis_values::words, 17},
        {
            required(format_option(
                "--to", "fasta or embl: the format to write",
                [](convert_options& o, phylokit::FileType f) { o.to = f; },
                {{"fasta", phylokit::FileType::fasta}, {"embl", phylokit::FileType::embl}})),
            format_option("--from",
                          "fasta, embl or stockholm: the format to read, instead of guessing it",
                          [](convert_options& o, phylokit::FileType f) { o.from = f; },
                          {{"fasta", phylokit::FileType::fasta},
                           {"embl", phylokit::FileType::embl},
                           {"stockholm", phylokit::FileType::stockholm}}),
        });
    return table;
}

int convert_main(const std::vector<std::string>& args)
{
    convert_options options;
    std::string file;
    // A status here means there is nothing left to run, so the command ends before run_on_input is
    // reached.
    if (const auto status = take_arguments(convert_table(), args, options, file))
        return *status;
    terminal_progress context;
    return run_on_input(file, run_convert, options, context);
}

} // namespace

command convert_command()
{
    return {"convert", [] { return overview_entry(convert_table().described); }, convert_main};
}
