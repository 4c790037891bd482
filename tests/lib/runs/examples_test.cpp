// The runs on the files of examples/ give what helixor-cli is known to write for them.

#include "bootstrap_run.hpp"
#include "cbcmap_run.hpp"
#include "cbctree_run.hpp"
#include "convert_run.hpp"
#include "distance_run.hpp"
#include "example_files.hpp"
#include "foldconv_run.hpp"
#include "pairgrove_run.hpp"
#include "pairsens_run.hpp"
#include "parse_distance_matrix.hpp"
#include "pnj_run.hpp"
#include "recording_progress.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The directed definition is the default; a single case below asks for the symmetric one.
pairsens_options pairsens(pairsens_output output,
                          cbc_definition definition = cbc_definition::directed)
{
    pairsens_options options;
    options.output = output;
    options.definition = definition;
    return options;
}

bootstrap_options seeded_bootstrap(bool consensus = false)
{
    // Bootstrap output depends on the random draws, so a fixed seed is what makes it comparable
    // with a stored file. Changing the seed or the number of replicates calls for new expected
    // outputs.
    bootstrap_options options;
    options.seed = 3;
    options.replicates = 10;
    options.consensus = consensus;
    return options;
}

// Every tool has its own options type; wrapping run and options in a std::function that takes only
// the path lets one table hold them all.
struct example_case {
    const char* example;
    std::function<std::string(const std::string& path)> run;
    std::string expected;
};

template <class Options>
std::function<std::string(const std::string&)> text_of(tool_run<Options> run, Options options)
{
    // Both are captured by value because the returned function is called after the temporaries
    // passed in, such as foldconv_options(), are gone.
    return [run, options](const std::string& path) { return run_text(run, path, options); };
}

TEST(ExampleRuns, GiveTheKnownOutputs)
{
    const auto matrix = pairsens(pairsens_output::matrix);
    // The two hairpins rows cover both directions of foldconv, and the CT file has to give exactly
    // the example bracket file. Four its2 files in different formats share one expected matrix, so
    // the result must not depend on the format read. The empty source format in the convert row
    // leaves detection to the run.
    const example_case cases[] = {
        {"hairpins.bdb", text_of(run_foldconv, foldconv_options()),
         expected_output("hairpins.foldconv")},
        {"hairpins.ct", text_of(run_foldconv, foldconv_options()), example_text("hairpins.bdb")},
        {"its2.bdb", text_of(run_pairsens, matrix), expected_output("its2.pairsens")},
        {"its2_forester.txt", text_of(run_pairsens, matrix), expected_output("its2.pairsens")},
        {"its2_marna.txt", text_of(run_pairsens, matrix), expected_output("its2.pairsens")},
        {"its2.sto", text_of(run_pairsens, matrix), expected_output("its2.pairsens")},
        {"its2.bdb",
         text_of(run_pairsens, pairsens(pairsens_output::matrix, cbc_definition::symmetric)),
         expected_output("its2.pairsens-symmetric")},
        {"its2.bdb", text_of(run_pairsens, pairsens(pairsens_output::hemi)),
         expected_output("its2.pairsens-hemi")},
        {"its2.bdb", text_of(run_pairsens, pairsens(pairsens_output::groups)),
         expected_output("its2.pairsens-groups")},
        {"its2.bdb", text_of(run_pairsens, pairsens(pairsens_output::report)),
         expected_output("its2.pairsens-report")},
        {"cbc_matrix.txt", text_of(run_pairgrove, pairgrove_options(parse_distance_matrix)),
         expected_output("cbc_matrix.pairgrove")},
        {"nucleotides.fasta", text_of(run_convert, convert_options{{}, phylokit::FileType::embl}),
         expected_output("nucleotides.convert-embl")},
        {"nucleotides.fasta", text_of(run_distance, distance_options()),
         expected_output("nucleotides.distance")},
        {"nucleotides.fasta", text_of(run_bootstrap, seeded_bootstrap()),
         expected_output("nucleotides.bootstrap-seed3")},
        {"nucleotides.fasta", text_of(run_bootstrap, seeded_bootstrap(true)),
         expected_output("nucleotides.bootstrap-seed3-consensus")},
    };
    for (const example_case& c : cases) {
        SCOPED_TRACE(c.example);
        EXPECT_EQ(c.run(example_path(c.example)), c.expected);
    }
}

// The window's status bar says how many records a run read; each run says so once, after
// reading and before its output.
TEST(ExampleRuns, SayHowManyRecordsTheyRead)
{
    cbctree_options tree;
    tree.replicates = 2;
    // Declared at the level of the test because the map options keep only its path and the file is
    // read later, when the cases run. The tree has four leaves, matching the four records of
    // its2.bdb.
    const temp_file tree_file("((Chlamydomonas_reinhardtii,Gonium_pectorale),"
                              "Chlamydomonas_incerta,Volvox_carteri);\n");
    cbcmap_options map;
    map.tree = tree_file.path();
    pnj_options pnj;
    pnj.replicates = 2;
    struct read_case {
        const char* example;
        std::function<void(const std::string& path, run_context& context)> run;
        unsigned long records;
    };
    // A generic lambda serves here in place of text_of, since these runs also need a context. The
    // returned text is dropped: only what the context was told matters.
    const auto with = [](auto run, auto options) {
        return [run, options](const std::string& path, run_context& context) {
            run_text(run, path, options, context);
        };
    };
    // Replicates do not enter the count: cbctree and pnj are set to two of them and still have to
    // report 4 and 6 records.
    const read_case cases[] = {
        {"hairpins.ct", with(run_foldconv, foldconv_options()), 4},
        {"hairpins.bdb", with(run_foldconv, foldconv_options()), 4},
        {"its2.bdb", with(run_pairsens, pairsens(pairsens_output::report)), 4},
        {"its2_marna.txt", with(run_pairsens, pairsens(pairsens_output::matrix)), 4},
        {"cbc_matrix.txt", with(run_pairgrove, pairgrove_options(parse_distance_matrix)), 5},
        {"its2.bdb", with(run_cbctree, tree), 4},
        {"its2.bdb", with(run_cbcmap, map), 4},
        {"nucleotides.fasta", with(run_pnj, pnj), 6},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.example);
        // A fresh context for each case keeps the counts of earlier runs out of the comparison.
        recording_progress context;
        c.run(example_path(c.example), context);
        // Comparing with a list of one element checks the number and also that it was told exactly
        // once.
        EXPECT_EQ(context.read, std::vector<unsigned long>{c.records});
    }
}

} // namespace
