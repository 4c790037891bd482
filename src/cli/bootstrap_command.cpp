#include "bootstrap_run.hpp"
#include "command.hpp"
#include "distance_arguments.hpp"
#include "process_split.hpp"
#include "replacing_file.hpp"
#include "replicate_arguments.hpp"
#include "subcommand_frame.hpp"
#include "terminal_progress.hpp"
#include "tree_shape_arguments.hpp"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const bootstrap_description =
    "Draws N bootstrap replicates of the nucleotide alignment in FILE (standard input when\n"
    "FILE is \"-\" or absent; FASTA, Stockholm or EMBL, as for distance): each replicate has\n"
    "as many sites as the alignment, drawn at random with replacement. Every replicate is\n"
    "turned into distances, as distance computes them with the same options, and into a\n"
    "BIONJ tree. Standard output gets the BIONJ tree of the alignment itself, as distance and\n"
    "pairgrove give it, with its branch lengths, every inner edge labelled with the\n"
    "percentage of replicates whose tree holds its split (a whole number, rounded down), as\n"
    "one line of Newick text. The replicates are computed on all cores, and the same seed\n"
    "gives the same tree whatever their number; when standard error is a terminal, it shows\n"
    "how many replicates are done. A pair too divergent for the model gets the cap (see\n"
    "--saturated); standard error then says so, for the alignment and for how many\n"
    "replicates. Under gtr without --rates, the rate matrix is estimated once, from the\n"
    "whole alignment. With --states 12, FILE is a structure alignment, as for distance.\n";

// A run's options, how its replicates are drawn, and the file of the
// replicates' trees ("" for none).
struct bootstrap_request {
    bootstrap_options options;
    replicate_request draw;
    std::string support_trees;
};

const subcommand_table<bootstrap_request>& bootstrap_table()
{
    static const subcommand_table<bootstrap_request> table = [] {
        std::vector<option_row<bootstrap_request>> rows =
            shared_rows<bootstrap_request, replicate_request>(
                replicate_rows("bootstrap"), "",
                [](bootstrap_request& r) -> replicate_request& { return r.draw; });
        const std::vector<option_row<bootstrap_request>> own = {
            flag<bootstrap_request>("--consensus",
                                    "write the greedy consensus of the replicates' splits\n"
                                    "instead, without lengths, the first sequence beside the\n"
                                    "clusters that hold the others",
                                    [](bootstrap_request& r) { r.options.consensus = true; }),
            flag<bootstrap_request>("--node-ids",
                                    "with --consensus: each inner node's creation number as an\n"
                                    "NHX comment [&&NHX:ID=k], which tree readers skip",
                                    [](bootstrap_request& r) { r.options.node_ids = true; }),
            valued<bootstrap_request>(
                "--support-trees", "FILE",
                "also write the replicates' own trees to FILE, one Newick line\n"
                "each, in replicate order; FILE is replaced only by a whole run",
                [](bootstrap_request& r, const std::string& file) -> std::string {
                    if (file.empty() || file == "-")
                        return "--support-trees needs a file, not '" + file + "'";
                    r.support_trees = file;
                    return "";
                }),
        };
        rows.insert(rows.end(), own.begin(), own.end());
        const auto distance = shared_rows<bootstrap_request, distance_options>(
            distance_rows(), "distance options",
            [](bootstrap_request& r) -> distance_options& { return r.options.distance; });
        rows.insert(rows.end(), distance.begin(), distance.end());
        const auto shape = shared_rows<bootstrap_request, phylokit::tree_shape>(
            tree_shape_rows(), "tree options",
            [](bootstrap_request& r) -> phylokit::tree_shape& { return r.options.shape; });
        rows.insert(rows.end(), shape.begin(), shape.end());
        return subcommand_table<bootstrap_request>({"bootstrap", bootstrap_description,
                                                    "bootstrap tree of an alignment with support",
                                                    synopsis_values::names, 21},
                                                   rows);
    }();
    return table;
}

// The usage error of options that have no effect together, or "".
std::string combination_refusal(const bootstrap_options& options)
{
    if (options.node_ids && !options.consensus)
        return "--node-ids needs --consensus";
    if (!options.consensus)
        return "";
    // The consensus tree has no branch lengths: only its root can be chosen.
    if (options.shape.negative == phylokit::negative_lengths::zero)
        return "--negative zero has no effect with --consensus, whose tree has no lengths";
    if (options.shape.collapse_zero)
        return "--collapse-zero has no effect with --consensus, whose tree has no lengths";
    if (options.shape.root == phylokit::tree_root::midpoint)
        return "--root midpoint needs branch lengths, which the tree of --consensus has not";
    return "";
}

int bootstrap_main(const std::vector<std::string>& args)
{
    bootstrap_request request;
    std::string file;
    if (const auto status = take_arguments(bootstrap_table(), args, request, file))
        return *status;
    if (const std::string refusal = combination_refusal(request.options); !refusal.empty())
        return usage_error("bootstrap: " + refusal);
    std::optional<replacing_file> support_trees;
    // Under mpirun the other ranks send their trees to rank 0, which alone writes the file.
    std::ostream discarded(nullptr);
    if (!request.support_trees.empty() && !process_split().is_first())
        request.options.support_trees = &discarded;
    else if (!request.support_trees.empty()) {
        try {
            support_trees.emplace(request.support_trees);
        }
        catch (const std::runtime_error& e) {
            write_message(e.what());
            return exit_rejected;
        }
        request.options.support_trees = &support_trees->stream();
    }
    request.options.replicates = request.draw.replicates;
    request.options.seed = replicate_seed(request.draw, "bootstrap");
    terminal_progress context("bootstrap", "replicates");
    const int status = run_on_input(file, run_bootstrap, request.options, context);
    if (status != exit_ok || !support_trees)
        return status;
    try {
        support_trees->commit();
    }
    catch (const std::runtime_error& e) {
        write_message(e.what());
        return exit_rejected;
    }
    return exit_ok;
}

} // namespace

command bootstrap_command()
{
    return {"bootstrap", [] { return overview_entry(bootstrap_table().described); },
            bootstrap_main};
}
