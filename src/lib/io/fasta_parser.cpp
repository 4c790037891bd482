#include "fasta_parser.hpp"

#include "reading_frame.hpp"
#include "spirit_helper.hpp"

#include <boost/spirit/include/classic_core.hpp>
#include <memory>
#include <utility>

namespace {

namespace sp = boost::spirit::classic;

// FASTA's whitespace is that of the C library in the "C" locale.
const char_class_parser<ascii::is_space> space_p{};

using rule = sp::rule<sp::scanner<text_cursor>>;

} // namespace

// The format is a single rule, so it needs no grammar class: the rules are built here, bound to
// the working record of this call.
void parse_fasta(const std::string& file_name, sequence_list& sequences)
{
    parse_fasta_mapped(std::make_shared<const mapped_text>(file_name), sequences);
}

void parse_fasta_mapped(std::shared_ptr<const mapped_text> mapped, sequence_list& sequences)
{
    read_with_frame(std::move(mapped), sequences, [&sequences](const source_text& text) {
        parsed_sequence working;
        auto set_name = [&](text_cursor first, text_cursor last) {
            working.name = text.range(first, last);
        };
        auto append_run = [&](text_cursor first, text_cursor last) {
            working.sequence_ranges.push_back(text.range(first, last));
            working.sequence_length += static_cast<unsigned long>(last.address() - first.address());
        };
        auto complete_record = [&](text_cursor, text_cursor) {
            sequences.push_back(working);
            working.clear();
        };

        rule file, entry, body;
        // Whitespace after the last entry belongs to its body, so a text of whitespace only is
        // the one that reaches the final part; a text that fails after it still stops at the
        // end of its last entry.
        file = *entry >> !(*space_p >> sp::end_p);
        entry = *space_p >> sp::ch_p('>') >> (*~lf_p)[set_name] >> lf_p >> body >>
                sp::eps_p[complete_record];
        body = +((+letter_or_gap_p)[append_run] | space_p);
        return run_grammar(text, file);
    });
}
