#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Each subcommand declares its options once, in one table: the rows below feed the parser, the
// checks of the values, the subcommand's --help and its line in the overview of
// `helixor-cli --help`.

// What the parser, the checks and the help texts know of one option.
struct option_spec {
    std::string name;  // "--model"
    std::string value; // the value's name in --help ("MODEL"); "" for a flag
    // The text beside the name in the options part of --help, lines separated by "\n"; "" when
    // only the words have texts of their own.
    std::string help;
    // The words the value may be, when it is one of them, each with its own text in --help
    // (shown as "--definition directed") or "".
    std::vector<std::pair<std::string, std::string>> words;
    // The usage error for a value that is no word: "%v" stands for the value, "%o" for the
    // option, "%w" for the words joined by " or ", "%l" for the words joined by ", ".
    std::string refusal = "unknown value '%v' for %o (use %l)";
    // The flags of one group exclude each other; "" for none.
    std::string group;
    // Options shared with other subcommands, shown together as "[<family>]" in the overview;
    // "" for the subcommand's own.
    std::string family;
    // Must be given ("missing --to fasta|embl" otherwise).
    bool required = false;
};

// How the synopsis of --help shows a value: by its words ("--model jukes|kimura|gtr|logdet")
// or by its name ("--model MODEL"). The overview always shows the words.
enum class synopsis_values { words, names };

// What a subcommand's texts are made of, apart from its options.
struct subcommand_spec {
    const char* name;
    // The paragraph of --help after the usage line, each line ended by "\n".
    const char* description;
    // The text beside the synopsis in the overview.
    const char* summary;
    synopsis_values usage_values;
    // Where the texts of the options start in --help.
    std::size_t help_column;
    // Filled by subcommand_table from its rows.
    std::vector<option_spec> options = {};
    // The arguments after the options in the synopsis.
    const char* operands = "[FILE]";
};

// What an option does to the request of a run (a run's options, and what the command line
// decides around it).
// Exactly one of the three is set, by the kind of option.
template <class Request> struct option_action {
    // A flag: what giving it does.
    std::function<void(Request&)> set_flag;
    // An option whose value is one of the words: what each word does, in the order of
    // option_spec::words.
    std::vector<std::function<void(Request&)>> words;
    // An option whose value may be any text: takes it, or returns why it is refused ("" when
    // taken).
    std::function<std::string(Request&, const std::string& value)> take;
    // For any kind, when the option is given: the usage error when it has no effect with the
    // rest of the request ("--rates has no effect with --model jukes"), or "". Unset: it always
    // has one.
    std::function<std::string(Request&)> without_effect;
};

// One row of a subcommand's table.
template <class Request> struct option_row {
    option_spec described;
    option_action<Request> action;
};

// A flag that sets something of the request.
template <class Request>
option_row<Request> flag(std::string name, std::string help, std::function<void(Request&)> set)
{
    option_row<Request> row;
    row.described.name = std::move(name);
    row.described.help = std::move(help);
    row.action.set_flag = std::move(set);
    return row;
}

// An option whose value any text may be; `take` checks it.
template <class Request>
option_row<Request> valued(std::string name, std::string value, std::string help,
                           std::function<std::string(Request&, const std::string&)> take)
{
    option_row<Request> row;
    row.described.name = std::move(name);
    row.described.value = std::move(value);
    row.described.help = std::move(help);
    row.action.take = std::move(take);
    return row;
}

// One word an option's value may be, what it means, and its own text in --help, if any.
template <class Meaning> struct word_meaning {
    const char* word;
    Meaning meaning;
    const char* help = "";
};

// An option whose value is one of `words`; `set` puts the word's meaning into the request.
template <class Request, class Meaning>
option_row<Request> choice(std::string name, std::string value, std::string help,
                           std::function<void(Request&, Meaning)> set,
                           const std::vector<word_meaning<Meaning>>& words)
{
    option_row<Request> row;
    row.described.name = std::move(name);
    row.described.value = std::move(value);
    row.described.help = std::move(help);
    for (const word_meaning<Meaning>& w : words) {
        row.described.words.emplace_back(w.word, w.help);
        row.action.words.push_back(
            [set, meaning = w.meaning](Request& request) { set(request, meaning); });
    }
    return row;
}

// The rows of a table over a part of a larger request, for a subcommand that shares them; the
// overview shows them together as "[<family>]".
template <class Request, class Part>
std::vector<option_row<Request>> shared_rows(const std::vector<option_row<Part>>& rows,
                                             const std::string& family,
                                             std::function<Part&(Request&)> part)
{
    std::vector<option_row<Request>> shared;
    for (const option_row<Part>& row : rows) {
        option_row<Request> r;
        r.described = row.described;
        r.described.family = family;
        for (const auto& word : row.action.words)
            r.action.words.push_back([part, word](Request& request) { word(part(request)); });
        if (row.action.set_flag)
            r.action.set_flag = [part, set = row.action.set_flag](Request& request) {
                set(part(request));
            };
        if (row.action.take)
            r.action.take = [part, take = row.action.take](Request& request,
                                                           const std::string& value) {
                return take(part(request), value);
            };
        if (row.action.without_effect)
            r.action.without_effect = [part, check = row.action.without_effect](Request& request) {
                return check(part(request));
            };
        shared.push_back(std::move(r));
    }
    return shared;
}

// A subcommand's table: its texts, and what each option does.
template <class Request> struct subcommand_table {
    subcommand_table(subcommand_spec texts, const std::vector<option_row<Request>>& rows)
        : described(std::move(texts))
    {
        for (const option_row<Request>& row : rows) {
            described.options.push_back(row.described);
            actions.push_back(row.action);
        }
    }

    subcommand_spec described;
    std::vector<option_action<Request>> actions; // one per described.options, in the same order
};

// The whole text of `SUBCOMMAND --help`.
std::string help_text(const subcommand_spec& described);

// The subcommand's entry in the overview of `helixor-cli --help`, without its final "\n".
std::string overview_entry(const subcommand_spec& described);

// "%v", "%o", "%w" and "%l" of `option.refusal` filled in for `value`.
std::string refusal_text(const option_spec& option, const std::string& value);

// The usage error of the options given together, or "": flags of one group given together,
// or a required option missing. `given` are the names of the options given.
std::string combination_refusal(const subcommand_spec& described,
                                const std::vector<std::string>& given);
