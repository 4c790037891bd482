/*
 * Defines the pnj subcommand: one table describes its options, and pnj_main uses that table to
 * turn the arguments into a pnj_request and runs run_pnj with it. Each option handler checks its
 * text, stores the value in the request and returns a refusal message, or an empty string when the
 * value is accepted. The order in pnj_main matters: arguments first, then the log file, the seed
 * and the run. The log is put in place last, and only after the run has returned exit_ok.
 */
#include "command.hpp"
#include "distance_arguments.hpp"
#include "pnj_run.hpp"
#include "process_split.hpp"
#include "replacing_file.hpp"
#include "replicate_arguments.hpp"
#include "subcommand_frame.hpp"
#include "terminal_progress.hpp"

#include <climits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const pnj_description =
    "Builds the tree of the nucleotide alignment in FILE (standard input when FILE is \"-\" or\n"
    "absent; FASTA, Stockholm or EMBL, as for distance, or with --states 12 a structure\n"
    "alignment read as pairsens reads it) by profile neighbour joining, in rounds. A round\n"
    "draws N bootstrap replicates of its leaves, turns each into distances, as distance\n"
    "computes them with the same options, and into a BIONJ tree, and builds the tree of the\n"
    "replicates' splits, as bootstrap --consensus does. Every largest clade of that tree\n"
    "whose inner nodes all reach the threshold becomes a profile, the per-site shares of the\n"
    "bases (or states) among its leaves, and one leaf of the next round, whose distances\n"
    "between profiles count the pairs their shares expect. The first round's leaves are the\n"
    "sequences, or the groups of --group beside the sequences of no group. The rounds end\n"
    "when no clade reaches the threshold, when three leaves are left, or after R rounds;\n"
    "standard output gets the last round's tree with every profile replaced by its clade,\n"
    "without lengths, each inner node labelled with the percentage of its own round's\n"
    "replicates that hold it (a whole number, rounded down), as one line of Newick text. With\n"
    "--threshold 101 and no groups that is the tree of bootstrap --consensus. The replicates\n"
    "are computed on all cores, and the same seed gives the same tree whatever their number;\n"
    "when standard error is a terminal, it shows how many replicates of the round are done.\n";

// A whole number from `low` to `high`, or nothing.
std::optional<unsigned long> bounded_number(const std::string& text, unsigned long low,
                                            unsigned long high)
{
    // Nineteen digits at most give 9999999999999999999, which is below 2^64 - 1, so std::stoul
    // cannot throw std::out_of_range where unsigned long has 64 bits. The digit test also keeps
    // out signs and leading blanks, which std::stoul would accept: it would turn "-1" into a huge
    // number.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long value = std::stoul(text);
    // Both bounds are allowed: with 0 and 101, "101" passes and "102" gives nothing.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// A run's options, how its replicates are drawn, and the file of the account of the rounds
// ("" for none).
struct pnj_request {
    // The option handlers do not set its replicates, seed and log; pnj_main fills them in once the
    // arguments are accepted.
    pnj_options options;
    replicate_request draw;
    std::string log;
};

// Built on the first call and kept for the life of the program; pnj_main and the overview entry
// share it. The order of the rows counts, because take_arguments checks values in table order and
// not as typed: with an empty --root followed by --threshold 200, the threshold is refused first.
const subcommand_table<pnj_request>& pnj_table()
{
    static const subcommand_table<pnj_request> table = [] {
        // These rows work on a replicate_request; the lambda shows them where that struct sits
        // inside a pnj_request.
        std::vector<option_row<pnj_request>> rows = shared_rows<pnj_request, replicate_request>(
            replicate_rows("pnj"), "", [](pnj_request& r) -> replicate_request& { return r.draw; });
        const std::vector<option_row<pnj_request>> own = {
            valued<pnj_request>(
                "--threshold", "T",
                "the support, in percent of a round's replicates, at which a clade\n"
                "becomes a profile: 75 by default, from 0 to 101 (none)",
                [](pnj_request& r, const std::string& text) -> std::string {
                    // A share of the replicates cannot exceed 100 percent, so 101 is the value
                    // that no clade reaches.
                    const std::optional<unsigned long> value = bounded_number(text, 0, 101);
                    if (!value)
                        return "--threshold needs a whole number from 0 to 101, not '" + text + "'";
                    r.options.threshold = static_cast<unsigned>(*value);
                    return "";
                }),
            valued<pnj_request>("--rounds", "R", "the number of rounds at most, 10 by default",
                                [](pnj_request& r, const std::string& text) -> std::string {
                                    const std::optional<unsigned long> value =
                                        bounded_number(text, 1, ULONG_MAX);
                                    if (!value)
                                        return "--rounds needs a whole number of 1 or more, not '" +
                                               text + "'";
                                    r.options.rounds = *value;
                                    return "";
                                }),
            valued<pnj_request>("--group", "FILE",
                                "make profiles of the groups in FILE before the first round, one\n"
                                "line of sequence names per group, separated by blanks (a name\n"
                                "with blanks in single quotes, '' for a quote); a group's\n"
                                "sequences hang from one node without a label",
                                [](pnj_request& r, const std::string& file) -> std::string {
                                    // "-" means standard input for the FILE argument, so it is
                                    // refused here instead of being taken as a file name.
                                    if (file.empty() || file == "-")
                                        return "--group needs a file, not '" + file + "'";
                                    r.options.groups_file = file;
                                    return "";
                                }),
            valued<pnj_request>("--log", "FILE",
                                "also write to FILE which clades became profiles in which round,\n"
                                "with their support; FILE is replaced only by a whole run",
                                [](pnj_request& r, const std::string& file) -> std::string {
                                    // Without this test, "-" would end up as a file of that name,
                                    // since replacing_file gives it no special meaning.
                                    if (file.empty() || file == "-")
                                        return "--log needs a file, not '" + file + "'";
                                    // Only the path is kept here. The file is made in pnj_main
                                    // after all the arguments have passed, so a usage error leaves
                                    // nothing behind on disk.
                                    r.log = file;
                                    return "";
                                }),
        };
        rows.insert(rows.end(), own.begin(), own.end());
        const auto distance = shared_rows<pnj_request, distance_options>(
            distance_rows(), "distance options",
            [](pnj_request& r) -> distance_options& { return r.options.distance; });
        rows.insert(rows.end(), distance.begin(), distance.end());
        // The tree has no lengths: of the tree options only a root on a leaf applies.
        option_row<pnj_request> root = valued<pnj_request>(
            "--root", "NAME",
            "root the tree on the branch of the leaf NAME, beside the rest of the\n"
            "tree; support labels move with their clades",
            [](pnj_request& r, const std::string& name) -> std::string {
                // No input has been read yet, so only an empty name can be refused here, not one
                // that the alignment lacks.
                if (name.empty())
                    return "--root needs the name of a leaf";
                r.options.shape.root = phylokit::tree_root::leaf;
                r.options.shape.root_leaf = name;
                return "";
            });
        // This row is added without shared_rows, which gets the family of the distance rows as an
        // argument, so its family is set by hand.
        root.described.family = "tree options";
        rows.push_back(std::move(root));
        return subcommand_table<pnj_request>({"pnj", pnj_description,
                                              "profile neighbour-joining tree with support",
                                              synopsis_values::names, 21},
                                             rows);
    }();
    return table;
}

int pnj_main(const std::vector<std::string>& args)
{
    pnj_request request;
    std::string file;
    if (const auto status = take_arguments(pnj_table(), args, request, file))
        return *status;
    // Declared before the run and outside the try block, so that it outlives every use of its
    // stream. Each return before the commit destroys it, which removes the temporary file.
    std::optional<replacing_file> log;
    // Under mpirun every rank runs the rounds; rank 0 alone writes the log.
    std::ostream discarded(nullptr);
    // A stream without a buffer drops what is written to it. The other ranks thus still pass a log
    // that is not null, as rank 0 does.
    if (!request.log.empty() && !process_split().is_first())
        request.options.log = &discarded;
    else if (!request.log.empty()) {
        // Made before any replicate is computed, so a path that cannot be written ends the run at
        // once and not after the work.
        try {
            log.emplace(request.log);
        }
        catch (const std::runtime_error& e) {
            write_message(e.what());
            return exit_rejected;
        }
        request.options.log = &log->stream();
    }
    request.options.replicates = request.draw.replicates;
    // When a seed is drawn, its line is printed here, before the progress line exists that it
    // could run into.
    request.options.seed = replicate_seed(request.draw, "pnj");
    terminal_progress context("pnj", "replicates");
    const int status = run_on_input(file, run_pnj, request.options, context);
    // A failed run leaves by this return, and so does a good one that has no log to put in place.
    if (status != exit_ok || !log)
        return status;
    // The tree is already on standard output by now, so a commit that fails changes only the exit
    // status and the message.
    try {
        log->commit();
    }
    catch (const std::runtime_error& e) {
        write_message(e.what());
        return exit_rejected;
    }
    return exit_ok;
}

} // namespace

// The overview is a lambda so that the table is not built until the entry is asked for or pnj
// itself runs.
command pnj_command()
{
    return {"pnj", [] { return overview_entry(pnj_table().described); }, pnj_main};
}
