#include "cbctree_run.hpp"

#include "alignment_check.hpp"
#include "alignment_pairs.hpp"
#include "bionj_clean.hpp"
#include "bootstrap.hpp"
#include "cbcs.hpp"
#include "countedsets.hpp"
#include "newick_writer.hpp"
#include "packed_splits.hpp"
#include "pair_iterator.hpp"
#include "parallel_for.hpp"
#include "replicate_tally.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "shaped_tree.hpp"
#include "shared_work.hpp"
#include "split_support.hpp"
#include "work_share.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using records_view = pairwise_view<sequence_list>;
using record_names = name_data<base_adaptor<sequence_list>>;

// A record's base pair at one pair column: the record and the code of its two bases.
struct held_pair {
    unsigned long record;
    std::uint32_t bases;
};

// The base pairs of an alignment gathered by pair column, the unit that a replicate draws: for
// every (opening, closing) pair of columns that some record holds as a base pair, the records
// that hold it, in record order. Two records share a base pair exactly when both are listed at
// one pair column, so the CBCs of every two records are counted column by column.
template <class Column> class pair_columns {
  public:
    explicit pair_columns(const phylokit::detail::alignment_pairs<Column>& all)
    {
        std::vector<std::pair<Column, Column>> columns;
        for (const auto& p : all.pairs)
            columns.emplace_back(p.open, p.close);
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        holders_.resize(columns.size());
        for (unsigned long r = 0; r + 1 < all.first.size(); ++r)
            for (std::size_t k = all.first[r]; k < all.first[r + 1]; ++k) {
                const auto& p = all.pairs[k];
                const auto at = std::lower_bound(columns.begin(), columns.end(),
                                                 std::make_pair(p.open, p.close));
                holders_[static_cast<std::size_t>(at - columns.begin())].push_back({r, p.bases});
            }
    }

    std::size_t size() const { return holders_.size(); }

    // Fills `matrix` (n by n, replaced) with the CBCs of every two records, pair column c
    // counting weights[c] times. `rate(x, y)` rates the earlier record's bases x against the
    // later record's bases y, 1 for a CBC.
    template <class Rate>
    void count(const std::vector<unsigned long>& weights, const Rate& rate, unsigned long n,
               tMatrix<double>& matrix) const
    {
        matrix = tMatrix<double>(n, n);
        for (std::size_t c = 0; c < holders_.size(); ++c) {
            const unsigned long weight = weights[c];
            if (weight == 0)
                continue;
            const std::vector<held_pair>& held = holders_[c];
            for (std::size_t a = 0; a < held.size(); ++a)
                for (std::size_t b = a + 1; b < held.size(); ++b)
                    if (rate(held[a].bases, held[b].bases) == 1)
                        matrix(held[a].record, held[b].record) += static_cast<double>(weight);
        }
        for (unsigned long i = 0; i < n; ++i)
            for (unsigned long j = i + 1; j < n; ++j)
                matrix(j, i) = matrix(i, j);
    }

  private:
    std::vector<std::vector<held_pair>> holders_;
};

// The BIONJ tree of the CBC counts of `all`, its inner edges labelled with their support among
// the replicates.
template <class Column, class Classifier>
newick_tree supported_tree(const phylokit::detail::alignment_pairs<Column>& all,
                           const Classifier& classifier, const std::vector<std::string>& names,
                           const cbctree_options& options, run_context& context)
{
    const unsigned long n = names.size();
    const pair_columns<Column> columns(all);
    // Ratings by lookup where the codes are few, as they are for nucleotide letters.
    const std::vector<unsigned char> table = phylokit::detail::rating_table(all, classifier);
    const std::size_t codes = all.bases.size();
    const auto rate = [&](std::uint32_t x, std::uint32_t y) -> int {
        if (!table.empty())
            return table[x * codes + y];
        return classifier(all.bases[x].first, all.bases[x].second, all.bases[y].first,
                          all.bases[y].second);
    };

    ProgressSink quiet;
    tMatrix<double> matrix;
    columns.count(std::vector<unsigned long>(columns.size(), 1), rate, n, matrix);
    std::vector<std::uint32_t> data_taxa;
    newick_tree data = phylokit::bionj(std::move(matrix), names, data_taxa, quiet);
    {
        newick_tree probe = data;
        shape_or_refuse(probe, options.shape);
    }

    unsigned threads = options.threads;
    if (threads == 0)
        threads = phylokit::usable_cores();
    const unsigned long replicates = options.replicates;
    // This process's replicates; alone, all of them.
    phylokit::work_split& split = context.split();
    const phylokit::index_range share =
        phylokit::even_share(replicates, split.rank(), split.ranks());
    context.begin(share.size());
    replicate_tally tally(context, share.size());
    const auto make_worker = [&] {
        phylokit::CountedSets* splits = &tally.worker_sets();
        return
            [&, splits, weights = std::vector<unsigned long>(), taxa = std::vector<std::uint32_t>(),
             counts = tMatrix<double>()](unsigned long k, phylokit::loop_state& state) mutable {
                const unsigned long r = share.first + k;
                std::mt19937 generator = phylokit::replicate_generator(options.seed, r);
                weights.assign(columns.size(), 0);
                phylokit::impl::generate_random_numbers(weights, generator);
                columns.count(weights, rate, n, counts);
                ProgressSink silent;
                const newick_tree tree = phylokit::bionj(counts, names, taxa, silent);
                phylokit::count_tree_splits(tree, taxa, n, *splits);
                tally.finish_one(state);
            };
    };
    const auto draw_share = [&]() -> std::string {
        if (!phylokit::parallel_for(share.size(), threads, make_worker))
            throw run_cancelled();
        tally.tell_all_done();
        if (split.ranks() == 1)
            return "";
        phylokit::part_writer part;
        pack_splits(tally.take_all(), part);
        return std::move(part.written());
    };
    std::vector<std::string> parts = gathered_parts(split, draw_share);
    if (!split.is_first())
        return newick_tree();

    phylokit::CountedSets splits;
    if (split.ranks() > 1)
        for (const std::string& own : parts) {
            phylokit::part_reader part(own);
            add_packed_splits(part, splits);
        }
    else
        splits = tally.take_all();
    phylokit::label_support(data, data_taxa, n, splits, replicates);
    shape_or_refuse(data, options.shape);
    return data;
}

} // namespace

void run_cbctree(const std::string& path, const cbctree_options& options, std::ostream& out,
                 run_context& context)
{
    const sequence_list sequences = read_structure_alignment(path);
    context.records_read(sequences.size());
    const records_view view(sequences);
    options.columns.check_within(phylokit::check_alignment(view));
    if (sequences.size() < 3)
        throw run_failure("Failure", "A CBC tree needs at least 3 records; the alignment has " +
                                         std::to_string(sequences.size()) + ".");
    // The names as pairsens's matrix prints them, which pairgrove reads back.
    std::vector<std::string> names;
    const record_names records(sequences);
    for (auto name = records.name_begin(); name != records.name_end(); ++name)
        names.push_back(phylokit::printed_name(*name));

    newick_tree tree;
    with_cbc_classifier(options.definition, [&](const auto& classifier) {
        phylokit::detail::with_alignment_pairs(
            view, options.columns, phylokit::detail::gap_free_positions::skip,
            [&](const auto& all) {
                tree = supported_tree(all, classifier, names, options, context);
            });
    });
    // Under mpirun the other ranks only drew their replicates for rank 0.
    if (!context.split().is_first())
        return;
    // The tree is written whole once it is made, so that no failure follows a part of it.
    std::ostringstream text;
    phylokit::write_newick(text, tree);
    out << text.str();
}
