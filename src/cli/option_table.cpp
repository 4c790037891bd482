/*
 * Turns the option descriptions of a subcommand into its usage line, its --help, its overview
 * entry and its usage errors. Both synopses take the same path: synopsis_parts makes pieces that
 * must stay whole, and wrapped joins them into lines. The functions keep no state and print
 * nothing; they return text, and an empty result of combination_refusal means that the options go
 * together. Groups and families are recognised by comparing neighbours, so their members must
 * stand next to each other in the table.
 */
#include "option_table.hpp"

#include <algorithm>

namespace {

// The width the synopses are wrapped to.
constexpr std::size_t synopsis_width = 92;
// Where an overview entry's continuation lines and its summary start.
constexpr std::size_t overview_indent = 10;
constexpr std::size_t summary_column = 38;

// Two parts get only `before_last` between them; three with ", " and " and " become "a, b and c".
// A single part stands alone, and no parts give an empty text.
std::string joined(const std::vector<std::string>& parts, const std::string& between,
                   const std::string& before_last)
{
    std::string text;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            text += k + 1 == parts.size() ? before_last : between;
        text += parts[k];
    }
    return text;
}

std::vector<std::string> words_of(const option_spec& option)
{
    std::vector<std::string> words;
    for (const auto& word : option.words)
        words.push_back(word.first);
    return words;
}

// "--to fasta|embl" or "--to FORMAT"; a flag is its name.
std::string option_form(const option_spec& option, synopsis_values values)
{
    if (option.value.empty())
        return option.name;
    // An option that takes any text has no words, so it falls back to the name of its value even
    // when words are asked for.
    if (values == synopsis_values::words && !option.words.empty())
        return option.name + " " + joined(words_of(option), "|", "|");
    return option.name + " " + option.value;
}

// The synopsis' parts: each option in brackets unless it is required, the options of a group in
// one pair of brackets (each with its value), in the overview the options of a family as its
// name, and the operands.
std::vector<std::string> synopsis_parts(const subcommand_spec& described, synopsis_values values,
                                        bool families)
{
    std::vector<std::string> parts;
    const std::vector<option_spec>& options = described.options;
    for (std::size_t k = 0; k < options.size(); ++k) {
        const option_spec& option = options[k];
        if (families && !option.family.empty()) {
            // Only the first of neighbouring options with the same family adds the name; the
            // others are skipped.
            if (k == 0 || options[k - 1].family != option.family)
                parts.push_back("[" + option.family + "]");
            continue;
        }
        // The first member handles the whole group, and the later ones are skipped when the loop
        // reaches them. The `required` mark of a grouped option is not looked at here.
        if (!option.group.empty()) {
            if (k > 0 && options[k - 1].group == option.group)
                continue;
            // Each member a part of its own, so that a long group wraps between its members.
            const std::size_t first_part = parts.size();
            for (std::size_t m = k; m < options.size() && options[m].group == option.group; ++m)
                parts.push_back(option_form(options[m], values) + " |");
            // Every member was added with " |" at its end. The first gets the opening bracket, and
            // the last has its two final characters replaced by the closing one: "--hemi |" and
            // "--report |" become "[--hemi |" and "--report]". With a single member both edits
            // fall on the same part.
            parts[first_part].insert(0, "[");
            parts.back().replace(parts.back().size() - 2, 2, "]");
            continue;
        }
        const std::string form = option_form(option, values);
        parts.push_back(option.required ? form : "[" + form + "]");
    }
    parts.push_back(described.operands);
    return parts;
}

// `start` followed by the parts, blanks between them, wrapped to the synopsis width with
// continuation lines indented by `indent`.
std::string wrapped(std::string start, const std::vector<std::string>& parts, std::size_t indent)
{
    std::string text = std::move(start);
    // Where the current line begins in `text`, so that the indent of a continuation line counts
    // towards its width.
    std::size_t line_start = 0;
    bool first = true;
    for (const std::string& part : parts) {
        // The 1 is the blank before the part: on a line of 88 characters a part of 3 still fits
        // (92), and one of 4 moves to the next line. The first part always follows `start`
        // directly, which must therefore end in a blank. A part wider than the line is not broken.
        if (!first && text.size() - line_start + 1 + part.size() > synopsis_width) {
            text += "\n";
            line_start = text.size();
            text.append(indent, ' ');
        }
        else if (!first)
            text += ' ';
        text += part;
        first = false;
    }
    return text;
}

// One entry of the options part of --help: the label, then the text from the help column on,
// or below the label when the label reaches into that column.
std::string help_entry(const std::string& label, const std::string& help, std::size_t column)
{
    std::string text = label;
    // At least two blanks must separate label and text. With column 16, "  --report" (10
    // characters) is padded by 6 blanks, while "  --min-compared K" (18) puts its text on the next
    // line.
    if (label.size() + 2 <= column)
        text.append(column - label.size(), ' ');
    else
        text += "\n" + std::string(column, ' ');
    std::size_t start = 0;
    // Copies the help line by line, indenting each line after the first to the column. The last
    // line gets its newline here, so a help text that ended in "\n" would add a line of blanks.
    for (;;) {
        const std::size_t end = help.find('\n', start);
        text.append(help, start, end == std::string::npos ? std::string::npos : end - start);
        text += '\n';
        if (end == std::string::npos)
            return text;
        start = end + 1;
        text.append(column, ' ');
    }
}

} // namespace

std::string help_text(const subcommand_spec& described)
{
    const std::string start = "Usage: helixor-cli " + std::string(described.name) + " ";
    // The indent is the length of the start, so continuation lines begin under the first option:
    // column 28 for pairsens.
    std::string text =
        wrapped(start, synopsis_parts(described, described.usage_values, false), start.size());
    text += "\n\n";
    text += described.description;
    if (described.options.empty())
        return text;
    // The description ends with a newline of its own, so this one makes the blank line before the
    // options.
    text += '\n';
    for (const option_spec& option : described.options) {
        // The option's own text and those of its words are independent: an option may show either,
        // both or, when all are empty, nothing but its place in the synopsis.
        if (!option.help.empty())
            text += help_entry("  " + option_form(option, synopsis_values::names), option.help,
                               described.help_column);
        for (const auto& [word, help] : option.words)
            if (!help.empty())
                text += help_entry("  " + option.name + " " + word, help, described.help_column);
    }
    return text;
}

std::string overview_entry(const subcommand_spec& described)
{
    std::string name = "  " + std::string(described.name);
    // Pads short names so that the synopses start in one column, 12; a longer name still gets one
    // blank after it.
    name.resize(std::max(name.size() + 1, overview_indent + 2), ' ');
    std::string text =
        wrapped(name, synopsis_parts(described, synopsis_values::words, true), overview_indent);
    // Length of the last line of the synopsis, next to which the summary goes. Without a newline
    // rfind gives npos, and npos + 1 wraps to 0, which makes this the whole text.
    const std::size_t last_line = text.size() - (text.rfind('\n') + 1);
    // Keeps at least three blanks before the summary: a last line of 33 characters leaves it at
    // column 38, one of 40 moves it to 43. When it would then pass the synopsis width, it goes on
    // a line of its own, at column 38 again.
    const std::size_t column = std::max(summary_column, last_line + 3);
    const std::string summary = described.summary;
    if (column + summary.size() <= synopsis_width)
        return text + std::string(column - last_line, ' ') + summary;
    return text + "\n" + std::string(summary_column, ' ') + summary;
}

// Only the pattern is scanned, never what is put in, so a value such as "%w" appears as typed.
// With the default pattern, "x" for an option --to with the words fasta and embl gives "unknown
// value 'x' for --to (use fasta, embl)".
std::string refusal_text(const option_spec& option, const std::string& value)
{
    const std::vector<std::string> words = words_of(option);
    std::string text;
    const std::string& pattern = option.refusal;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        // A "%" at the very end has no letter after it and is copied as it is.
        if (pattern[k] != '%' || k + 1 == pattern.size()) {
            text += pattern[k];
            continue;
        }
        switch (pattern[++k]) {
        case 'v':
            text += value;
            break;
        case 'o':
            text += option.name;
            break;
        case 'w':
            text += joined(words, " or ", " or ");
            break;
        case 'l':
            text += joined(words, ", ", ", ");
            break;
        default:
            // An unknown letter is kept together with its "%", so "%%" stays "%%".
            text += '%';
            text += pattern[k];
        }
    }
    return text;
}

std::string combination_refusal(const subcommand_spec& described,
                                const std::vector<std::string>& given)
{
    const auto was_given = [&given](const std::string& name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    for (std::size_t k = 0; k < described.options.size(); ++k) {
        const option_spec& option = described.options[k];
        // Options without a group all hold "", which would compare equal between neighbours, hence
        // the test for empty first. A group is then checked once, at its first member.
        if (option.group.empty() || (k > 0 && described.options[k - 1].group == option.group))
            continue;
        std::vector<std::string> members;
        std::size_t members_given = 0;
        for (std::size_t m = k;
             m < described.options.size() && described.options[m].group == option.group; ++m) {
            members.push_back(described.options[m].name);
            // Counts members, not mentions: the same flag given twice adds 1 and is no conflict.
            members_given += was_given(described.options[m].name) ? 1 : 0;
        }
        // The message names every member of the group, not just those given. Conflicts are
        // reported before a missing required option.
        if (members_given > 1)
            return joined(members, ", ", " and ") + " exclude each other";
    }
    for (const option_spec& option : described.options)
        if (option.required && !was_given(option.name))
            return "missing " + option_form(option, synopsis_values::words);
    return "";
}
