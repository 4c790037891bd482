/*
 * Turns CT text into mixed FASTA, and bracket-dot-bracket or Stockholm text into CT. The readers
 * are tried in that order, and each later one runs only after the one before has thrown a
 * std::runtime_error. The reasons gathered on the way are passed along, so that a file no reader
 * takes is reported with all three.
 */
#include "foldconv_run.hpp"

#include "bdb_parser.hpp"
#include "ct_parser.hpp"
#include "ct_writer.hpp"
#include "pair_iterator.hpp"
#include "parsed_sequence.hpp"
#include "run_failure.hpp"
#include "stockholm_parser.hpp"
#include "text_error.hpp"
#include "ungapped_record.hpp"

#include <ostream>
#include <stdexcept>

std::string partial_read_question_text(const std::string& ct_reason, std::size_t records)
{
    return "Continue to Transform?\nCT-Parser: " + ct_reason + " but " + std::to_string(records) +
           " Sequences found.\n";
}

std::string parse_failure_text(const std::string& ct_reason, const std::string& bdb_reason,
                               const std::string& stockholm_reason)
{
    return "Failure while parsing!\nCT-Parser: " + ct_reason + "\n" + bdb_reason +
           "\nStockholm parser: " + stockholm_reason + "\n";
}

namespace {

enum class notation { ct, bracket };

// The records of a text that is not CT: bracket-dot-bracket text, or else a Stockholm alignment,
// whose sequences lose their gap columns and carry their pairs. Both are written as CT.
sequence_list read_bracket_input(const std::string& path, const std::string& ct_reason)
{
    sequence_list records;
    std::string bdb_reason;
    try {
        parse_bdb(path, records);
        return records;
    }
    catch (const std::runtime_error& bdb_error) {
        bdb_reason = full_message(bdb_error);
    }
    // parse_bdb may have added records before it threw, and without this they would stand among
    // those of the Stockholm alignment.
    records.clear();
    try {
        parse_stockholm(path, records);
    }
    catch (const std::runtime_error& stockholm_error) {
        throw run_failure("Failure",
                          parse_failure_text(ct_reason, bdb_reason, full_message(stockholm_error)));
    }
    // A CT table holds a sequence, not a row of an alignment.
    for (parsed_sequence& record : records)
        record = ungapped(record);
    return records;
}

} // namespace

void run_foldconv(const std::string& path, const foldconv_options& options, std::ostream& out,
                  run_context& context)
{
    sequence_list records;
    notation input = notation::ct;
    try {
        if (options.reading == ct_reading::lenient)
            parse_ct_lenient(path, records);
        else
            parse_ct(path, records);
    }
    catch (const std::runtime_error& ct_error) {
        const std::string ct_reason = full_message(ct_error);
        // The list lives outside the try, so entries read before the error are still in it. With 2
        // entries read the user is asked about 2 sequences, and on yes `input` stays ct; with none
        // the text is tried in the other notations.
        if (!records.empty()) {
            if (!context.ask(partial_read_question_text(ct_reason, records.size())))
                throw run_cancelled();
        }
        else {
            records = read_bracket_input(path, ct_reason);
            input = notation::bracket;
        }
    }

    context.records_read(records.size());
    if (input == notation::ct)
        to_mixed_fasta(records, out);
    else
        to_ct(ct_writer_view<sequence_list>(records), out);
}
