// Every subcommand's --help lists exactly the options its parser accepts, and the overview of
// `helixor-cli --help` names the same ones with the words their values may be.

#include "cli_runner.hpp"
#include "example_files.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::set<std::string> option_names(const std::string& text)
{
    std::set<std::string> names;
    const std::regex option("--[a-z][a-z-]*");
    for (std::sregex_iterator at(text.begin(), text.end(), option), end; at != end; ++at)
        names.insert(at->str());
    return names;
}

// What one subcommand's texts say about its options.
struct described {
    std::string overview;         // its entry in `helixor-cli --help`
    std::string synopsis;         // the usage lines of its --help
    std::set<std::string> listed; // the options its --help describes one by one
    std::set<std::string> flags;  // those of them that take no value
    std::map<std::string, std::set<std::string>> words; // the words of options with words
};

// The subcommands of the overview, each with its entry.
std::map<std::string, std::string> overview_entries()
{
    const cli_result help = run_cli({"--help"});
    std::map<std::string, std::string> entries;
    const std::regex start("^  ([a-z]+) +(\\[|--).*");
    std::string current;
    bool in_list = false;
    for (const std::string& line : lines_of(help.out)) {
        if (line == "Subcommands:") {
            in_list = true;
            continue;
        }
        if (!in_list)
            continue;
        if (line.empty())
            break;
        std::smatch m;
        if (std::regex_match(line, m, start))
            current = m[1];
        entries[current] += line + "\n";
    }
    return entries;
}

described describe(const std::string& name, const std::string& overview)
{
    described d;
    d.overview = overview;
    const cli_result help = run_cli({name, "--help"});
    EXPECT_EQ(help.status, 0);
    const std::vector<std::string> lines = lines_of(help.out);
    std::size_t k = 0;
    for (; k < lines.size() && !lines[k].empty(); ++k)
        d.synopsis += lines[k] + "\n";
    // A value shown in capitals names any text ("--root midpoint|NAME" takes any name).
    const std::regex entry("^  (--[a-z][a-z-]*)(?: ([A-Za-z|]+))?.*");
    for (; k < lines.size(); ++k) {
        std::smatch m;
        if (!std::regex_match(lines[k], m, entry))
            continue;
        d.listed.insert(m[1]);
        const std::string value = m[2];
        if (!m[2].matched)
            d.flags.insert(m[1]);
        else if (std::none_of(value.begin(), value.end(),
                              [](char c) { return std::isupper(static_cast<unsigned char>(c)); })) {
            std::istringstream words(value);
            for (std::string word; std::getline(words, word, '|');)
                d.words[m[1]].insert(word);
        }
    }
    // The words the synopses give as "--option a|b|c".
    const std::regex choice("(--[a-z][a-z-]*) ([a-z]+(?:\\|[a-z]+)+)");
    for (const std::string* text : {&d.synopsis, &d.overview})
        for (std::sregex_iterator at(text->begin(), text->end(), choice), end; at != end; ++at) {
            std::istringstream words((*at)[2].str());
            for (std::string word; std::getline(words, word, '|');)
                d.words[(*at)[1]].insert(word);
        }
    return d;
}

const char* const subcommand_names[] = {"foldconv", "pairsens",  "pairgrove", "convert",
                                        "distance", "bootstrap", "cbctree",   "cbcmap",
                                        "pnj"};

// What every subcommand's texts say, read once.
const std::map<std::string, described>& all_described()
{
    static const std::map<std::string, described> subcommands = [] {
        std::map<std::string, described> found;
        for (const auto& [name, entry] : overview_entries())
            found[name] = describe(name, entry);
        return found;
    }();
    return subcommands;
}

// Every option any subcommand lists, and one that none does.
std::set<std::string> every_option()
{
    std::set<std::string> options = {"--nosuch"};
    for (const auto& entry : all_described())
        options.insert(entry.second.listed.begin(), entry.second.listed.end());
    return options;
}

TEST(SubcommandOverview, IsAsReleased)
{
    const cli_result help = run_cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, expected_output("overview.help"));
}

TEST(SubcommandOverview, NamesEverySubcommand)
{
    std::set<std::string> names;
    for (const auto& entry : all_described())
        names.insert(entry.first);
    EXPECT_EQ(names,
              std::set<std::string>(std::begin(subcommand_names), std::end(subcommand_names)));
}

// An option the parser knows passes it; --help then ends the run before anything is read or
// checked.
bool parser_accepts(const std::string& name, const std::string& option, bool flag)
{
    std::vector<std::string> args{name, option};
    if (!flag)
        args.push_back("value");
    args.push_back("--help");
    const cli_result r = run_cli(args);
    return r.status == 0 && r.err.empty();
}

class SubcommandOptions : public ::testing::TestWithParam<const char*> {
  protected:
    const std::string name = GetParam();
    const described& d = all_described().at(name);
};

TEST_P(SubcommandOptions, TheHelpTextIsAsReleased)
{
    const cli_result help = run_cli({name, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, expected_output(name + ".help"));
}

TEST_P(SubcommandOptions, TheSynopsisAndTheListNameTheSameOptions)
{
    EXPECT_EQ(option_names(d.synopsis), d.listed);
    const std::set<std::string> in_overview = option_names(d.overview);
    // An overview may show options shared with other subcommands as one "[... options]".
    if (d.overview.find(" options]") == std::string::npos) {
        EXPECT_EQ(in_overview, d.listed);
    }
    for (const std::string& option : in_overview)
        EXPECT_EQ(d.listed.count(option), 1u) << option;
}

TEST_P(SubcommandOptions, TheParserAcceptsExactlyTheListedOptions)
{
    for (const std::string& option : every_option()) {
        SCOPED_TRACE(option);
        const bool listed = d.listed.count(option) == 1;
        EXPECT_EQ(parser_accepts(name, option, d.flags.count(option) == 1), listed);
        if (!listed) {
            const cli_result r = run_cli({name, option});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "helixor-cli: " + name + ": unknown option '" + option +
                                 "'\nTry 'helixor-cli --help'.\n");
        }
    }
}

TEST_P(SubcommandOptions, TheWordsShownAreTheWordsAccepted)
{
    for (const auto& [option, words] : d.words) {
        for (const std::string& word : words) {
            SCOPED_TRACE(option + " " + word);
            // Standard input is empty and another option may be missing: the run may be
            // refused, but not for the word, which a refusal quotes.
            const cli_result r = run_cli({name, option, word});
            EXPECT_EQ(r.err.find("'" + word + "'"), std::string::npos) << r.err;
        }
        SCOPED_TRACE(option);
        const cli_result r = run_cli({name, option, "nosuchword"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("'nosuchword'"), std::string::npos) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(EverySubcommand, SubcommandOptions, ::testing::ValuesIn(subcommand_names),
                         [](const ::testing::TestParamInfo<const char*>& subcommand) {
                             return std::string(subcommand.param);
                         });

// The texts show the words of these options; a reading of them that found none would test
// nothing above.
TEST(SubcommandOptionWords, AreFoundInTheTexts)
{
    const std::map<std::string, described>& all = all_described();
    EXPECT_EQ(all.at("pairsens").words.at("--definition"),
              (std::set<std::string>{"directed", "symmetric"}));
    EXPECT_EQ(all.at("convert").words.at("--to"), (std::set<std::string>{"embl", "fasta"}));
    EXPECT_EQ(all.at("distance").words.at("--model").size(), 4u);
}

} // namespace
