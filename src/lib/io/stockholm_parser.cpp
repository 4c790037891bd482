#include "stockholm_parser.hpp"

#include "reading_frame.hpp"
#include "spirit_helper.hpp"

#include <array>
#include <boost/spirit/include/classic_core.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

namespace sp = boost::spirit::classic;

// A character of aligned sequence text: a letter, or "." or "-" for a gap.
constexpr bool is_residue(char c)
{
    return ascii::is_letter(c) || c == '.' || c == '-';
}

constexpr std::string_view opening_brackets = "<([{";
constexpr std::string_view closing_brackets = ">)]}";
constexpr std::string_view unpaired_marks = ".,_-:~";

// A character of a WUSS structure: a bracket, a letter or a mark of an unpaired column.
constexpr bool is_wuss(char c)
{
    return ascii::is_letter(c) || opening_brackets.find(c) != std::string_view::npos ||
           closing_brackets.find(c) != std::string_view::npos ||
           unpaired_marks.find(c) != std::string_view::npos;
}

const char_class_parser<is_residue> residue_p{};
const char_class_parser<is_wuss> wuss_p{};

// The kinds of pairing characters: the four brackets, then the 26 letters.
constexpr std::size_t pairing_kinds = 4 + 26;

// Which kind a structure character pairs within, and whether it opens or closes a pair; the
// kind is pairing_kinds for a character of an unpaired column.
struct pairing {
    std::size_t kind;
    bool opens;
};

constexpr pairing pairing_of(char c)
{
    if (const std::size_t k = opening_brackets.find(c); k != std::string_view::npos)
        return {k, true};
    if (const std::size_t k = closing_brackets.find(c); k != std::string_view::npos)
        return {k, false};
    if (ascii::is_upper(c))
        return {4 + static_cast<std::size_t>(c - 'A'), true};
    if (ascii::is_lower(c))
        return {4 + static_cast<std::size_t>(c - 'a'), false};
    return {pairing_kinds, false};
}

// Fills `partners` with the 1-based partner column of every column of a structure, 0 for an
// unpaired one, each closing character pairing with the latest open one of its kind. Returns the
// first character in text order that found no partner, or nullptr when every one did.
const char* pair_columns(const parsed_sequence::piece_list& structure,
                         std::vector<unsigned long>& partners)
{
    struct open_column {
        unsigned long column;
        const char* at;
    };
    std::array<std::vector<open_column>, pairing_kinds> open;
    partners.clear();
    unsigned long column = 0;
    for (const auto& piece : structure)
        for (const char* c = piece.first.address(); c != piece.second.address(); ++c) {
            ++column;
            partners.push_back(0);
            const pairing p = pairing_of(*c);
            if (p.kind == pairing_kinds)
                continue;
            std::vector<open_column>& stack = open[p.kind];
            if (p.opens) {
                stack.push_back({column, c});
                continue;
            }
            if (stack.empty())
                return c;
            partners[column - 1] = stack.back().column;
            partners[stack.back().column - 1] = column;
            stack.pop_back();
        }
    const char* first_unclosed = nullptr;
    for (const std::vector<open_column>& stack : open)
        if (!stack.empty() && (!first_unclosed || stack.front().at < first_unclosed))
            first_unclosed = stack.front().at;
    return first_unclosed;
}

// A sequence of the alignment being read, with its own structure and the last blocks (counted
// from 1; 0 for none) that gave it a piece.
struct alignment_row {
    parsed_sequence record;
    parsed_sequence::piece_list structure;
    unsigned long structure_length = 0;
    std::size_t sequence_block = 0;
    std::size_t structure_block = 0;
};

// The alignment being read and the list its records go to when its "//" line is read.
struct stockholm_state {
    stockholm_state(sequence_list& list, const source_text& source) : sequences(list), text(source)
    {
    }

    // A block starts with its first aligned line; every later aligned line of the block must be
    // as wide.
    bool fits_block()
    {
        const std::size_t width = static_cast<std::size_t>(run.second - run.first);
        if (!in_block) {
            in_block = true;
            ++block;
            block_width = width;
            return true;
        }
        return width == block_width;
    }

    alignment_row* row_named()
    {
        const auto found = row_of.find(
            std::string_view(name.first, static_cast<std::size_t>(name.second - name.first)));
        return found == row_of.end() ? nullptr : &rows[found->second];
    }

    bool add_sequence()
    {
        if (!fits_block())
            return false;
        alignment_row* row = row_named();
        if (!row) {
            row_of.emplace(
                std::string_view(name.first, static_cast<std::size_t>(name.second - name.first)),
                rows.size());
            row = &rows.emplace_back();
            row->record.name = text.range(cursor_at(name.first), cursor_at(name.second));
        }
        if (row->sequence_block == block)
            return false;
        row->sequence_block = block;
        row->record.sequence_ranges.push_back(piece());
        row->record.sequence_length += static_cast<unsigned long>(run.second - run.first);
        return true;
    }

    bool add_row_structure()
    {
        alignment_row* row = row_named();
        if (!row || !fits_block() || row->structure_block == block)
            return false;
        row->structure_block = block;
        row->structure.push_back(piece());
        row->structure_length += static_cast<unsigned long>(run.second - run.first);
        return true;
    }

    bool add_consensus()
    {
        if (!fits_block() || consensus_block == block)
            return false;
        consensus_block = block;
        consensus.push_back(piece());
        consensus_length += static_cast<unsigned long>(run.second - run.first);
        return true;
    }

    // At the "//" line: every sequence and structure must span the alignment's columns and
    // every structure must pair up; then the records go to the list.
    bool complete()
    {
        const unsigned long columns = rows.empty() ? 0 : rows.front().record.sequence_length;
        if (!consensus.empty() && consensus_length != columns)
            return false;
        for (const alignment_row& row : rows)
            if (row.record.sequence_length != columns ||
                (!row.structure.empty() && row.structure_length != columns))
                return false;

        std::vector<unsigned long> consensus_partners;
        if (!consensus.empty() && !pairs_up(consensus, consensus_partners))
            return false;
        for (alignment_row& row : rows) {
            if (row.structure.empty()) {
                row.record.fold_ranges = consensus;
                row.record.partners = consensus_partners;
            }
            else {
                if (!pairs_up(row.structure, row.record.partners))
                    return false;
                row.record.fold_ranges = std::move(row.structure);
            }
        }
        for (alignment_row& row : rows)
            sequences.push_back(std::move(row.record));

        open_alignment.reset();
        rows.clear();
        row_of.clear();
        consensus.clear();
        consensus_length = 0;
        consensus_block = 0;
        block = 0;
        in_block = false;
        return true;
    }

    bool pairs_up(const parsed_sequence::piece_list& structure,
                  std::vector<unsigned long>& partners)
    {
        if (const char* unpaired = pair_columns(structure, partners)) {
            unpaired_at = cursor_at(unpaired);
            return false;
        }
        return true;
    }

    text_cursor cursor_at(const char* at) const { return text_cursor(at, text.text().end()); }
    std::pair<borrowed_position, borrowed_position> piece() const
    {
        return text.borrowed_range(cursor_at(run.first), cursor_at(run.second));
    }

    sequence_list& sequences;
    const source_text& text;

    // Where the header line of the alignment being read starts; empty between alignments.
    std::optional<text_cursor> open_alignment;
    std::vector<alignment_row> rows;
    std::unordered_map<std::string_view, std::size_t> row_of;
    parsed_sequence::piece_list consensus;
    unsigned long consensus_length = 0;
    std::size_t consensus_block = 0;
    std::size_t block = 0;
    bool in_block = false;
    std::size_t block_width = 0;

    // The name and the aligned text of the line being read.
    std::pair<const char*, const char*> name;
    std::pair<const char*, const char*> run;
    // The structure character that makes the text fail for want of a partner.
    std::optional<text_cursor> unpaired_at;
};

} // namespace

class stockholm_grammar : public sp::grammar<stockholm_grammar> {
  public:
    stockholm_grammar(sequence_list& sequences, const source_text& text) : state_(sequences, text)
    {
    }

    const stockholm_state& state() const { return state_; }

    template <class Scanner> struct definition {
        explicit definition(const stockholm_grammar& self)
        {
            stockholm_state& s = self.state_;
            auto open = [&s](text_cursor first, text_cursor) { s.open_alignment = first; };
            auto end_block = [&s](text_cursor, text_cursor) { s.in_block = false; };
            auto keep_name = [&s](text_cursor first, text_cursor last) {
                s.name = {first.address(), last.address()};
            };
            auto keep_run = [&s](text_cursor first, text_cursor last) {
                s.run = {first.address(), last.address()};
            };
            auto outside = [&s] { return !s.open_alignment; };
            auto inside = [&s] { return s.open_alignment.has_value(); };
            auto add_sequence = [&s] { return s.add_sequence(); };
            auto add_row_structure = [&s] { return s.add_row_structure(); };
            auto add_consensus = [&s] { return s.add_consensus(); };
            auto complete = [&s] { return s.complete(); };

            file = *empty_line >> header >> *line;
            line = empty_line | (sp::eps_p(outside) >> header) |
                   (sp::eps_p(inside) >> (end_line | consensus_line | row_structure_line |
                                          comment_line | sequence_line));
            line_end = *blank_p >> (lf_p | sp::end_p);
            empty_line = (*blank_p >> lf_p)[end_block];
            header = (sp::str_p("# STOCKHOLM 1.0") >> line_end)[open];
            end_line = sp::str_p("//") >> line_end >> sp::eps_p(complete);
            consensus_head = sp::str_p("#=GC") >> +blank_p >> sp::str_p("SS_cons") >> +blank_p;
            consensus_line =
                consensus_head >> (+wuss_p)[keep_run] >> line_end >> sp::eps_p(add_consensus);
            row_structure_head = sp::str_p("#=GR") >> +blank_p >> name[keep_name] >> +blank_p >>
                                 sp::str_p("SS") >> +blank_p;
            row_structure_line = row_structure_head >> (+wuss_p)[keep_run] >> line_end >>
                                 sp::eps_p(add_row_structure);
            // Markup that carries no structure (#=GF, #=GS, other #=GR and #=GC features) and
            // comments; a malformed structure line or a second header must not pass as one.
            comment_line =
                ~sp::eps_p(consensus_head | row_structure_head | sp::str_p("# STOCKHOLM")) >>
                sp::ch_p('#') >> *~lf_p >> (lf_p | sp::end_p);
            sequence_line = name[keep_name] >> +blank_p >> (+residue_p)[keep_run] >> line_end >>
                            sp::eps_p(add_sequence);
            name = ~sp::eps_p(sp::ch_p('#') | '/') >> +~whitespace_p;
        }

        const sp::rule<Scanner>& start() const { return file; }

        sp::rule<Scanner> file, line, line_end, empty_line, header, end_line, consensus_head,
            consensus_line, row_structure_head, row_structure_line, comment_line, sequence_line,
            name;
    };

  private:
    mutable stockholm_state state_;
};

void parse_stockholm(const std::string& file_name, sequence_list& sequences)
{
    parse_stockholm_mapped(std::make_shared<const mapped_text>(file_name), sequences);
}

void parse_stockholm_mapped(std::shared_ptr<const mapped_text> mapped, sequence_list& sequences)
{
    read_with_frame(std::move(mapped), sequences, [&sequences](const source_text& text) {
        const stockholm_grammar grammar(sequences, text);
        grammar_outcome outcome = run_grammar(text, grammar);
        const stockholm_state& s = grammar.state();
        if (s.unpaired_at)
            outcome = {false, *s.unpaired_at};
        else if (outcome.matched && outcome.stop == text.end() && s.open_alignment)
            outcome = {false, *s.open_alignment};
        return outcome;
    });
}
