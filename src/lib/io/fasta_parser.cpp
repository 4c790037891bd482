#include "fasta_parser.hpp"

#include "parallel_for.hpp"
#include "reading_frame.hpp"
#include "spirit_helper.hpp"

#include <boost/spirit/include/classic_core.hpp>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace sp = boost::spirit::classic;

// FASTA's whitespace is that of the C library in the "C" locale.
const char_class_parser<ascii::is_space> space_p{};

using rule = sp::rule<sp::scanner<text_cursor>>;

// Runs the format's rule over [first, last) of `text`, appending one record per entry to
// `sequences`. The format is a single rule, so it needs no grammar class: the rules are built
// here, bound to the working record of this call.
grammar_outcome read_entries(const source_text& text, text_cursor first, text_cursor last,
                             sequence_list& sequences)
{
    parsed_sequence working;
    auto set_name = [&](text_cursor from, text_cursor to) { working.name = text.range(from, to); };
    auto append_run = [&](text_cursor from, text_cursor to) {
        working.sequence_ranges.push_back(text.range(from, to));
        working.sequence_length += static_cast<unsigned long>(to.address() - from.address());
    };
    auto complete_record = [&](text_cursor, text_cursor) {
        sequences.push_back(working);
        working.clear();
    };

    rule file, entry, body;
    // Whitespace after the last entry belongs to its body, so a text of whitespace only is the
    // one that reaches the final part; a text that fails after it still stops at the end of its
    // last entry.
    file = *entry >> !(*space_p >> sp::end_p);
    entry = *space_p >> sp::ch_p('>') >> (*~lf_p)[set_name] >> lf_p >> body >>
            sp::eps_p[complete_record];
    body = +((+letter_or_gap_p)[append_run] | space_p);
    const auto info = sp::parse(first, last, file);
    return {info.hit, info.stop};
}

// A long text is read in parts of about this many bytes.
constexpr std::size_t part_bytes = std::size_t(1) << 18;

// Where the parts of [begin, end) start: at `begin`, and then at about every part_bytes at the
// next ">" that follows a line break. Such a ">" can only open an entry: a name runs to the end
// of its line, and a body holds no ">".
std::vector<const char*> part_starts(const char* begin, const char* end)
{
    std::vector<const char*> starts{begin};
    for (const char* at = begin + part_bytes; at < end;) {
        at = static_cast<const char*>(std::memchr(at, '>', static_cast<std::size_t>(end - at)));
        if (at == nullptr)
            break;
        if (!text_stepping::is_line_break(at[-1])) {
            ++at;
            continue;
        }
        starts.push_back(at);
        at += part_bytes;
    }
    return starts;
}

// Reads a long text in parts, on all cores, each part by the rule above into a list of its own.
// Every part opens an entry where the whole text would (see part_starts), and the rule looks no
// further than the ">" that ends a body, so when every part is read to its end the parts' records
// are those of the whole text: then they are appended to `sequences` in order, and the result is
// true. Otherwise nothing is appended and the result is false: the caller reads the whole text in
// one, which gives the failure message, stop position and record count of the whole text.
bool read_in_parts(const std::shared_ptr<const mapped_text>& mapped, sequence_list& sequences)
{
    const std::vector<const char*> starts = part_starts(mapped->begin(), mapped->end());
    if (starts.size() < 2)
        return false;
    const source_text text(mapped);
    std::vector<sequence_list> parts(starts.size());
    const bool all_read = phylokit::parallel_for(
        starts.size(),
        phylokit::threads_for(static_cast<double>(mapped->size()), static_cast<double>(part_bytes)),
        [&] {
            return [&](unsigned long k, phylokit::loop_state& state) {
                const char* const last = k + 1 < starts.size() ? starts[k + 1] : mapped->end();
                const grammar_outcome outcome = read_entries(text, text_cursor(starts[k], last),
                                                             text_cursor(last, last), parts[k]);
                if (!outcome.matched || outcome.stop.address() != last)
                    state.cancel();
            };
        });
    if (!all_read)
        return false;
    for (sequence_list& part : parts)
        sequences.splice(sequences.end(), part);
    return true;
}

} // namespace

void parse_fasta(const std::string& file_name, sequence_list& sequences)
{
    parse_fasta_mapped(std::make_shared<const mapped_text>(file_name), sequences);
}

void parse_fasta_mapped(std::shared_ptr<const mapped_text> mapped, sequence_list& sequences)
{
    if (read_in_parts(mapped, sequences))
        return;
    read_with_frame(std::move(mapped), sequences, [&sequences](const source_text& text) {
        return read_entries(text, text.begin(), text.end(), sequences);
    });
}
