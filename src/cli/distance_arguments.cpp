#include "distance_arguments.hpp"

#include "command.hpp"
#include "distance_run.hpp"

#include <utility>

namespace {

// Looks `value` up in a table of words; a usage error names the words.
template <class Value>
int choose(const char* command, const std::string& name, const std::string& value,
           const std::vector<std::pair<const char*, Value>>& words, Value& target)
{
    std::string known;
    for (const auto& [word, meaning] : words) {
        if (value == word) {
            target = meaning;
            return exit_ok;
        }
        known += (known.empty() ? "" : ", ") + std::string(word);
    }
    return usage_error(std::string(command) + ": unknown value '" + value + "' for " + name +
                       " (use " + known + ")");
}

} // namespace

const std::vector<std::string>& distance_option_names()
{
    static const std::vector<std::string> names = {"--model", "--rates", "--exp", "--estimator"};
    return names;
}

namespace {

int set_distance_option(const char* command, const std::string& name, const std::string& value,
                        distance_choice& choice)
{
    using phylokit::CorrectionModel;
    using phylokit::ExpMType;
    using phylokit::FZero;
    phylokit::distance_options& options = choice.options;
    if (name == "--model")
        return choose<CorrectionModel>(command, name, value,
                                       {{"jukes", CorrectionModel::Jukes},
                                        {"kimura", CorrectionModel::Kimura},
                                        {"gtr", CorrectionModel::GTR},
                                        {"logdet", CorrectionModel::LogDet}},
                                       options.model);
    if (name == "--exp")
        return choose<ExpMType>(command, name, value,
                                {{"pade", ExpMType::Pade}, {"taylor", ExpMType::Taylor}},
                                options.exp_type);
    if (name == "--estimator")
        return choose<FZero>(command, name, value,
                             {{"derivation", FZero::Derivation},
                              {"newton", FZero::Newton},
                              {"robust", FZero::Robust},
                              {"parabolic", FZero::Parabolic}},
                             options.fzero);
    if (value.empty())
        return usage_error(std::string(command) + ": empty FILE for --rates");
    choice.rates_file = value;
    return exit_ok;
}

} // namespace

int take_distance_options(const char* command, const subcommand_arguments& parsed,
                          distance_choice& choice)
{
    for (const std::string& name : distance_option_names())
        if (const std::string* value = option_value(parsed, name))
            if (int status = set_distance_option(command, name, *value, choice); status != exit_ok)
                return status;
    return exit_ok;
}

phylokit::distance_options chosen_options(const distance_choice& choice)
{
    phylokit::distance_options options = choice.options;
    if (!choice.rates_file.empty())
        options.rates = read_rate_matrix_file(choice.rates_file);
    return options;
}

const char* const distance_options_help =
    "  --model MODEL      jukes (Jukes-Cantor, the default), kimura (Kimura\n"
    "                     two-parameter), gtr (the time of maximum likelihood under a rate\n"
    "                     matrix) or logdet (the log-determinant distance scaled by a rate\n"
    "                     matrix)\n"
    "  --rates FILE       the rate matrix of gtr and logdet: the number 4, then 16 rates row\n"
    "                     by row in the order A, C, G, T, scaled so that the Jukes-Cantor\n"
    "                     matrix has -0.01 on the diagonal and 1/300 elsewhere. Without\n"
    "                     --rates, gtr and logdet use that Jukes-Cantor matrix.\n"
    "  --exp METHOD       pade (the default) or taylor: how gtr and logdet compute matrix\n"
    "                     exponentials (taylor is coarse for large distances)\n"
    "  --estimator NAME   how gtr searches for the time of maximum likelihood: newton (the\n"
    "                     default), derivation, parabolic, or robust, which is biased upwards\n"
    "                     on small distances: never below (1 + the whole part of 100 times\n"
    "                     the Jukes-Cantor distance) / 100\n";
