#include "bdb_parser.hpp"

#include "reading_frame.hpp"
#include "spirit_helper.hpp"

#include <boost/spirit/include/classic_core.hpp>

namespace {

namespace sp = boost::spirit::classic;

// The working record and the list it is copied into. Rules fill the record as lines are
// accepted; a structure line completes one record.
struct bdb_state {
    bdb_state(sequence_list& list, const source_text& source) : sequences(list), text(source) {}

    sequence_list& sequences;
    const source_text& text;
    parsed_sequence working;
    parsed_sequence::range_type run;
};

} // namespace

class bdb_grammar : public sp::grammar<bdb_grammar> {
  public:
    bdb_grammar(sequence_list& sequences, const source_text& text) : state_(sequences, text) {}

    template <class Scanner> struct definition {
        explicit definition(const bdb_grammar& self)
        {
            bdb_state& s = self.state_;
            auto keep_run = [&s](text_cursor first, text_cursor last) {
                s.run = s.text.range(first, last);
            };
            auto set_name = [&s](text_cursor first, text_cursor last) {
                s.working.name = s.text.range(first, last);
            };
            auto start_sequence = [&s](text_cursor, text_cursor) {
                s.working.sequence_ranges.clear();
                s.working.sequence_length = 0;
            };
            auto append_sequence = [&s](text_cursor, text_cursor) {
                s.working.sequence_ranges.push_back(s.run);
                s.working.sequence_length +=
                    static_cast<unsigned long>(s.run.second.address() - s.run.first.address());
            };
            auto complete_record = [&s](text_cursor first, text_cursor last) {
                s.working.fold_ranges.assign(1, s.text.range(first, last));
                s.sequences.push_back(s.working);
            };

            file = *whitespace_p >> +entry;
            entry = name_line >> sequence_lines >> +structure_line >> *whitespace_p;
            name_line = sp::ch_p('>') >> *blank_p >> (+~lf_p)[set_name] >> *whitespace_p;
            sequence_lines = sp::eps_p[start_sequence] >> +sequence_line;
            sequence_line =
                (*whitespace_p >> (+nucleotide_p)[keep_run] >> *blank_p >> +lf_p)[append_sequence];
            // A line that starts with ">" names the next entry, so a structure run does not
            // start with the closing bracket ">", though it may hold one.
            structure_line = *whitespace_p >>
                             (bracket_structure_start_p >> *bracket_structure_p)[complete_record] >>
                             *blank_p >> *lf_p;
        }

        const sp::rule<Scanner>& start() const { return file; }

        sp::rule<Scanner> file, entry, name_line, sequence_lines, sequence_line, structure_line;
    };

  private:
    mutable bdb_state state_;
};

void parse_bdb(const std::string& file_name, sequence_list& sequences)
{
    read_with_grammar<bdb_grammar>(file_name, sequences);
}
