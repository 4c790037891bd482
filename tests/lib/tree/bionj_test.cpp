/*
 * Tests phylokit::bionj against fixed Newick strings and against a slow sequential run in the
 * reference namespace, comparing the printed text exactly. The helpers build matrices and names,
 * run both sides into string streams and record progress through a sink that can cancel at a
 * chosen step. Matrix generators aim at ties, near ties, values that are not numbers and sizes at
 * which threads join in. Further tests cover refusals, cancellation, the overload that returns a
 * tree, the overload that consumes its matrix, and the number of threads used. Most randomness
 * comes from generators with fixed seeds, so a mismatch can be repeated.
 */
#include "bionj_clean.hpp"
#include "matrix_memory.hpp"
#include "newick_writer.hpp"
#include "newickize.hpp"
#include "parallel_for.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <random>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A plain sequential BIONJ, written as directly as possible: one matrix with distances below
// and variances above the diagonal, sums on the diagonal, a row-by-row scan with a strict
// comparison, cluster texts as lists of strings and a fresh stream for every length. The
// library's optimised run must print exactly what this prints.
namespace reference {

// The larger index becomes the row, so the order of the arguments does not matter: distance(m, 1,
// 4) and distance(m, 4, 1) both read m(4, 1). With a == b it would read the diagonal, which holds
// a sum.
double distance(const tMatrix<double>& m, unsigned long a, unsigned long b)
{
    return m(std::max(a, b), std::min(a, b));
}
double variance(const tMatrix<double>& m, unsigned long a, unsigned long b)
{
    return m(std::min(a, b), std::max(a, b));
}
// The value goes through float and comes back as a double, so later arithmetic runs in double
// precision on a number already rounded to single. Dropping the rounding would change the digits
// of later distances.
double single(double x)
{
    return static_cast<float>(x);
}
// A new stream has the default format of six significant digits, so lengths inside joined clusters
// do not depend on how the caller has set up its output stream.
std::string format(double x)
{
    std::ostringstream text;
    text << x;
    return text.str();
}

// Joins two clusters per round until three are left, then writes those three around the root. It
// needs at least three rows and one name per row, since the last step searches until it has found
// three active clusters. The input is copied because the joins overwrite distances, variances and
// diagonal.
void bionj(const tMatrix<double>& input, const std::vector<std::string>& names, std::ostream& out,
           ProgressSink& progress)
{
    const unsigned long n = input.rows;
    tMatrix<double> m = input;
    std::vector<bool> active(n, true);
    unsigned long r = n;
    std::vector<std::vector<std::string>> texts(n);
    for (unsigned long i = 0; i < n; ++i)
        texts[i] = {phylokit::newickize(names[i])};

    while (r > 3) {
        // The sums are rebuilt from nothing in each round, adding in ascending index order, since
        // another order could round differently. The input's own diagonal is never read: j == i is
        // skipped and the cell is then overwritten with the sum.
        for (unsigned long i = 0; i < n; ++i) {
            double s = 0;
            if (active[i]) {
                for (unsigned long j = 0; j < n; ++j) {
                    if (active[j] && j != i)
                        s += distance(m, i, j);
                }
            }
            m(i, i) = s;
        }
        const double rm2 = static_cast<double>(r - 2);
        unsigned long first = 0, second = 0;
        bool found = false;
        // A criterion counts only when it is below this bound. One that is not a number compares
        // false, so a round may end with no pair found.
        double best = 3.4028234663852886e38;
        for (unsigned long i = 0; i < n; ++i) {
            for (unsigned long j = 0; j < i; ++j) {
                if (!active[i] || !active[j])
                    continue;
                // For the "four taxa with a tie" matrix the sums are 14, 16, 18 and 20 and rm2 is
                // 2. Pair (1, 0) gives 3 * 2 - 16 - 14 = -24 and pair (3, 2) gives 7 * 2 - 20 - 18
                // = -24. The strict comparison keeps the first one met, so B and A are joined.
                double q = distance(m, i, j) * rm2 - m(i, i) - m(j, j);
                if (q < best) {
                    best = q;
                    first = i;
                    second = j;
                    found = true;
                }
            }
        }
        // Without a usable criterion the two lowest active indices are joined, which lets the loop
        // still shrink r. The higher one goes into `first`, as in the scan, where i is greater
        // than j.
        if (!found) {
            std::vector<unsigned long> lowest;
            for (unsigned long i = 0; lowest.size() < 2; ++i) {
                if (active[i])
                    lowest.push_back(i);
            }
            second = lowest[0];
            first = lowest[1];
        }
        const unsigned long a = first, b = second;
        const double vab = single(variance(m, a, b));
        // In the same four-taxon example a is 1 and b is 0, so la is (3 + (16 - 14) / 2) * 0.5 = 2
        // and lb is (3 + (14 - 16) / 2) * 0.5 = 1, the lengths printed for B and A.
        const double la = single((distance(m, a, b) + (m(a, a) - m(b, b)) / rm2) * 0.5);
        const double lb = single((distance(m, b, a) + (m(b, b) - m(a, a)) / rm2) * 0.5);
        double lambda = 0.5;
        // A zero variance would divide by zero below, so the weight then stays at one half. The
        // test uses the value already rounded to single precision.
        if (vab != 0) {
            double sum = 0;
            for (unsigned long i = 0; i < n; ++i) {
                if (active[i] && i != a && i != b)
                    sum += variance(m, b, i) - variance(m, a, i);
            }
            double x = sum / ((2 * rm2) * vab) + 0.5;
            // The weight is held between 0 and 1 before it is rounded. A value that is not a
            // number fails both comparisons and passes through unchanged.
            lambda = x > 1 ? 1 : x < 0 ? 0 : x;
        }
        lambda = single(lambda);
        // The joined cluster takes over the row and column of a. Each round of this loop reads and
        // writes only the cells of its own i, so updating in place never disturbs a value that
        // another i still needs.
        for (unsigned long i = 0; i < n; ++i) {
            if (!active[i] || i == a || i == b)
                continue;
            // With la = 2 and lb = 1 from the four-taxon example, taxon 2 gets (6 - 2) * lambda +
            // (5 - 1) * (1 - lambda) = 4, whatever the weight.
            double d = (distance(m, a, i) - la) * lambda + (distance(m, b, i) - lb) * (1 - lambda);
            double v = variance(m, a, i) * lambda + variance(m, b, i) * (1 - lambda) -
                       vab * (lambda * (1 - lambda));
            m(std::max(a, i), std::min(a, i)) = d;
            m(std::min(a, i), std::max(a, i)) = v;
        }
        // The text of a comes before that of b, so the cluster with the higher index is printed
        // first, as in "(B:2,A:1)".
        std::vector<std::string> joined{"("};
        joined.insert(joined.end(), texts[a].begin(), texts[a].end());
        joined.push_back(":" + format(la) + ",");
        joined.insert(joined.end(), texts[b].begin(), texts[b].end());
        joined.push_back(":" + format(lb) + ")");
        texts[a] = joined;
        texts[b].clear();
        // Row and column b keep stale numbers from here on; the scans and sums leave them out only
        // through this flag.
        active[b] = false;
        --r;
        // After the first join n - r is 1. Nothing has reached `out` yet, so returning here leaves
        // the caller's stream as it was.
        if (!progress.update(n - r, ""))
            return;
    }
    std::vector<unsigned long> c;
    for (unsigned long i = 0; c.size() < 3; ++i) {
        if (active[i])
            c.push_back(i);
    }
    // Half of the two distances from x less the distance between the others. In "three taxa" C
    // gets (4 + 4 - 2) * 0.5 = 3, and in "negative edge" it gets (1 + 1 - 10) * 0.5 = -4, which is
    // printed as it is.
    auto finish = [&](unsigned long x, unsigned long y, unsigned long z) {
        return (distance(m, x, y) + distance(m, x, z) - distance(m, y, z)) * 0.5;
    };
    auto text = [&](unsigned long x) {
        for (const std::string& f : texts[x])
            out << f;
    };
    // These three lengths go straight to `out`, without rounding to single precision and in
    // whatever format the stream has. The answers of the progress calls are ignored from here on,
    // so a tree once begun is always finished.
    out << "(";
    text(c[0]);
    out << ":" << finish(c[0], c[1], c[2]) << ",";
    progress.update(n - 2, "");
    text(c[1]);
    out << ":" << finish(c[1], c[0], c[2]) << ",";
    progress.update(n - 1, "");
    text(c[2]);
    out << ":" << finish(c[2], c[1], c[0]) << ");\n";
    progress.update(n, "");
}

} // namespace reference

// Records each step and message, and answers false at exactly the update numbered `stop_at`,
// counting from 1. The default of -1 equals no count, so such a sink never cancels. An update
// after the cancelling one would be answered true again and recorded, which lets tests see whether
// a run went on.
class recording_sink : public ProgressSink {
  public:
    explicit recording_sink(long stop_at = -1) : stop_at_(stop_at) {}
    bool update(unsigned long step, const std::string& message) override
    {
        steps.push_back(step);
        messages += message;
        return static_cast<long>(steps.size()) != stop_at_;
    }
    std::vector<unsigned long> steps;
    std::string messages;

  private:
    long stop_at_;
};

// The number of rows also serves as the number of columns, so each inner vector must hold at least
// that many values.
tMatrix<double> square(const std::vector<std::vector<double>>& rows)
{
    tMatrix<double> m(rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows.size(); ++c)
            m(r, c) = rows[r][c];
    return m;
}

std::string run(const tMatrix<double>& m, const std::vector<std::string>& names)
{
    std::ostringstream out;
    ProgressSink sink;
    phylokit::bionj(m, names, out, sink);
    return out.str();
}

std::string run_reference(const tMatrix<double>& m, const std::vector<std::string>& names)
{
    std::ostringstream out;
    ProgressSink sink;
    reference::bionj(m, names, out, sink);
    return out.str();
}

std::vector<std::string> numbered_names(std::size_t n)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i)
        names.push_back("t" + std::to_string(i));
    return names;
}

// One input with its expected text. The matrices are symmetric, so each variance above the
// diagonal starts out equal to the distance below it.
struct worked_tree {
    const char* name;
    std::vector<std::vector<double>> rows;
    std::vector<std::string> names;
    std::string newick;
};

// Other tests pick entries by position: 0 for three taxa, 3 for five and 4 for six. New entries
// belong at the end, or those indices must move too.
const worked_tree worked_trees[] = {
    {"three taxa", {{0, 2, 4}, {2, 0, 4}, {4, 4, 0}}, {"A", "B", "C"}, "(A:1,B:1,C:3);\n"},
    {"four taxa with a tie",
     {{0, 3, 5, 6}, {3, 0, 6, 7}, {5, 6, 0, 7}, {6, 7, 7, 0}},
     {"A", "B", "C", "D"},
     "((B:2,A:1):1,C:3,D:4);\n"},
    {"all ones",
     {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}},
     {"a", "b", "c", "d"},
     "((b:0.5,a:0.5):0,c:0.5,d:0.5);\n"},
    {"five taxa",
     {{0, 5, 9, 9, 8}, {5, 0, 10, 10, 9}, {9, 10, 0, 8, 7}, {9, 10, 8, 0, 3}, {8, 9, 7, 3, 0}},
     {"t1", "t2", "t3", "t4", "t5"},
     "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n"},
    {"six taxa",
     {{0, 2, 7, 7, 8, 9},
      {2, 0, 7, 7, 8, 9},
      {7, 7, 0, 2, 8, 9},
      {7, 7, 2, 0, 8, 9},
      {8, 8, 8, 8, 0, 5},
      {9, 9, 9, 9, 5, 0}},
     {"a", "b", "c", "d", "e", "f"},
     "(((d:1,c:1):2.5,(b:1,a:1):2.5):2.5,e:2,f:3);\n"},
    {"negative edge", {{0, 10, 1}, {10, 0, 1}, {1, 1, 0}}, {"A", "B", "C"}, "(A:5,B:5,C:-4);\n"},
    {"names quoted where they need it",
     {{0, 2, 4}, {2, 0, 4}, {4, 4, 0}},
     {"x(1),y;z", "Homo sapiens", "it's"},
     "('x(1),y;z':1,'Homo sapiens':1,'it''s':3);\n"},
};

TEST(Bionj, WorkedTrees)
{
    for (const worked_tree& row : worked_trees) {
        SCOPED_TRACE(row.name);
        tMatrix<double> m = square(row.rows);
        EXPECT_EQ(run(m, row.names), row.newick);
        // The reference is held to the same fixed strings, so the later comparisons with it rest
        // on more than mutual agreement.
        EXPECT_EQ(run_reference(m, row.names), row.newick);
    }
}

TEST(Bionj, ProgressCountsEveryStepWithEmptyMessages)
{
    for (const worked_tree& row : worked_trees) {
        SCOPED_TRACE(row.name);
        recording_sink sink;
        std::ostringstream out;
        phylokit::bionj(square(row.rows), row.names, out, sink);
        std::vector<unsigned long> expected;
        // A run on n taxa makes n - 3 joins and then three closing updates, so the steps run from
        // 1 to n without gaps.
        for (unsigned long i = 1; i <= row.rows.size(); ++i)
            expected.push_back(i);
        EXPECT_EQ(sink.steps, expected);
        EXPECT_EQ(sink.messages, "");
    }
}

// Five taxa need two joins, so stopping at update 1 or 2 falls within the joins in both cases. The
// text already in the stream shows that a cancelled run neither adds to it nor clears it.
TEST(Bionj, CancellingDuringTheJoinsWritesNothing)
{
    const worked_tree& five = worked_trees[3];
    for (long stop_at : {1, 2}) {
        SCOPED_TRACE(stop_at);
        recording_sink sink(stop_at);
        std::ostringstream out;
        out << "kept";
        phylokit::bionj(square(five.rows), five.names, out, sink);
        EXPECT_EQ(out.str(), "kept");
        EXPECT_EQ(sink.steps.size(), static_cast<std::size_t>(stop_at));
    }
}

// Three taxa need no join, so the first update already belongs to the closing part. The sink
// answers false there, yet steps 2 and 3 still follow and the whole tree is written.
TEST(Bionj, TheFinalJoinIgnoresCancellation)
{
    const worked_tree& three = worked_trees[0];
    recording_sink sink(1);
    std::ostringstream out;
    phylokit::bionj(square(three.rows), three.names, out, sink);
    EXPECT_EQ(out.str(), three.newick);
    EXPECT_EQ(sink.steps, (std::vector<unsigned long>{1, 2, 3}));
}

TEST(Bionj, LeavesTheCallersMatrixUnchanged)
{
    tMatrix<double> m = square(worked_trees[4].rows);
    // A value that is not a number and a cell that breaks the symmetry would reveal a run that
    // tidies or mirrors its input in place.
    m(2, 2) = std::numeric_limits<double>::quiet_NaN();
    m(0, 5) = 0.25;
    const tMatrix<double> before = m;
    run(m, worked_trees[4].names);
    ASSERT_EQ(m.cells.size(), before.cells.size());
    // Bytes are compared because a value that is not a number is unequal to itself, so comparing
    // the doubles would fail even on an untouched matrix.
    EXPECT_EQ(std::memcmp(m.cells.data(), before.cells.data(), m.cells.size() * sizeof(double)), 0);
}

// Only the three lengths at the root show two decimals. Those inside the joined cluster were
// turned into text beforehand in the default format and stay "4", "3" and "2".
TEST(Bionj, TheFinalLengthsFollowTheStreamsFormat)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(2);
    ProgressSink sink;
    phylokit::bionj(square(worked_trees[3].rows), worked_trees[3].names, out, sink);
    EXPECT_EQ(out.str(), "((t3:4,(t2:3,t1:2):3):2.00,t4:2.00,t5:1.00);\n");
}

TEST(Bionj, RejectsWhatItCannotBuild)
{
    struct Case {
        const char* name;
        tMatrix<double> matrix;
        std::size_t names;
        std::string message;
    };
    tMatrix<double> not_square(4, 3);
    tMatrix<double> short_cells(4, 4);
    // The matrix still claims 4 by 4 but holds 15 values instead of 16, so looking at rows and
    // columns alone would not catch it.
    short_cells.cells.resize(15);
    const Case cases[] = {
        {"two taxa", tMatrix<double>(2, 2), 2, "BIONJ needs at least 3 nodes!"},
        {"no taxa", tMatrix<double>(), 0, "BIONJ needs at least 3 nodes!"},
        {"not square", not_square, 4, "BIONJ needs a square distance matrix"},
        {"too few cells", short_cells, 4, "BIONJ needs a square distance matrix"},
        {"too few names", tMatrix<double>(4, 4), 3, "BIONJ needs one name per matrix row"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        ProgressSink sink;
        try {
            phylokit::bionj(row.matrix, numbered_names(row.names), out, sink);
            // Reached only when the call returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
        // A refusal has to come before the first character is written.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(Bionj, RefusesAMatrixLargerThanHalfThePhysicalMemory)
{
    const std::size_t gib = std::size_t(1) << 30;
    EXPECT_NO_THROW(phylokit::refuse_oversized_matrix(16384, 8, "taxa", 4 * gib)); // exactly 2 GiB
    try {
        // 100000 * 100000 * 8 bytes are 80,000,000,000, or about 76293.9 MB of 2^20 bytes, shown
        // as 76294. Half of 16 GiB is 8192 MB, so this is refused, while the call above sits
        // exactly on its limit and passes.
        phylokit::refuse_oversized_matrix(100000, 8, "taxa", 16 * gib);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The input holds 100000 taxa; their 100000 by 100000 matrix would need 76294 MB "
                  "of memory, more than half of this machine's 16384 MB.");
    }
}

// The optimised run against the sequential one on matrices that exercise ties, blocks of the
// scan, the squeezing out of absorbed clusters and criteria that are never below the bound.
TEST(Bionj, PrintsExactlyWhatTheSequentialRunPrints)
{
    struct Kind {
        const char* name;
        double (*value)(std::mt19937&, std::size_t r, std::size_t c);
    };
    const Kind kinds[] = {
        {"small integers, many ties",
         [](std::mt19937& g, std::size_t, std::size_t) { return static_cast<double>(g() % 6); }},
        {"real values",
         [](std::mt19937& g, std::size_t, std::size_t) {
             return std::uniform_real_distribution<double>(0.01, 3.0)(g);
         }},
        {"zero variances",
         [](std::mt19937& g, std::size_t r, std::size_t c) {
             // Cells above the diagonal are variances. With all of them zero, joined variances
             // stay zero too, so each join takes the weight of one half.
             return r < c ? 0.0 : static_cast<double>(g() % 50);
         }},
        {"negative values",
         [](std::mt19937& g, std::size_t, std::size_t) {
             return std::uniform_real_distribution<double>(-2.0, 5.0)(g);
         }},
        {"some values not numbers",
         [](std::mt19937& g, std::size_t, std::size_t) {
             // About one cell in forty is not a number, and it may land among the distances or the
             // variances.
             return g() % 40 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                  : static_cast<double>(g() % 20);
         }},
        {"huge values",
         [](std::mt19937& g, std::size_t, std::size_t) { return 1e300 * (1 + g() % 3); }},
        {"all values not numbers",
         [](std::mt19937&, std::size_t, std::size_t) {
             // No criterion can be below the bound here, so each join falls back on the two lowest
             // active indices.
             return std::numeric_limits<double>::quiet_NaN();
         }},
    };
    // One generator feeds all kinds and sizes in turn, so adding, removing or reordering a case
    // changes the matrices of those after it.
    std::mt19937 g(12345);
    for (const Kind& kind : kinds) {
        for (std::size_t n : {3, 4, 5, 9, 31, 32, 33, 70, 129, 200}) {
            SCOPED_TRACE(std::string(kind.name) + ", n = " + std::to_string(n));
            tMatrix<double> m(n, n);
            // Both triangles are drawn independently, so variances generally differ from
            // distances, unlike in the symmetric matrices of the other tests.
            for (std::size_t r = 0; r < n; ++r)
                for (std::size_t c = 0; c < n; ++c)
                    m(r, c) = r == c ? 0.0 : kind.value(g, r, c);
            std::vector<std::string> names = numbered_names(n);
            ASSERT_EQ(run(m, names), run_reference(m, names));
        }
    }
}

// Matrices built whole, symmetric, for the search on estimated sums: tree-like distances, where
// most rows lie far from the best pair for many steps; copies of a few taxa, whose pairs tie
// exactly; and near ties, values that differ only beyond the first 20 bits of the significand,
// which estimates from the high halves of the doubles cannot tell apart.
tMatrix<double> tree_like(std::size_t n, std::mt19937& g)
{
    std::uniform_real_distribution<double> edge(0.1, 1.0), noise(0.0, 0.01);
    std::vector<std::size_t> parent(n);
    std::vector<double> depth(n);
    for (std::size_t i = 1; i < n; ++i) {
        // A parent always has a smaller index than its child, and node 0 is the root at depth 0.
        // The loop starts at 1, which also keeps the modulus from being zero.
        parent[i] = g() % i;
        depth[i] = depth[parent[i]] + edge(g);
    }
    tMatrix<double> m(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) {
            // The larger index climbs to its parent until both meet at their nearest common
            // ancestor. With parent[3] = 1 and parent[2] = 1, the pair 3 and 2 becomes 1 and 2,
            // then 1 and 1. It must end, since each move lowers an index that cannot pass 0.
            std::size_t a = i, b = j;
            while (a != b) {
                if (a > b)
                    a = parent[a];
                else
                    b = parent[b];
            }
            // Both depths include the way from the root to the common ancestor, so that part is
            // taken off twice. The noise keeps the distances from fitting the tree exactly.
            m(i, j) = m(j, i) = depth[i] + depth[j] - 2 * depth[a] + noise(g);
        }
    return m;
}

// Copies of a few taxa, at distance 0.5 from each other, and at whole distances from the copies
// of the others; with `jitter`, each distance is moved by less than 2^-26.
tMatrix<double> copies(std::size_t n, std::mt19937& g, bool jitter)
{
    // At least two originals even for small n: 5 taxa give 2, 200 give 25 and 300 give 37.
    const std::size_t few = std::max<std::size_t>(2, n / 8);
    std::vector<std::size_t> original(n);
    for (std::size_t& o : original)
        o = g() % few;
    // The diagonal of this table stays zero, so two copies of the same original end up at just the
    // added 0.5.
    std::vector<double> between(few * few);
    for (std::size_t a = 0; a < few; ++a)
        for (std::size_t b = 0; b < a; ++b)
            between[a * few + b] = between[b * few + a] = static_cast<double>(1 + g() % 9);
    tMatrix<double> m(n, n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) {
            double d = between[original[i] * few + original[j]] + 0.5;
            // The largest shift is 15 * 2^-30. Without it, distances are a whole number plus one
            // half, which doubles hold exactly, so equal pairs tie to the last bit.
            if (jitter)
                d += std::ldexp(static_cast<double>(g() % 16), -30);
            m(i, j) = m(j, i) = d;
        }
    return m;
}

// This wrapper and the next fix the `jitter` argument, giving both the signature that the table of
// function pointers in the test below expects.
tMatrix<double> copies_of_a_few(std::size_t n, std::mt19937& g)
{
    return copies(n, g, false);
}

tMatrix<double> near_ties(std::size_t n, std::mt19937& g)
{
    return copies(n, g, true);
}

TEST(Bionj, PrintsWhatTheSequentialRunPrintsOnTreesCopiesAndNearTies)
{
    struct Kind {
        const char* name;
        tMatrix<double> (*make)(std::size_t, std::mt19937&);
    };
    const Kind kinds[] = {
        {"tree-like distances", tree_like},
        {"copies of a few taxa", copies_of_a_few},
        {"near ties", near_ties},
    };
    std::mt19937 g(2024);
    for (const Kind& kind : kinds) {
        for (std::size_t n : {5, 9, 33, 70, 200, 300}) {
            SCOPED_TRACE(std::string(kind.name) + ", n = " + std::to_string(n));
            const tMatrix<double> m = kind.make(n, g);
            std::vector<std::string> names = numbered_names(n);
            ASSERT_EQ(run(m, names), run_reference(m, names));
        }
    }
}

std::string written(const newick_tree& tree)
{
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

// The tree variant builds the very tree the text variant writes, with the same progress, and
// knows the taxon of every leaf.
TEST(Bionj, TheTreeVariantBuildsTheTreeTheTextVariantWrites)
{
    std::mt19937 g(11);
    std::vector<std::pair<tMatrix<double>, std::vector<std::string>>> cases;
    for (const worked_tree& row : worked_trees)
        cases.emplace_back(square(row.rows), row.names);
    for (std::size_t n : {5, 33, 200}) {
        cases.emplace_back(tree_like(n, g), numbered_names(n));
        cases.emplace_back(copies_of_a_few(n, g), numbered_names(n));
    }
    for (const auto& [m, names] : cases) {
        SCOPED_TRACE(m.rows);
        recording_sink text_sink;
        std::ostringstream text;
        phylokit::bionj(m, names, text, text_sink);
        recording_sink tree_sink;
        std::vector<std::uint32_t> taxa;
        const newick_tree tree = phylokit::bionj(m, names, taxa, tree_sink);
        EXPECT_EQ(written(tree), text.str());
        EXPECT_EQ(tree_sink.steps, text_sink.steps);
        // `taxa` has an entry for every node, inner ones included, but only the entries of leaves
        // are checked below.
        ASSERT_EQ(taxa.size(), tree.nodes.size());
        std::set<std::uint32_t> seen;
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            if (!tree.nodes[i].children.empty())
                continue;
            EXPECT_EQ(tree.nodes[i].label, names[taxa[i]]);
            seen.insert(taxa[i]);
        }
        // Together with the label checks, as many distinct taxa as rows means that no taxon is
        // missing from the leaves.
        EXPECT_EQ(seen.size(), m.rows);
    }

    // Cancelled at the first join, the tree variant hands back a tree without nodes.
    recording_sink stopping(1);
    std::vector<std::uint32_t> taxa;
    EXPECT_TRUE(phylokit::bionj(square(worked_trees[3].rows), worked_trees[3].names, taxa, stopping)
                    .nodes.empty());
}

// A caller that hands its matrix over gets the same tree, and its matrix back empty; one that
// is refused keeps its matrix as it was.
TEST(Bionj, AMatrixHandedOverGivesTheSameTreeAndIsUsedUp)
{
    std::mt19937 g(7);
    for (std::size_t n : {3, 40, 700}) {
        SCOPED_TRACE(n);
        const tMatrix<double> m = tree_like(n, g);
        const std::vector<std::string> names = numbered_names(n);
        // A copy is handed over, so `m` is still there for the ordinary run it is compared with.
        tMatrix<double> handed = m;
        std::ostringstream out;
        ProgressSink sink;
        phylokit::bionj(std::move(handed), names, out, sink);
        EXPECT_EQ(out.str(), run(m, names));
        EXPECT_EQ(handed.rows, 0u);
        EXPECT_EQ(handed.columns, 0u);
        EXPECT_TRUE(handed.cells.empty());
    }

    tMatrix<double> refused = square(worked_trees[3].rows);
    const tMatrix<double> before = refused;
    std::ostringstream out;
    ProgressSink sink;
    // Five rows with four names are refused. std::move alone takes nothing, so the cells survive
    // only if the check comes before the matrix is emptied.
    EXPECT_THROW(phylokit::bionj(std::move(refused), numbered_names(4), out, sink),
                 std::runtime_error);
    EXPECT_EQ(refused.cells, before.cells);
    EXPECT_EQ(out.str(), "");
}

// Distances that repeat with the index make ties among many pairs far apart in the triangle, so
// that many steps of 650 taxa are settled on exact sums and exact criteria.
TEST(Bionj, ManyTiesAmongManyTaxaPrintWhatTheSequentialRunPrints)
{
    const std::size_t n = 650;
    tMatrix<double> m(n, n);
    // The value depends only on r + c, so pairs such as (3, 1) and (4, 0) both get 1 + 4 % 5 = 5
    // though they lie in different rows.
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < r; ++c)
            m(r, c) = m(c, r) = static_cast<double>(1 + (r + c) % 5);
    std::vector<std::string> names = numbered_names(n);
    ASSERT_EQ(run(m, names), run_reference(m, names));
}

} // namespace

namespace {

// A random matrix of n taxa large enough for the run to share each step's rows among threads:
// real distances below the diagonal, real variances above it.
tMatrix<double> large_random_matrix(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> value(0.05, 2.0);
    tMatrix<double> m(n, n);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < r; ++c) {
            m(r, c) = value(g);
            m(c, r) = value(g);
        }
    return m;
}

// Runs `body` with the calling thread allowed only the first `cores` of the cores it may use,
// which is what the run takes as its number of threads; the old set is restored afterwards.
template <class Body> void on_cores(int cores, Body body)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    // The allowed cores need not start at 0 or be adjacent: from 2, 5 and 7 with `cores` 2, the
    // new set is 2 and 5. Asking for more than there are takes them all.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    body();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

} // namespace

// A run of this size shares the rows of each step among a team of threads: the tree, as
// text and as a tree, must not depend on how many there are.
TEST(Bionj, TheTreeDoesNotDependOnTheNumberOfThreads)
{
    if (phylokit::usable_cores() < 2)
        GTEST_SKIP() << "one core only";
    const std::size_t n = 1050;
    const tMatrix<double> m = large_random_matrix(n, 7);
    const std::vector<std::string> names = numbered_names(n);
    // Runs both variants on the same input and leaves their texts in the two arguments, so one
    // call under on_cores covers both.
    const auto runs = [&](std::string& text, std::string& tree) {
        text = run(m, names);
        std::vector<std::uint32_t> taxa;
        ProgressSink sink;
        std::ostringstream written;
        phylokit::write_newick(written, phylokit::bionj(m, names, taxa, sink));
        tree = written.str();
    };
    std::string one_text, one_tree;
    on_cores(1, [&] { runs(one_text, one_tree); });
    EXPECT_EQ(one_text, one_tree);
    // usable_cores is asked after the run on one core has restored the full set, so it gives the
    // real number again. On a machine with two cores both rounds use two.
    for (int cores : {2, static_cast<int>(phylokit::usable_cores())}) {
        SCOPED_TRACE(cores);
        std::string text, tree;
        on_cores(cores, [&] { runs(text, tree); });
        EXPECT_EQ(text, one_text);
        EXPECT_EQ(tree, one_tree);
    }
}

// Cancelling a run whose threads share the rows ends it at once and writes nothing.
TEST(Bionj, CancellingALargeRunWritesNothing)
{
    const std::size_t n = 1050;
    const tMatrix<double> m = large_random_matrix(n, 3);
    const std::vector<std::string> names = numbered_names(n);
    // 1050 taxa need 1047 joins, so both stops fall well within them: one at the very first, one
    // after the threads have shared many steps.
    for (long stop_at : {1, 50}) {
        SCOPED_TRACE(stop_at);
        recording_sink sink(stop_at);
        std::ostringstream out;
        out << "kept";
        phylokit::bionj(m, names, out, sink);
        EXPECT_EQ(out.str(), "kept");
        EXPECT_EQ(sink.steps.size(), static_cast<std::size_t>(stop_at));
        std::vector<std::uint32_t> taxa;
        recording_sink tree_sink(stop_at);
        EXPECT_TRUE(phylokit::bionj(m, names, taxa, tree_sink).nodes.empty());
    }
}

namespace {

// The threads of the process now: the run's own ones and any that the test's surroundings keep
// (a sanitizer's, for one).
int process_threads()
{
    // On Linux this directory has one entry per thread of the process, so counting entries counts
    // threads, the calling one included.
    int threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        static_cast<void>(entry);
        ++threads;
    }
    return threads;
}

// Stops a run at its first step, having counted the threads of the process then.
class thread_counting_sink : public ProgressSink {
  public:
    bool update(unsigned long, const std::string&) override
    {
        // The count is taken inside the progress call, while the run is still under way and its
        // threads exist. Returning false then ends the run after one join.
        threads = process_threads();
        return false;
    }
    int threads = 0;
};

} // namespace

// A run started by a job of a parallel loop, such as one tree per bootstrap replicate, keeps to
// its own thread: the loop already keeps the cores busy.
TEST(Bionj, ARunInsideAParallelLoopStartsNoThreads)
{
    if (phylokit::usable_cores() < 2)
        GTEST_SKIP() << "one core only";
    const std::size_t n = 1050;
    const tMatrix<double> m = large_random_matrix(n, 5);
    const std::vector<std::string> names = numbered_names(n);
    const int before = process_threads();
    std::ostringstream out;
    thread_counting_sink alone;
    phylokit::bionj(m, names, out, alone);
    // This shows that the matrix is large enough for a run to start threads at all; otherwise the
    // equal count at the end would prove nothing.
    EXPECT_GT(alone.threads, before);
    thread_counting_sink in_loop;
    // The outer lambda is a factory that returns the job, and the job starts the run. `out` can be
    // shared with the run before, since both are cancelled and write nothing.
    phylokit::parallel_for(1, 1, [&] {
        return
            [&](unsigned long, phylokit::loop_state&) { phylokit::bionj(m, names, out, in_loop); };
    });
    // Equality also requires that the threads of the first run are gone by now and that a loop of
    // one job adds none itself.
    EXPECT_EQ(in_loop.threads, before);
}
