#include "distance_arguments.hpp"

#include <string>

const std::vector<option_row<distance_options>>& distance_rows()
{
    using phylokit::CorrectionModel;
    using phylokit::ExpMType;
    using phylokit::FZero;
    static const std::vector<option_row<distance_options>> rows = {
        choice<distance_options, CorrectionModel>(
            "--model", "MODEL",
            "jukes (Jukes-Cantor, the default), kimura (Kimura\n"
            "two-parameter), gtr (the time of maximum likelihood under a rate\n"
            "matrix) or logdet (the log-determinant distance scaled by a rate\n"
            "matrix)",
            [](distance_options& o, CorrectionModel model) { o.model.model = model; },
            {{"jukes", CorrectionModel::Jukes},
             {"kimura", CorrectionModel::Kimura},
             {"gtr", CorrectionModel::GTR},
             {"logdet", CorrectionModel::LogDet}}),
        valued<distance_options>(
            "--rates", "FILE",
            "the rate matrix of gtr and logdet: the number 4, then 16 rates row\n"
            "by row in the order A, C, G, T, scaled so that the Jukes-Cantor\n"
            "matrix has -0.01 on the diagonal and 1/300 elsewhere. Without\n"
            "--rates, gtr and logdet use that Jukes-Cantor matrix.",
            [](distance_options& o, const std::string& file) -> std::string {
                if (file.empty())
                    return "empty FILE for --rates";
                o.rates_file = file;
                return "";
            }),
        choice<distance_options, ExpMType>(
            "--exp", "METHOD",
            "pade (the default) or taylor: how gtr and logdet compute matrix\n"
            "exponentials (taylor is coarse for large distances)",
            [](distance_options& o, ExpMType type) { o.model.exp_type = type; },
            {{"pade", ExpMType::Pade}, {"taylor", ExpMType::Taylor}}),
        choice<distance_options, FZero>(
            "--estimator", "NAME",
            "how gtr searches for the time of maximum likelihood: newton (the\n"
            "default), derivation, parabolic, or robust, which is biased upwards\n"
            "on small distances: never below (1 + the whole part of 100 times\n"
            "the Jukes-Cantor distance) / 100",
            [](distance_options& o, FZero fzero) { o.model.fzero = fzero; },
            {{"derivation", FZero::Derivation},
             {"newton", FZero::Newton},
             {"robust", FZero::Robust},
             {"parabolic", FZero::Parabolic}}),
    };
    return rows;
}
