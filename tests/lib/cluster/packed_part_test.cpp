#include "packed_part.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(PackedPart, ReadsBackWhatWasWritten)
{
    phylokit::part_writer writer;
    writer.number(~std::uint64_t(0));
    writer.text(std::string("a\0b", 3));
    const std::vector<std::uint32_t> taxa = {0, 7, 4000000000u};
    writer.values(taxa.data(), taxa.size());
    writer.values(static_cast<const double*>(nullptr), 0);
    const std::string part = writer.written();

    phylokit::part_reader reader(part);
    EXPECT_EQ(reader.number(), ~std::uint64_t(0));
    EXPECT_EQ(reader.text(), std::string("a\0b", 3));
    std::vector<std::uint32_t> read;
    reader.values<std::uint32_t>(read);
    EXPECT_EQ(read, taxa);
    double none = 1.0;
    EXPECT_EQ(reader.values_into(&none), 0u);
    EXPECT_TRUE(reader.at_end());
    EXPECT_THROW(reader.number(), std::logic_error);
}

} // namespace
