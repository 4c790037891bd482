#include "embl_parser.hpp"

#include "reading_frame.hpp"
#include "spirit_helper.hpp"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>
#include <boost/spirit/include/classic_symbols.hpp>
#include <memory>
#include <optional>
#include <utility>

namespace {

namespace sp = boost::spirit::classic;

// The characters of a line's content: printable ASCII, blank and tab.
constexpr bool is_line_content(char c)
{
    return (c > ' ' && c < '\x7f') || char_class::is_blank(c);
}

// A taxon of an "OC" line runs up to the next ";" or the end of the line.
constexpr bool is_taxon(char c)
{
    return c != ';' && !text_stepping::is_line_break(c);
}

const char_class_parser<is_line_content> content_p{};
const char_class_parser<is_taxon> taxon_p{};

// Runs the rule that a line's code chose, wherever the code has stored it.
template <class Rule> struct chosen_rule {
    using result_t = sp::nil_t;

    template <class Scanner> std::ptrdiff_t operator()(const Scanner& scan, result_t&) const
    {
        const auto hit = (*chosen)->parse(scan);
        return hit ? hit.length() : -1;
    }

    const Rule* const* chosen;
};

// The working record, the list it goes to, and what the entry read so far holds.
struct embl_state {
    // An entry before the first "ID" line gets an empty name at the start of the text: every
    // stored range refers into the text, so that its positions can say where they are.
    embl_state(sequence_list& list, const source_text& source) : sequences(list), text(source)
    {
        working.name = text.range(text.begin(), text.begin());
    }

    sequence_list& sequences;
    const source_text& text;
    parsed_sequence working;
    // Where the entry that has no "//" yet begins; empty between entries.
    std::optional<text_cursor> open_entry;
    bool sequence_read = false;
};

} // namespace

class embl_grammar : public sp::grammar<embl_grammar> {
  public:
    embl_grammar(sequence_list& sequences, const source_text& text) : state_(sequences, text) {}

    // The first line of an entry that the text left without its "//" line.
    const std::optional<text_cursor>& open_entry() const { return state_.open_entry; }

    template <class Scanner> struct definition {
        using rule_t = sp::rule<Scanner>;

        explicit definition(const embl_grammar& self)
        {
            embl_state& s = self.state_;

            auto note_line = [&s](text_cursor first, text_cursor) {
                if (!s.open_entry)
                    s.open_entry = first;
            };
            auto choose = [this](const rule_t* rule) { chosen = rule; };
            auto set_name = [&s](text_cursor first, text_cursor last) {
                s.working.name = s.text.range(first, last);
            };
            auto append_taxon = [&s](text_cursor first, text_cursor last) {
                s.working.classification.push_back(s.text.range(first, last));
            };
            auto start_sequence = [&s](text_cursor, text_cursor) { s.sequence_read = true; };
            auto append_run = [&s](text_cursor first, text_cursor last) {
                s.working.sequence_ranges.push_back(s.text.range(first, last));
                s.working.sequence_length +=
                    static_cast<unsigned long>(last.address() - first.address());
            };
            auto complete_record = [&s](text_cursor, text_cursor) {
                s.sequences.push_back(s.working);
                s.working.clear();
                s.open_entry.reset();
                s.sequence_read = false;
            };
            auto before_sequence = [&s]() { return !s.sequence_read; };

            line_codes.add("ID", &name_line)("OC", &classification_line)("SQ", &sequence_data)(
                "//", &end_of_entry);
            for (const char* code :
                 {"AC", "SV", "DT", "DE", "KW", "OS", "RC", "RP", "RX", "RG", "RA", "RT",
                  "RN", "RL", "NI", "DR", "AH", "AS", "CO", "FH", "FT", "CC", "XX"})
                line_codes.add(code, &ignored_line);
            const sp::functor_parser<chosen_rule<rule_t>> rest_of_line(
                chosen_rule<rule_t>{&chosen});

            file = +line;
            line = sp::eps_p(line_codes)[note_line] >> line_codes[choose] >> *blank_p >>
                   rest_of_line >> *blank_p >> *lf_p;
            ignored_line = *content_p;
            // An "ID" line after sequence data without "//" would rename that entry's record
            // and merge two entries into one.
            name_line = sp::eps_p(before_sequence) >> (*content_p)[set_name];
            classification_line = *blank_p >>
                                  ((+taxon_p)[append_taxon] % (*blank_p >> ';' >> *blank_p)) >>
                                  *blank_p >> *(sp::ch_p(';') | '.');
            // Data lines stop at a line that starts with a line code followed by a blank or a
            // line break: an "XX" or "//" line never becomes sequence.
            sequence_data = sp::eps_p[start_sequence] >> *content_p >> *lf_p >> *data_line;
            data_line = ~sp::eps_p(line_codes >> (blank_p | lf_p | sp::end_p)) >>
                        +((+letter_or_gap_p)[append_run] | blank_p) >> !(+digit_p) >> *lf_p;
            end_of_entry = sp::eps_p[complete_record];
        }

        const rule_t& start() const { return file; }

        sp::symbols<const rule_t*> line_codes;
        const rule_t* chosen = nullptr;
        rule_t file, line, ignored_line, name_line, classification_line, sequence_data, data_line,
            end_of_entry;
    };

  private:
    mutable embl_state state_;
};

void parse_embl(const std::string& file_name, sequence_list& sequences)
{
    parse_embl_mapped(std::make_shared<const mapped_text>(file_name), sequences);
}

void parse_embl_mapped(std::shared_ptr<const mapped_text> mapped, sequence_list& sequences)
{
    read_with_frame(std::move(mapped), sequences, [&sequences](const source_text& text) {
        const embl_grammar grammar(sequences, text);
        grammar_outcome outcome = run_grammar(text, grammar);
        // A last entry without "//" would be silently dropped: the text is rejected at its
        // first line instead.
        if (outcome.matched && outcome.stop == text.end() && grammar.open_entry())
            outcome = {false, *grammar.open_entry()};
        return outcome;
    });
}
