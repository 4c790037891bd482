#include "aligncode_functions.hpp"

#include "ascii.hpp"
#include "embl_parser.hpp"
#include "fasta_parser.hpp"
#include "stockholm_parser.hpp"

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace phylokit {

namespace {

constexpr unsigned long embl_line_length = 60;
constexpr unsigned long embl_group_length = 10;
// A data line's bases and blanks fill this many columns before the running count.
constexpr std::size_t embl_data_width = 70;
constexpr std::size_t embl_count_width = 10;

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

// A name as an EMBL entry carries it: its first word (blanks before it left out) on the ID
// line, which ends at the first blank or ";" as every EMBL reader takes it, and the rest, a
// FASTA header's description, on a DE line.
struct embl_name {
    std::string id;
    std::string description;
};

embl_name split_embl_name(const std::string& name)
{
    const std::size_t start = std::min(name.find_first_not_of(" \t"), name.size());
    const std::size_t end = std::min(name.find_first_of(" \t", start), name.size());
    const std::size_t rest = std::min(name.find_first_not_of(" \t", end), name.size());
    return {name.substr(start, end - start), name.substr(rest)};
}

// The sequence s as EMBL data: lower case, as flat files write bases.
std::string embl_bases(const AlignCode& code, unsigned long s)
{
    std::string bases;
    bases.reserve(code.get_num_sites());
    for (auto it = code.begin(s); it != code.end(s); ++it)
        bases += ascii::to_lower(AlignCode::mapper.to_char(*it));
    return bases;
}

// The "SQ" line: the length and the counts of a, c, g, t and of every other character.
std::string embl_sequence_header(const std::string& bases)
{
    unsigned long a = 0, c = 0, g = 0, t = 0;
    for (char base : bases) {
        a += base == 'a';
        c += base == 'c';
        g += base == 'g';
        t += base == 't';
    }
    const unsigned long other = bases.size() - a - c - g - t;
    return "SQ   Sequence " + std::to_string(bases.size()) + " BP; " + std::to_string(a) + " A; " +
           std::to_string(c) + " C; " + std::to_string(g) + " G; " + std::to_string(t) + " T; " +
           std::to_string(other) + " other;\n";
}

// Data lines of 60 bases in groups of ten after five blanks, each ending with the count of
// bases so far, right-aligned to column 80.
void write_embl_data(const std::string& bases, std::ostream& out)
{
    for (std::size_t line = 0; line < bases.size(); line += embl_line_length) {
        std::string text = "    ";
        const std::size_t end = std::min<std::size_t>(line + embl_line_length, bases.size());
        for (std::size_t group = line; group < end; group += embl_group_length)
            text +=
                ' ' + bases.substr(group, std::min<std::size_t>(embl_group_length, end - group));
        const std::string count = std::to_string(end);
        text.append(embl_data_width - text.size(), ' ');
        if (count.size() < embl_count_width)
            text.append(embl_count_width - count.size(), ' ');
        out << text << count << '\n';
    }
}

void write_embl(const AlignCode& code, std::ostream& out)
{
    const std::vector<std::string>& names = code.get_sequence_names();
    for (std::size_t s = 0; s < names.size(); ++s) {
        if (!fits_embl_line(names[s]))
            throw std::runtime_error("The name of sequence " + std::to_string(s + 1) +
                                     " holds a character that an EMBL ID line cannot carry");
        if (split_embl_name(names[s]).id.find(';') != std::string::npos)
            throw std::runtime_error("The name of sequence " + std::to_string(s + 1) +
                                     " holds a \";\" in its first word, which would end it on "
                                     "an EMBL ID line");
    }
    // Two names that differ but begin with the same word would become two entries of one ID name,
    // which no reader could tell apart. (Names the alignment holds twice stay as they are.)
    std::map<std::string, std::size_t> first_with_id;
    for (std::size_t s = 0; s < names.size(); ++s) {
        const auto [earlier, unique] = first_with_id.emplace(split_embl_name(names[s]).id, s);
        if (!unique && names[earlier->second] != names[s])
            throw std::runtime_error("The names of sequences " +
                                     std::to_string(earlier->second + 1) + " and " +
                                     std::to_string(s + 1) + " begin with the same word '" +
                                     earlier->first + "', which would name both on EMBL ID lines");
    }
    const unsigned long sites = code.get_num_sites();
    for (std::size_t s = 0; s < names.size(); ++s) {
        const std::string bases = embl_bases(code, s);
        const embl_name name = split_embl_name(names[s]);
        // The seven fields of the ID line; those the alignment does not know stay empty.
        out << "ID   " << name.id << "; ; ; ; ; ; " << sites << " BP.\n";
        if (!name.description.empty())
            out << "DE   " << name.description << '\n';
        out << embl_sequence_header(bases);
        write_embl_data(bases, out);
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
    case FileType::stockholm:
        parse_stockholm_mapped(std::move(text), records);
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
    case FileType::stockholm:
        // Read only: an alignment without structures has nothing that needs Stockholm.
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
