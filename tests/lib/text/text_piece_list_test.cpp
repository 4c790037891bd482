/*
 * Checks a list of text pieces, each a pair of start and end positions in one mapped text. Pieces
 * go in as owning or borrowed positions and are read back as strings, by index and through
 * iterators, so that the way they are stored cannot show. The list also has to keep its text
 * mapped on its own and to refuse a piece that does not lie wholly in that text.
 */
#include "temp_file.hpp"
#include "text_piece_list.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::shared_ptr<const mapped_text> map(const temp_file& file)
{
    return std::make_shared<const mapped_text>(file.path());
}

// Copies each piece out through its raw addresses, which works only while the mapping is alive; an
// end is exclusive, so equal ends give an empty string.
std::vector<std::string> texts(const text_piece_list& pieces)
{
    std::vector<std::string> found;
    for (const auto& piece : pieces)
        found.emplace_back(piece.first.address(), piece.second.address());
    return found;
}

TEST(TextPieceList, ReadsBackThePiecesInOrder)
{
    // Offsets: ACG is 0 to 2, the line feed 3, UU 4 and 5, the CR LF pair 6 and 7, G 8, and the
    // end of the text 9.
    temp_file file("ACG\nUU\r\nG");
    auto text = map(file);
    auto at = [&](std::ptrdiff_t offset) { return text_position(text, text->begin() + offset); };
    text_piece_list pieces;
    EXPECT_TRUE(pieces.empty());
    pieces.push_back(std::make_pair(at(0), at(3)));
    // Borrowed and owning positions may be mixed in one list as long as they lie in the same text.
    pieces.push_back(std::make_pair(borrowed_position(at(4)), borrowed_position(at(6))));
    pieces.push_back(std::make_pair(at(8), at(9)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"ACG", "UU", "G"}));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].first, at(4));
    EXPECT_EQ(pieces.front().first, at(0));
    EXPECT_EQ(pieces.back().second, at(9));
    EXPECT_TRUE(pieces.back().second.at_end());
    EXPECT_EQ(pieces.end() - pieces.begin(), 3);
    EXPECT_EQ((pieces.end() - 1)->first, at(8));
    EXPECT_EQ(pieces.text(), text);

    // A piece converts to a range of owning positions.
    const std::pair<text_position, text_position> owning = pieces[0];
    EXPECT_EQ(owning.first.text(), text);
    EXPECT_EQ(owning.second, at(3));

    // Assigning a braced list replaces the old pieces, it does not append to them.
    pieces = {{at(4), at(5)}};
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"U"}));
    pieces.assign(2, std::make_pair(at(0), at(1)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"A", "A"}));
    pieces.clear();
    EXPECT_TRUE(pieces.empty());
    // An emptied list lets go of its text as well.
    EXPECT_EQ(pieces.text(), nullptr);
}

// Pieces of one character are stored by their first address until a longer or an empty piece
// comes; every piece reads back the same either way.
TEST(TextPieceList, ReadsBackPiecesOfOneCharacterAndLongerOnes)
{
    // Offsets: A 0, C 1, the line feed 2, G 3, U 4, x 5, and the end of the text 6.
    temp_file file("AC\nGUx");
    auto text = map(file);
    auto at = [&](std::ptrdiff_t offset) { return text_position(text, text->begin() + offset); };
    text_piece_list pieces;
    pieces.reserve(3);
    pieces.push_back(std::make_pair(at(0), at(1)));
    pieces.push_back(std::make_pair(at(1), at(2)));
    pieces.push_back(std::make_pair(at(3), at(4)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"A", "C", "G"}));
    EXPECT_EQ(pieces.end() - pieces.begin(), 3);
    EXPECT_EQ(pieces[2].second, at(4));
    EXPECT_EQ((pieces.begin() + 1)->first, at(1));
    // The first piece of two characters: the three stored before it must read back unchanged from
    // here on.
    pieces.push_back(std::make_pair(at(4), at(6)));
    // An empty piece at the very end of the text, so its first position is already at the end.
    pieces.push_back(std::make_pair(at(6), at(6)));
    // A piece of one character after longer ones must still come back with its own end, offset 1.
    pieces.push_back(std::make_pair(at(0), at(1)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"A", "C", "G", "Ux", "", "A"}));
    EXPECT_EQ(pieces.end() - pieces.begin(), 6);
    EXPECT_EQ(pieces.back().second, at(1));
    // Three before the end of six is index 3, the piece \"Ux\" that ends at offset 6.
    EXPECT_EQ((pieces.end() - 3)->second, at(6));
    EXPECT_TRUE(pieces[4].first.at_end());

    // Assigning pieces of one character after longer ones, then pushing \"AC\", goes through the
    // change of storage a second time.
    pieces.assign(2, std::make_pair(at(3), at(4)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"G", "G"}));
    pieces.push_back(std::make_pair(at(0), at(2)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"G", "G", "AC"}));
    const text_piece_list moved = std::move(pieces);
    EXPECT_EQ(texts(moved), (std::vector<std::string>{"G", "G", "AC"}));
    // A moved-from list is cleared first, which puts it in a known state before it is used again.
    pieces.clear();
    pieces.push_back(std::make_pair(at(1), at(2)));
    EXPECT_EQ(texts(pieces), (std::vector<std::string>{"C"}));
}

TEST(TextPieceList, KeepsItsTextAlive)
{
    text_piece_list pieces;
    {
        temp_file file("xyz");
        auto text = map(file);
        // The positions borrow through a raw pointer and the only shared pointer here ends with
        // the block, so the list has to hold the mapping itself.
        pieces.push_back(std::make_pair(borrowed_position(text.get(), text->begin() + 1),
                                        borrowed_position(text.get(), text->end())));
    }
    const text_piece_list copy = pieces;
    // Clearing the source shows that the copy has its own hold on the text.
    pieces.clear();
    EXPECT_EQ(texts(copy), (std::vector<std::string>{"yz"}));
}

TEST(TextPieceList, RejectsPiecesOfAnotherText)
{
    temp_file file("abc");
    // Two mappings of one file: equal content does not make them the same text.
    auto one = map(file), other = map(file);
    text_piece_list pieces;
    pieces.push_back(
        std::make_pair(text_position(one, one->begin()), text_position(one, one->begin() + 1)));
    try {
        pieces.push_back(std::make_pair(text_position(other, other->begin()),
                                        text_position(other, other->begin() + 1)));
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "the pieces of a list lie in different texts");
    }
    try {
        // The start lies in the list's text and only the end is foreign, which gives a different
        // message.
        pieces.push_back(std::make_pair(text_position(one, one->begin()),
                                        text_position(other, other->begin() + 1)));
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "the ends of a piece lie in different texts");
    }
    // Neither refused push has left anything in the list.
    EXPECT_EQ(pieces.size(), 1u);
}

} // namespace
