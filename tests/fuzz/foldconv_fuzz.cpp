// The foldConv pipeline: run_foldconv in both CT reading modes with both answers to the
// partial-read question against the readers run here; the converted text against a layout
// built here (CT partners found by get_next_ct's scan); and, where the notation allows it, the
// text read back by the other reader and converted again: CT -> bracket-dot-bracket -> CT keeps
// every pair, crossing ones included, and bracket-dot-bracket -> CT -> bracket-dot-bracket -> CT
// gives the same CT text twice.

#include "ascii.hpp"
#include "bdb_parser.hpp"
#include "ct_parser.hpp"
#include "ct_writer.hpp"
#include "foldconv_run.hpp"
#include "fuzz_input.hpp"
#include "pair_iterator.hpp"
#include "run_failure.hpp"
#include "range_text.hpp"
#include "run_text.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace {

struct reading {
    sequence_list records;
    bool accepted = true;
    std::string reason;
};

template <class Reader>
reading read(Reader reader, const std::string& path, const std::string& text)
{
    reading r;
    try {
        reader(path, r.records);
    }
    catch (const std::runtime_error& e) {
        r.accepted = false;
        r.reason = full_message(e);
        check_failure_message(r.reason, text, path, r.records.size());
    }
    for (const auto& record : r.records)
        check_record(record, text);
    return r;
}

std::string pieces_text(const parsed_sequence::piece_list& pieces, bool upper_case = false)
{
    std::string text;
    for (const auto& piece : pieces)
        text += range_text(piece);
    if (upper_case)
        for (char& c : text)
            c = ascii::to_upper(c);
    return text;
}

std::string padded(unsigned long value, size_t width)
{
    const std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), ' ') + digits : digits;
}

// The partners of a CT record with every entry that does not point back set to 0.
std::vector<unsigned long> mutual_pairs(const std::vector<unsigned long>& partners)
{
    const unsigned long n = partners.size();
    std::vector<unsigned long> pairs(n, 0);
    for (unsigned long i = 1; i <= n; ++i) {
        const unsigned long p = partners[i - 1];
        if (p != 0 && p != i && p <= n && partners[p - 1] == i)
            pairs[i - 1] = p;
    }
    return pairs;
}

// The bracket line of CT partners: pairs taken by their first base, each on the first of the
// four bracket kinds where it crosses none of the pairs put there, compared pair by pair.
// Empty when a pair finds no kind.
std::string bracket_line(const std::vector<unsigned long>& partners)
{
    const std::vector<unsigned long> pairs = mutual_pairs(partners);
    const char opening[] = "([{<";
    const char closing[] = ")]}>";
    std::vector<std::vector<std::pair<unsigned long, unsigned long>>> levels(4);
    std::string line(pairs.size(), '.');
    for (unsigned long i = 1; i <= pairs.size(); ++i) {
        const unsigned long p = pairs[i - 1];
        if (p <= i)
            continue;
        std::size_t level = 0;
        for (; level < levels.size(); ++level) {
            bool crosses = false;
            for (const auto& [a, b] : levels[level])
                crosses = crosses || (a < i && i < b && b < p) || (i < a && a < p && p < b);
            if (!crosses)
                break;
        }
        if (level == levels.size())
            return "";
        levels[level].emplace_back(i, p);
        line[i - 1] = opening[level];
        line[p - 1] = closing[level];
    }
    return line;
}

// The bracket-dot-bracket text of CT records: records with equal name and sequence text in a
// row share a name line and a sequence line. When a record's pairs need more than the four
// bracket kinds, the text is left empty and `refused` names that record.
std::string mixed_fasta_layout(const sequence_list& records, std::string& refused)
{
    std::string text;
    refused.clear();
    for (const auto& record : records)
        if (!record.partners.empty() && bracket_line(record.partners).empty()) {
            refused = range_text(record.name);
            return "";
        }
    for (auto first = records.begin(); first != records.end();) {
        text +=
            "> " + range_text(first->name) + "\n" + pieces_text(first->sequence_ranges, true) + "\n";
        auto record = first;
        do {
            text += bracket_line(record->partners) + '\n';
            ++record;
        } while (record != records.end() && range_text(record->name) == range_text(first->name) &&
                 pieces_text(record->sequence_ranges) == pieces_text(first->sequence_ranges));
        text += '\n';
        first = record;
    }
    return text;
}

// Partner columns of a bracket-dot-bracket record, one per structure column: by get_next_ct's
// scan from each bracket while that stays cheap, else by matching with a stack.
std::vector<unsigned long> structure_partners(const sequence_list& list,
                                              sequence_list::const_iterator record)
{
    const ct_writer_view<sequence_list> view(list);
    const std::string structure = pieces_text(record->fold_ranges);
    std::vector<unsigned long> partners(structure.size(), 0);
    if (structure.size() <= 512) {
        const auto begin = view.brace_begin(record);
        const auto end = view.brace_end(record);
        auto at = begin;
        for (unsigned long k = 0; at != end; ++at, ++k)
            partners[k] = detail::get_next_ct(begin, at, end, k + 1);
        return partners;
    }
    const std::string opening = "([{<";
    const std::string closing = ")]}>";
    std::vector<unsigned long> open[4];
    for (unsigned long k = 0; k < structure.size(); ++k) {
        const std::size_t o = opening.find(structure[k]);
        const std::size_t c = closing.find(structure[k]);
        if (o != std::string::npos)
            open[o].push_back(k);
        else if (c != std::string::npos && !open[c].empty()) {
            partners[k] = open[c].back() + 1;
            partners[open[c].back()] = k + 1;
            open[c].pop_back();
        }
    }
    return partners;
}

// The CT text of bracket-dot-bracket records.
std::string ct_layout(const sequence_list& records)
{
    std::string text;
    for (auto record = records.begin(); record != records.end(); ++record) {
        const unsigned long length = record->sequence_length;
        const size_t width = std::to_string(length).size();
        const std::string name = range_text(record->name);
        text += "  " + std::to_string(length) +
                (name.compare(0, 6, "ENERGY") == 0 ? "  " : "  ENERGY = 0 ") + name + "\n";
        const std::string bases = pieces_text(record->sequence_ranges, true);
        const std::vector<unsigned long> partners = structure_partners(records, record);
        for (unsigned long k = 0; k < bases.size() && k < partners.size(); ++k)
            text += "  " + padded(k + 1, width) + " " + bases[k] + "     " + padded(k, width) +
                    "  " + padded((k + 2) % (length + 1), width) + "  " +
                    padded(partners[k], width) + "  " + padded(k + 1, width) + "\n";
    }
    return text;
}

std::string mixed_fasta(const sequence_list& records)
{
    std::ostringstream out;
    to_mixed_fasta(records, out);
    return out.str();
}

std::string ct_text(const sequence_list& records)
{
    std::ostringstream out;
    to_ct(ct_writer_view<sequence_list>(records), out);
    return out.str();
}

// An energy field and nothing else: a CT header reads it back as the whole name.
bool energy_only(const std::string& name)
{
    if (name.compare(0, 6, "ENERGY") != 0)
        return false;
    size_t p = 6;
    const auto blanks = [&] {
        while (p < name.size() && (name[p] == ' ' || name[p] == '\t'))
            ++p;
    };
    const auto digits = [&] {
        const size_t from = p;
        while (p < name.size() && name[p] >= '0' && name[p] <= '9')
            ++p;
        return p > from;
    };
    blanks();
    if (p == name.size() || name[p++] != '=')
        return false;
    blanks();
    if (p < name.size() && (name[p] == '+' || name[p] == '-'))
        ++p;
    if (!digits())
        return false;
    if (p < name.size() && name[p] == '.') {
        ++p;
        if (!digits())
            return false;
    }
    return p == name.size();
}

// Whether the CT writer's header for this name reads back as this name.
bool ct_title_survives(const std::string& name)
{
    if (name.compare(0, 6, "ENERGY") == 0)
        return energy_only(name);
    return name.empty() || name[0] != '[';
}

temp_file& ct_file()
{
    static temp_file file("", fuzz_directory());
    return file;
}

temp_file& bdb_file()
{
    static temp_file file("", fuzz_directory());
    return file;
}

// CT records converted to bracket-dot-bracket text and back to CT, where every base is a
// nucleotide letter of the bracket-dot-bracket reader.
void check_ct_round_trip(const sequence_list& ct_records, const std::string& converted)
{
    if (ct_records.empty())
        return;
    for (const auto& record : ct_records) {
        if (record.sequence_length == 0)
            return;
        for (char c : pieces_text(record.sequence_ranges, true))
            if (!std::strchr(nucleotide_chars, c) || c == '-')
                return;
    }
    const std::string& bdb_path = bdb_file().write(converted);
    const reading back = read(parse_bdb, bdb_path, converted);
    FUZZ_CHECK(back.accepted && back.records.size() == ct_records.size());
    auto b = back.records.begin();
    bool titles_survive = true;
    for (auto a = ct_records.begin(); a != ct_records.end(); ++a, ++b) {
        FUZZ_CHECK(range_text(b->name) == range_text(a->name));
        FUZZ_CHECK(pieces_text(b->sequence_ranges) == pieces_text(a->sequence_ranges, true));
        FUZZ_CHECK(b->sequence_length == a->sequence_length);
        titles_survive = titles_survive && ct_title_survives(range_text(a->name));
    }
    if (!titles_survive)
        return;

    const std::string ct = ct_text(back.records);
    FUZZ_CHECK(ct == ct_layout(back.records));
    const reading again = read(parse_ct, ct_file().write(ct), ct);
    FUZZ_CHECK(again.accepted && again.records.size() == ct_records.size());
    b = again.records.begin();
    for (auto a = ct_records.begin(); a != ct_records.end(); ++a, ++b) {
        FUZZ_CHECK(range_text(b->name) == range_text(a->name));
        FUZZ_CHECK(pieces_text(b->sequence_ranges) == pieces_text(a->sequence_ranges, true));
        FUZZ_CHECK(b->partners == mutual_pairs(a->partners));
    }
}

// Bracket-dot-bracket records converted to CT and read back, where each record's structure
// covers its sequence of letters; then to bracket-dot-bracket and to CT again, which must give
// the same CT text when no pair reaches beyond the sequence.
void check_bdb_round_trip(const sequence_list& bdb_records, const std::string& converted)
{
    bool within = true;
    for (auto record = bdb_records.begin(); record != bdb_records.end(); ++record) {
        const std::string bases = pieces_text(record->sequence_ranges);
        if (bases.find('-') != std::string::npos ||
            pieces_text(record->fold_ranges).size() < bases.size() ||
            !ct_title_survives(range_text(record->name)))
            return;
        for (unsigned long p : structure_partners(bdb_records, record))
            within = within && p <= bases.size();
    }
    const reading back = read(parse_ct, ct_file().write(converted), converted);
    FUZZ_CHECK(back.accepted && back.records.size() == bdb_records.size());
    auto b = back.records.begin();
    for (auto a = bdb_records.begin(); a != bdb_records.end(); ++a, ++b) {
        FUZZ_CHECK(range_text(b->name) == range_text(a->name));
        FUZZ_CHECK(pieces_text(b->sequence_ranges) == pieces_text(a->sequence_ranges, true));
        std::vector<unsigned long> partners = structure_partners(bdb_records, a);
        partners.resize(b->partners.size());
        FUZZ_CHECK(b->partners == partners);
    }
    if (!within)
        return;
    const std::string bdb = mixed_fasta(back.records);
    const reading bdb_again = read(parse_bdb, bdb_file().write(bdb), bdb);
    FUZZ_CHECK(bdb_again.accepted && bdb_again.records.size() == bdb_records.size());
    FUZZ_CHECK(ct_text(bdb_again.records) == converted);
}

enum class run_status { converted, cancelled, failed };

struct run_outcome {
    run_status status;
    std::string text; // the converted text, or the failure's text
};

// Answers the partial-read question with a fixed answer and records it.
class answering : public run_context {
  public:
    answering(bool answer, std::vector<std::string>& questions)
        : answer_(answer), questions_(questions)
    {
    }
    bool ask(const std::string& question) override
    {
        questions_.push_back(question);
        return answer_;
    }

  private:
    bool answer_;
    std::vector<std::string>& questions_;
};

run_outcome outcome_of(const std::string& path, run_context& context, ct_reading reading)
{
    try {
        return {run_status::converted,
                run_text(run_foldconv, path, foldconv_options{reading}, context)};
    }
    catch (const run_cancelled&) {
        return {run_status::cancelled, ""};
    }
    catch (...) {
        const run_failure failure = current_run_failure();
        FUZZ_CHECK(failure.title() == "Failure");
        return {run_status::failed, failure.message()};
    }
}

bool all_named(const sequence_list& records)
{
    for (const auto& record : records)
        if (range_size(record.name) == 0)
            return false;
    return true;
}

// Runs the conversion in one CT reading mode with both answers to the question, and checks it
// against `ct`, that mode's CT reading, and `bdb`, the bracket-dot-bracket reading (needed when
// `ct` failed without a record). Returns the outcome of the run answered with Yes.
run_outcome check_run(const std::string& path, ct_reading mode, const reading& ct,
                      const reading& bdb)
{
    std::vector<std::string> questions;
    answering yes_user(true, questions);
    answering no_user(false, questions);
    const run_outcome yes = outcome_of(path, yes_user, mode);
    const run_outcome no = outcome_of(path, no_user, mode);

    if (ct.accepted || !ct.records.empty()) {
        std::string refused;
        const std::string expected = mixed_fasta_layout(ct.records, refused);
        const run_status converted = refused.empty() ? run_status::converted : run_status::failed;
        if (refused.empty())
            FUZZ_CHECK(yes.status == run_status::converted && yes.text == expected);
        else
            FUZZ_CHECK(yes.status == run_status::failed &&
                       yes.text == "The pairs of '" + refused +
                                       "' cross in more than four levels, more than the brackets "
                                       "(), [], {} and <> can write");
        if (ct.accepted) {
            FUZZ_CHECK(questions.empty());
            FUZZ_CHECK(no.status == converted && (!refused.empty() || no.text == expected));
        }
        else {
            const std::string question = partial_read_question_text(ct.reason, ct.records.size());
            FUZZ_CHECK(questions == std::vector<std::string>(2, question));
            FUZZ_CHECK(no.status == run_status::cancelled && no.text.empty());
        }
        // A record without a name gives a name line that the bracket-dot-bracket reader
        // rejects.
        if (all_named(ct.records) && refused.empty())
            check_ct_round_trip(ct.records, yes.text);
    }
    else if (bdb.accepted) {
        FUZZ_CHECK(questions.empty());
        const std::string expected = ct_layout(bdb.records);
        FUZZ_CHECK(yes.status == run_status::converted && yes.text == expected);
        FUZZ_CHECK(no.status == run_status::converted && no.text == expected);
        check_bdb_round_trip(bdb.records, yes.text);
    }
    else {
        FUZZ_CHECK(questions.empty());
        const std::string expected = parse_failure_text(ct.reason, bdb.reason);
        FUZZ_CHECK(yes.status == run_status::failed && yes.text == expected);
        FUZZ_CHECK(no.status == run_status::failed && no.text == expected);
    }
    return yes;
}

} // namespace

// Both CT reading modes; the lenient one must convert every text that the strict one accepts
// to the same result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& path = file.write(data, size);

    const reading strict = read(parse_ct, path, text);
    const reading lenient = read(parse_ct_lenient, path, text);
    reading bdb;
    bdb.accepted = false;
    if ((!strict.accepted && strict.records.empty()) ||
        (!lenient.accepted && lenient.records.empty()))
        bdb = read(parse_bdb, path, text);

    const run_outcome from_strict = check_run(path, ct_reading::strict, strict, bdb);
    const run_outcome from_lenient = check_run(path, ct_reading::lenient, lenient, bdb);
    if (strict.accepted)
        FUZZ_CHECK(from_lenient.status == from_strict.status &&
                   from_lenient.text == from_strict.text);
    return 0;
}
