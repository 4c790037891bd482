/*
 * Draws sites at random with replacement and builds the replicate they describe. A draw is kept as
 * a count per site rather than as a list of sites, so resample can walk the input once from front
 * to back and write each site as often as it was drawn. Both bootstrap overloads start from zeroed
 * counts, fill them with rand() and hand them to resample.
 */
#include "bootstrap.hpp"

#include <cstdlib>
#include <stdexcept>

namespace phylokit {

// Needs at least one site. With 10 sites and a range of 100, r = 37 gives 3.7 and so counts site
// 3.
void impl::count_draw(std::vector<unsigned long>& counts, double r, double range)
{
    const auto n = static_cast<double>(counts.size());
    auto site = static_cast<unsigned long>(r / range * n);
    // r / range lies below 1, but its product with a large n might round up to n.
    if (site >= counts.size())
        site = counts.size() - 1;
    ++counts[site];
}

namespace {

void check_counts(const std::vector<unsigned long>& counts, unsigned long sites)
{
    if (counts.size() != sites)
        throw std::invalid_argument("resample: " + std::to_string(counts.size()) +
                                    " draw counts for " + std::to_string(sites) + " sites");
}

} // namespace

void impl::generate_random_numbers(std::vector<unsigned long>& counts)
{
    // Converted before adding 1, because RAND_MAX + 1 would overflow an int where RAND_MAX is the
    // largest int.
    const double range = static_cast<double>(RAND_MAX) + 1.0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        count_draw(counts, std::rand(), range);
}

void resample(const Profile& input, const std::vector<unsigned long>& counts, Profile& output)
{
    const unsigned long sites = input.get_num_sites();
    check_counts(counts, sites);
    unsigned long drawn = 0;
    for (unsigned long k : counts)
        drawn += k;
    const unsigned long rows = input.get_num_rows();
    output.init(drawn, input.get_num_profiles(), rows);
    for (unsigned long p = 0; p < input.get_num_profiles(); ++p) {
        const Profile::ConstSingleProfile from = input[p];
        const Profile::SingleProfile to = output[p];
        // The next output site, running on across input sites: counts of 2, 0, 1 write input sites
        // 0, 0, 2.
        unsigned long d = 0;
        for (unsigned long s = 0; s < sites; ++s)
            for (unsigned long copy = 0; copy < counts[s]; ++copy, ++d)
                for (unsigned long c = 0; c < rows; ++c)
                    to(d, c) = from(s, c);
    }
}

void resample(const AlignCode& input, const std::vector<unsigned long>& counts, AlignCode& output,
              const std::string& suffix)
{
    check_counts(counts, input.get_num_sites());
    const unsigned long m = input.get_num_sequences();
    if (m == 0)
        return;
    // One iterator per sequence, all standing at site s during the loop over the sites below.
    std::vector<AlignCode::const_sequence_iterator> at;
    for (unsigned long i = 0; i < m; ++i)
        at.push_back(input.begin(i));
    std::vector<char> column(m);

    output.resize(m, 0);
    for (unsigned long i = 0; i < m; ++i)
        output.set_sequence_name(input.get_sequence_name(i) + suffix, i);
    for (unsigned long s = 0; s < input.get_num_sites(); ++s) {
        if (counts[s] > 0) {
            for (unsigned long i = 0; i < m; ++i)
                column[i] = AlignCode::mapper.to_char(*at[i]);
            for (unsigned long copy = 0; copy < counts[s]; ++copy)
                output.push_back(column);
        }
        // Advanced for sites that were not drawn too, or the iterators would fall behind s.
        for (auto& it : at)
            ++it;
    }
}

void bootstrap(const Profile& input, Profile& output)
{
    std::vector<unsigned long> counts(input.get_num_sites());
    impl::generate_random_numbers(counts);
    resample(input, counts, output);
}

void bootstrap(const AlignCode& input, AlignCode& output, const std::string& suffix)
{
    std::vector<unsigned long> counts(input.get_num_sites());
    impl::generate_random_numbers(counts);
    resample(input, counts, output, suffix);
}

} // namespace phylokit
