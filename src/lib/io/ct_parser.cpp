#include "ct_parser.hpp"

#include "ascii.hpp"
#include "reading_frame.hpp"
#include "spirit_helper.hpp"

#include <algorithm>
#include <boost/ref.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>
#include <boost/spirit/include/classic_loops.hpp>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

namespace sp = boost::spirit::classic;

// Reads an unsigned decimal number of one or more ASCII digits that fits 32 bits. A longer run
// of digits is no number at all, so a count or partner can never wrap around; and only '0' to
// '9' are digits, whatever the locale. Returns the length read, or -1 with the scanner where it
// was.
template <class Scanner> std::ptrdiff_t read_uint32(const Scanner& scan, std::uint32_t& result)
{
    const auto start = scan.first;
    std::uint64_t value = 0;
    std::ptrdiff_t length = 0;
    while (!scan.at_end() && *scan >= '0' && *scan <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(*scan - '0');
        if (value > UINT32_MAX) {
            scan.first = start;
            return -1;
        }
        ++scan.first;
        ++length;
    }
    if (length == 0)
        return -1;
    result = static_cast<std::uint32_t>(value);
    return length;
}

struct uint32_number {
    using result_t = std::uint32_t;

    template <class Scanner> std::ptrdiff_t operator()(const Scanner& scan, result_t& result) const
    {
        return read_uint32(scan, result);
    }
};

const sp::functor_parser<uint32_number> number_p = sp::functor_parser<uint32_number>();

// A word in any mix of ASCII upper and lower case, whatever the locale.
struct any_case_word {
    using result_t = sp::nil_t;
    const char* word;

    template <class Scanner> std::ptrdiff_t operator()(const Scanner& scan, result_t&) const
    {
        const auto start = scan.first;
        std::ptrdiff_t length = 0;
        for (const char* w = word; *w != '\0'; ++w, ++length) {
            if (scan.at_end() || ascii::to_upper(*scan) != ascii::to_upper(*w)) {
                scan.first = start;
                return -1;
            }
            ++scan.first;
        }
        return length;
    }
};

sp::functor_parser<any_case_word> any_case_p(const char* word)
{
    return sp::functor_parser<any_case_word>(any_case_word{word});
}

// The shortest base line: six one-character columns with blanks between the numbers and the
// line break, "1A0 0 0 0\n", or without the line break at the end of a lenient text.
constexpr std::size_t shortest_base_line = 9;

// The working record, the base count of the current header and the list records go to. The
// count says how many base lines to match; the working record is sized by it only as far as the
// rest of the text can hold that many base lines, so a header that claims more bases than the
// file holds costs no memory before it fails when the lines run out.
struct ct_state {
    ct_state(sequence_list& list, const source_text& source) : sequences(list), text(source) {}

    sequence_list& sequences;
    const source_text& text;
    unsigned long count = 0;
    parsed_sequence working;
};

// The base number that a lenient base line must start with: one more than the bases of the
// entry read so far.
struct next_base_number {
    using result_t = sp::nil_t;
    const ct_state* state;

    template <class Scanner> std::ptrdiff_t operator()(const Scanner& scan, result_t&) const
    {
        const auto start = scan.first;
        std::uint32_t number = 0;
        const std::ptrdiff_t length = read_uint32(scan, number);
        if (length < 0 || number != state->working.sequence_length + 1) {
            scan.first = start;
            return -1;
        }
        return length;
    }
};

// The semantic actions of both grammars, each bound to the working state.
struct set_count {
    ct_state* s;
    void operator()(std::uint32_t n) const { s->count = n; }
};

struct set_name {
    ct_state* s;
    void operator()(text_cursor first, text_cursor last) const
    {
        s->working.name = s->text.range(first, last);
    }
};

// A lenient header without title and energy field names its record with nothing.
struct clear_name {
    ct_state* s;
    void operator()(text_cursor at, text_cursor) const { s->working.name = s->text.range(at, at); }
};

struct start_bases {
    ct_state* s;
    void operator()(text_cursor at, text_cursor) const
    {
        s->working.clear();
        const std::size_t bases =
            std::min<std::size_t>(s->count, s->text.remaining(at) / shortest_base_line);
        s->working.sequence_ranges.reserve(bases);
        s->working.partners.reserve(bases);
    }
};

struct append_base {
    ct_state* s;
    void operator()(text_cursor first, text_cursor last) const
    {
        s->working.sequence_ranges.push_back(s->text.borrowed_range(first, last));
        ++s->working.sequence_length;
    }
};

struct append_partner {
    ct_state* s;
    void operator()(std::uint32_t n) const { s->working.partners.push_back(n); }
};

struct complete_record {
    ct_state* s;
    void operator()(text_cursor, text_cursor) const
    {
        s->sequences.push_back(std::move(s->working));
        s->working.clear();
    }
};

// The entry of the strict format, which both grammars read: a header with the energy field and
// exactly as many six-column base lines as it counts, then any empty lines.
template <class Scanner> struct strict_ct_rules {
    explicit strict_ct_rules(ct_state& state)
    {
        ct_state* const s = &state;
        entry = header >> sp::eps_p[start_bases{s}] >>
                sp::repeat_p(boost::ref(state.count))[base_line] >> sp::eps_p[complete_record{s}] >>
                *lf_p;
        header = *blank_p >> number_p[set_count{s}] >> *blank_p >> energy[set_name{s}] >>
                 *blank_p >> !comment >> *blank_p >> !(+~lf_p)[set_name{s}] >> *blank_p >> lf_p;
        energy = (sp::str_p("ENERGY") | sp::str_p("dG")) >> energy_value;
        energy_value = *blank_p >> sp::ch_p('=') >> *blank_p >> !(sp::ch_p('+') | '-') >>
                       +digit_p >> !(sp::ch_p('.') >> +digit_p);
        comment =
            sp::ch_p('[') >> *(sp::anychar_p - (lf_p | sp::ch_p(']'))) >> (sp::ch_p(']') | lf_p);
        base_line = *blank_p >> number_p >> *blank_p >> (letter_p >> sp::eps_p)[append_base{s}] >>
                    *blank_p >> number_p >> *blank_p >> number_p >> *blank_p >>
                    number_p[append_partner{s}] >> *blank_p >> number_p >> *blank_p >>
                    *sp::ch_p('.') >> lf_p;
    }

    sp::rule<Scanner> entry, header, energy, energy_value, comment, base_line;
};

} // namespace

class ct_grammar : public sp::grammar<ct_grammar> {
  public:
    ct_grammar(sequence_list& sequences, const source_text& text) : state_(sequences, text) {}

    template <class Scanner> struct definition {
        explicit definition(const ct_grammar& self) : strict(self.state_) { file = *strict.entry; }

        const sp::rule<Scanner>& start() const { return file; }

        strict_ct_rules<Scanner> strict;
        sp::rule<Scanner> file;
    };

  private:
    mutable ct_state state_;
};

class lenient_ct_grammar : public sp::grammar<lenient_ct_grammar> {
  public:
    lenient_ct_grammar(sequence_list& sequences, const source_text& text) : state_(sequences, text)
    {
    }

    template <class Scanner> struct definition {
        explicit definition(const lenient_ct_grammar& self) : strict(self.state_)
        {
            ct_state* const s = &self.state_;
            const sp::functor_parser<next_base_number> base_number_p(next_base_number{s});

            // Every skipped line ends with a line break, so the loops over them always move on;
            // only the text's last line may end without one.
            file = *skipped_line >> *(entry >> *skipped_line) >> !(last_line >> sp::end_p);
            skipped_line = *blank_p >> !comment_line >> lf_p;
            last_line = *blank_p >> !comment_line;
            comment_line = sp::ch_p('#') >> *~lf_p;

            entry = strict.entry | lenient_entry;
            lenient_entry = header >> sp::eps_p[start_bases{s}] >>
                            sp::repeat_p(boost::ref(s->count))[base_line] >>
                            sp::eps_p[complete_record{s}];
            header = *blank_p >> number_p[set_count{s}] >> sp::eps_p[clear_name{s}] >> *blank_p >>
                     !(energy[set_name{s}] >> *blank_p) >> !strict.comment >> *blank_p >>
                     !(+~lf_p)[set_name{s}] >> line_end;
            energy = (any_case_p("energy") | any_case_p("dg")) >> strict.energy_value;
            base_line = *blank_p >> base_number_p >> *blank_p >>
                        (letter_p >> sp::eps_p)[append_base{s}] >> *blank_p >> number_p >>
                        *blank_p >> number_p >> *blank_p >> number_p[append_partner{s}] >>
                        *blank_p >> number_p >> !((blank_p | sp::ch_p('.')) >> *~lf_p) >> line_end;
            line_end = lf_p | sp::end_p;
        }

        const sp::rule<Scanner>& start() const { return file; }

        strict_ct_rules<Scanner> strict;
        sp::rule<Scanner> file, skipped_line, last_line, comment_line, entry, lenient_entry, header,
            energy, base_line, line_end;
    };

  private:
    mutable ct_state state_;
};

void parse_ct(const std::string& file_name, sequence_list& sequences)
{
    read_with_grammar<ct_grammar>(file_name, sequences);
}

void parse_ct_lenient(const std::string& file_name, sequence_list& sequences)
{
    read_with_grammar<lenient_ct_grammar>(file_name, sequences);
}
