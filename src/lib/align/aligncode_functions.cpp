#include "aligncode_functions.hpp"

#include "embl_parser.hpp"
#include "fasta_parser.hpp"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace phylokit {

namespace {

constexpr unsigned long embl_line_length = 60;
constexpr unsigned long embl_group_length = 6;

// The sequence s as characters. Sequence 0 of a single-sequence alignment is written too,
// though get_num_sequences() counts it as none.
void write_sequence(const AlignCode& code, unsigned long s, std::ostream& out)
{
    for (auto it = code.begin(s); it != code.end(s); ++it)
        out.put(AlignCode::mapper.to_char(*it));
}

bool fits_embl_line(const std::string& name)
{
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= ' ' && c < '\x7f') || c == '\t'; });
}

void write_embl(const AlignCode& code, std::ostream& out)
{
    const std::vector<std::string>& names = code.get_sequence_names();
    for (std::size_t s = 0; s < names.size(); ++s)
        if (!fits_embl_line(names[s]))
            throw std::runtime_error("The name of sequence " + std::to_string(s + 1) +
                                     " holds a character that an EMBL ID line cannot carry");
    const unsigned long sites = code.get_num_sites();
    for (std::size_t s = 0; s < names.size(); ++s) {
        out << "ID " << names[s] << "\nSQ Sequence " << sites << " BP;\n";
        unsigned long p = 0;
        for (auto it = code.begin(s); it != code.end(s); ++it, ++p) {
            if (p % embl_line_length == 0)
                out << "    ";
            else if (p % embl_group_length == 0)
                out << ' ';
            out.put(AlignCode::mapper.to_char(*it));
            if ((p + 1) % embl_line_length == 0)
                out << '\n';
        }
        if (sites % embl_line_length != 0)
            out << '\n';
        out << "//\n";
    }
}

} // namespace

void parse_file(AlignCode& code, const std::string& path, FileType type)
{
    parse_mapped_file(code, std::make_shared<const mapped_text>(path), type);
}

void parse_mapped_file(AlignCode& code, std::shared_ptr<const mapped_text> text, FileType type)
{
    sequence_list records;
    switch (type) {
    case FileType::fasta:
        parse_fasta_mapped(std::move(text), records);
        break;
    case FileType::embl:
        parse_embl_mapped(std::move(text), records);
        break;
    }
    code.read_sequences(records);
}

void write_file(const AlignCode& code, std::ostream& out, FileType type)
{
    switch (type) {
    case FileType::fasta:
        for (std::size_t s = 0; s < code.get_sequence_names().size(); ++s) {
            out << '>' << code.get_sequence_name(s) << '\n';
            write_sequence(code, s, out);
            out << '\n';
        }
        break;
    case FileType::embl:
        write_embl(code, out);
        break;
    }
}

std::ostream& operator<<(std::ostream& out, const AlignCode& code)
{
    out << "ALIGNCODE: " << code.get_num_sequences() << " SEQ " << code.get_num_sites()
        << " SITES\n";
    for (std::size_t s = 0; s < code.get_sequence_names().size(); ++s) {
        out << s << ':' << code.get_sequence_name(s) << ':';
        write_sequence(code, s, out);
        out << '\n';
    }
    return out;
}

} // namespace phylokit
