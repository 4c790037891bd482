// The pairSens pipeline: the three readers in their order, CBC counting on one and on two
// threads against a pair-by-pair count with get_next_brace_pair, and the printed matrix, as a
// string and streamed, against a layout built here, read back by the matrix reader whatever the
// names.

#include "alignment_check.hpp"
#include "bracket_kinds.hpp"
#include "cbc_rescan.hpp"
#include "cbcs.hpp"
#include "count_triangle.hpp"
#include "fuzz_input.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_changes.hpp"
#include "pair_iterator.hpp"
#include "pairsens_run.hpp"
#include "parse_distance_matrix.hpp"
#include "range_text.hpp"
#include "run_inputs.hpp"
#include "run_text.hpp"
#include "symmetric_pair_sensor.hpp"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using view_type = pairwise_view<sequence_list>;

// Every pair that get_next_brace_pair enumerates joins an opening and a later closing bracket
// of the same kind, and no opening column comes twice.
void check_brace_pairs(const view_type& view, sequence_list::const_iterator record)
{
    using walk = pair_iterator<view_type::const_brace_iterator, view_type::const_sequence_iterator>;
    walk it(view.brace_begin(record), view.sequence_begin(record));
    walk partner = it;
    walk end(view.brace_end(record), view.sequence_end(record));
    std::pair<unsigned long, unsigned long> columns{0, 0};
    std::set<unsigned long> openings;
    while (phylokit::detail::get_next_brace_pair(it, partner, end, columns)) {
        const int kind = brackets::opening_kind(*it.first);
        FUZZ_CHECK(kind >= 0 && brackets::closing_kind(*partner.first) == kind &&
                   columns.first < columns.second);
        FUZZ_CHECK(openings.insert(columns.first).second);
    }
}

// The name the matrix reader gives back for a printed name: the printer turns spaces into
// underscores, so only tabs can stand at its ends, and the reader drops blanks there.
std::string read_back(const std::string& printed)
{
    const size_t first = printed.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return printed.substr(first, printed.find_last_not_of(" \t") - first + 1);
}

std::string padded(const std::string& text, size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    static temp_file printed_file("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& path = file.write(data, size);

    // The readers one by one, as the run is to try them.
    std::string failure = "Error while parsing!\n";
    sequence_list expected;
    bool accepted = false;
    for (const alignment_reader& reader : structure_alignment_readers()) {
        sequence_list list;
        try {
            reader.read(path, list);
            expected = std::move(list);
            accepted = true;
            break;
        }
        catch (const std::runtime_error& e) {
            check_failure_message(full_message(e), text, path, list.size());
            failure += reader.label + full_message(e) + "\n";
        }
    }

    sequence_list records;
    try {
        records = read_structure_alignment(path, structure_alignment_readers());
    }
    catch (const std::runtime_error& e) {
        FUZZ_CHECK(!accepted && full_message(e) == failure);
        try {
            run_text(run_pairsens, path, pairsens_options());
            FUZZ_CHECK(!"run_pairsens accepted what read_structure_alignment rejected");
        }
        catch (const std::runtime_error& again) {
            FUZZ_CHECK(full_message(again) == failure);
        }
        return 0;
    }
    FUZZ_CHECK(accepted && records.size() == expected.size());
    for (auto a = records.begin(), b = expected.begin(); a != records.end(); ++a, ++b) {
        check_record(*a, text);
        FUZZ_CHECK(range_text(a->name) == range_text(b->name));
        FUZZ_CHECK(a->sequence_ranges.size() == b->sequence_ranges.size());
        FUZZ_CHECK(a->fold_ranges.size() == b->fold_ranges.size());
    }

    // Counting, on one thread and on two, against the reference.
    const view_type view(records);
    const unsigned long n = view.get_num_sequences();
    FUZZ_CHECK(n == records.size());
    tMatrix<double> one, two;
    phylokit::detail::compute_distance_on(view, one, PairSensor(), 1);
    phylokit::detail::compute_distance_on(view, two, PairSensor(), 2);
    FUZZ_CHECK(one.rows == n && one.columns == n && one.cells.size() == n * n);
    FUZZ_CHECK(two.rows == n && two.columns == n && one.cells == two.cells);

    for (auto record = records.cbegin(); record != records.cend(); ++record)
        check_brace_pairs(view, record);
    FUZZ_CHECK(one.cells == counted_by_rescan(records).cells);

    // The other classifiers through the same counting, and the located changes adding up to
    // the counts of both kinds.
    tMatrix<double> symmetric, hemi;
    phylokit::detail::compute_distance_on(view, symmetric, symmetric_pair_sensor(), 2);
    phylokit::detail::compute_distance_on(view, hemi, hemi_pair_sensor(), 1);
    FUZZ_CHECK(symmetric.cells == counted_by_rescan(records, symmetric_pair_sensor()).cells);
    FUZZ_CHECK(hemi.cells == counted_by_rescan(records, hemi_pair_sensor()).cells);
    tMatrix<double> cbcs_seen(n, n), hemi_seen(n, n);
    phylokit::for_each_pair_change(view, PairSensor(), [&](const phylokit::located_change& c) {
        FUZZ_CHECK(c.earlier < c.later && c.later < n && c.open < c.close);
        (c.kind == phylokit::pair_change::cbc ? cbcs_seen : hemi_seen)(c.earlier, c.later) += 1;
        return true;
    });
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = i + 1; j < n; ++j)
            FUZZ_CHECK(cbcs_seen(i, j) == one(i, j) && hemi_seen(i, j) == hemi(i, j));
    double largest = 0;
    for (unsigned long i = 0; i < n; ++i) {
        FUZZ_CHECK(one(i, i) == 0);
        for (unsigned long j = i + 1; j < n; ++j)
            largest = std::max(largest, one(i, j));
    }

    // The printed text, built here from the layout: the count, then per record its name with
    // blanks as underscores right-justified to the longest, and its counts right-justified to
    // the digits of the largest.
    std::vector<std::string> names;
    size_t name_width = 0;
    for (const auto& record : records) {
        std::string name = range_text(record.name);
        std::replace(name.begin(), name.end(), ' ', '_');
        name_width = std::max(name_width, name.size());
        names.push_back(name);
    }
    const size_t value_width = std::to_string(static_cast<unsigned long>(largest)).size();
    std::string layout = std::to_string(n) + "\n";
    for (unsigned long i = 0; i < n; ++i) {
        layout += padded(names[i], name_width);
        for (unsigned long j = 0; j < n; ++j)
            layout +=
                " " + padded(std::to_string(static_cast<unsigned long>(one(i, j))), value_width);
        layout += "\n";
    }
    // The run prints that layout, unless it refuses records that cannot be counted column by
    // column, with check_alignment's message and before writing anything.
    std::string refusal;
    try {
        phylokit::check_alignment(view);
    }
    catch (const text_error& e) {
        refusal = e.message();
    }
    if (refusal.empty()) {
        const std::string printed = run_text(run_pairsens, path, pairsens_options());
        FUZZ_CHECK(printed == layout);
        std::ostringstream streamed;
        run_context quiet;
        run_pairsens(path, pairsens_options(), streamed, quiet);
        FUZZ_CHECK(streamed.str() == printed);
    }
    else {
        std::ostringstream streamed;
        run_context quiet;
        try {
            run_pairsens(path, pairsens_options(), streamed, quiet);
            FUZZ_CHECK(!"run_pairsens counted what check_alignment refused");
        }
        catch (const std::runtime_error& e) {
            FUZZ_CHECK(full_message(e) == refusal && streamed.str().empty());
        }
    }

    // The triangle of counts that the runs keep holds the matrix's counts.
    const phylokit::count_triangle counts = phylokit::pairwise_counts(view, PairSensor());
    FUZZ_CHECK(counts.size() == n);
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = 0; j < n; ++j)
            FUZZ_CHECK(counts(i, j) == one(i, j));

    // Read back by the matrix reader, whatever the names.
    if (n > 0 && n <= 300) {
        tMatrix<double> read;
        std::vector<std::string> read_names;
        parse_distance_matrix(printed_file.write(layout), read, read_names);
        std::vector<std::string> expected_names;
        for (const std::string& name : names)
            expected_names.push_back(read_back(name));
        FUZZ_CHECK(read_names == expected_names);
        FUZZ_CHECK(read.rows == n && read.columns == n && read.cells == one.cells);
    }
    return 0;
}
