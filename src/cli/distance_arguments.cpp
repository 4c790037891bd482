/*
 * Defines the option rows that fill a distance_options, each made of a setter and, where the
 * option depends on others, a check. A setter stores its value or returns a message that refuses
 * it. A check looks at the finished options and returns a message when the option does not go with
 * the rest, or an empty string when it does. Checks read fields that other options set, so they
 * give the right answer only after the whole command line has been taken; the order of the options
 * then does not matter.
 */
#include "distance_arguments.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using phylokit::CorrectionModel;

// The word of --model that chose `model`.
std::string model_word(CorrectionModel model)
{
    // These words must stay the same as those in the --model row below, since messages quote them
    // back to the user. There is no default label, so a compiler that warns about unhandled
    // enumerators can point here when a model is added.
    switch (model) {
    case CorrectionModel::Jukes:
        return "jukes";
    case CorrectionModel::Kimura:
        return "kimura";
    case CorrectionModel::GTR:
        return "gtr";
    case CorrectionModel::LogDet:
        return "logdet";
    }
    // Reached only by a value outside the four enumerators; it keeps the function from ending
    // without a result.
    return "";
}

// The check of an option that only the models `models` use.
std::function<std::string(distance_options&)> only_with(const std::string& option,
                                                        std::vector<CorrectionModel> models)
{
    // Captures by copy, because the check is kept in a static table and outlives the arguments of
    // only_with. With --estimator, whose list holds GTR alone, and --model kimura, no entry
    // matches and the result is \"--estimator has no effect with --model kimura\".
    return [option, models](distance_options& o) -> std::string {
        for (CorrectionModel m : models)
            if (o.model.model == m)
                return "";
        return option + " has no effect with --model " + model_word(o.model.model);
    };
}

template <class Row> Row with_check(Row row, std::function<std::string(distance_options&)> check)
{
    // Works on its own copy of the row and returns it, so a check can be wrapped around a row
    // right inside the initializer list. Row is a template parameter so that whatever choice or
    // valued returns is passed through with its type unchanged.
    row.action.without_effect = std::move(check);
    return row;
}

} // namespace

const std::vector<option_row<distance_options>>& distance_rows()
{
    using phylokit::ExpMType;
    using phylokit::FZero;
    using phylokit::saturated_pairs;
    // Built once and returned by reference. A caller that wants more rows, as the distance
    // subcommand does, has to add them to a copy, because the other users of the list see the same
    // vector.
    static const std::vector<option_row<distance_options>> rows = {
        choice<distance_options, CorrectionModel>(
            "--model", "MODEL",
            "jukes (Jukes-Cantor, the default), kimura (Kimura\n"
            "two-parameter), gtr (the time of maximum likelihood under a rate\n"
            "matrix) or logdet (the log-determinant distance scaled by a rate\n"
            "matrix). logdet gives ln det(D^-1 S) / tr(R): S is F + F^T for the\n"
            "pair's 4 x 4 table F of bases, D the diagonal of the row sums of S,\n"
            "R the rate matrix at a mean rate of 1; with the Jukes-Cantor matrix\n"
            "that is -1/4 ln det(D^-1 S). PHYLIP's dnadist LogDet and ape's\n"
            "paralin give Lake's paralinear distance, -1/4 [ln det J -\n"
            "1/2 ln(det Dx det Dy)] for the shares J of the pair's bases and the\n"
            "base shares Dx, Dy of each sequence; ape's logdet gives\n"
            "-1/4 ln(4^4 det J). The three agree where both sequences have the\n"
            "same base shares and J is symmetric, and differ elsewhere.",
            [](distance_options& o, CorrectionModel model) { o.model.model = model; },
            {{"jukes", CorrectionModel::Jukes},
             {"kimura", CorrectionModel::Kimura},
             {"gtr", CorrectionModel::GTR},
             {"logdet", CorrectionModel::LogDet}}),
        with_check(valued<distance_options>(
                       "--rates", "FILE",
                       "the rate matrix of gtr and logdet, in any scale: 16 rates row by row\n"
                       "in the order A, C, G, T (after the number 4 or without it), or the\n"
                       "block IQ-TREE prints as \"Rate matrix Q\", rows labelled A, C, G, T.\n"
                       "Rates off the diagonal are 0 or more and every row sums to 0 (within\n"
                       "the rounding of its numbers); the matrix is scaled to a mean rate of\n"
                       "one substitution per site, so the same matrix in any scale gives the\n"
                       "same distances. Without --rates, gtr estimates the matrix from the\n"
                       "alignment, as the matrix logarithm of the base pairs of all pairs of\n"
                       "sequences pooled (Rodriguez et al. 1990, Waddell and Steel 1997), and\n"
                       "writes it on standard error in this layout; logdet uses the\n"
                       "Jukes-Cantor matrix. With --states 12: 144 rates row by row in the\n"
                       "order of the 12 states (after the number 12 or without it), or rows\n"
                       "labelled with the states' names; gtr needs them.",
                       [](distance_options& o, const std::string& file) -> std::string {
                           // An empty rates_file stands for \"no --rates given\" in the check of
                           // --states, so an empty name must not be stored as if it were a file.
                           if (file.empty())
                               return "empty FILE for --rates";
                           // Only the name is kept here; the setter neither opens nor reads the
                           // file.
                           o.rates_file = file;
                           return "";
                       }),
                   only_with("--rates", {CorrectionModel::GTR, CorrectionModel::LogDet})),
        with_check(choice<distance_options, ExpMType>(
                       "--exp", "METHOD",
                       "pade (the default) or taylor: how gtr and logdet compute matrix\n"
                       "exponentials (taylor is coarse for large distances)",
                       [](distance_options& o, ExpMType type) { o.model.exp_type = type; },
                       {{"pade", ExpMType::Pade}, {"taylor", ExpMType::Taylor}}),
                   only_with("--exp", {CorrectionModel::GTR, CorrectionModel::LogDet})),
        with_check(choice<distance_options, FZero>(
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
                   only_with("--estimator", {CorrectionModel::GTR})),
        choice<distance_options, saturated_pairs>(
            "--saturated", "HOW",
            "what becomes of a pair too divergent for the model (a distance\n"
            "that is undefined, infinite or above the cap): cap (the default)\n"
            "sets it to the cap and says on standard error how many pairs were\n"
            "capped, naming the first; fail stops the run at the first such pair",
            [](distance_options& o, saturated_pairs policy) { o.model.saturated = policy; },
            {{"cap", saturated_pairs::cap}, {"fail", saturated_pairs::fail}}),
        with_check(valued<distance_options>(
                       "--cap", "X",
                       "the distance given to a capped pair, in substitutions per site\n"
                       "(a number above 0; 5 by default, where saturated sequences lie)",
                       [](distance_options& o, const std::string& text) -> std::string {
                           // strtod sets errno on a range error but does not clear it on success,
                           // so a value left by an earlier call would make a good number look out
                           // of range.
                           errno = 0;
                           char* end = nullptr;
                           const double cap = std::strtod(text.c_str(), &end);
                           // The whole text has to be one number: for \"5x\" strtod stops at the
                           // x, one short of the end, and the text is refused. Empty text needs
                           // its own test, as there the stop and the end coincide. ERANGE catches
                           // \"1e999\", isfinite catches \"inf\" and \"nan\", and the last test
                           // refuses 0 and negative numbers.
                           if (text.empty() || end != text.c_str() + text.size() ||
                               errno == ERANGE || !std::isfinite(cap) || !(cap > 0))
                               return "--cap needs a number above 0, not '" + text + "'";
                           // Stored only after every test has passed, so a refused text leaves the
                           // previous cap in place.
                           o.model.cap = cap;
                           return "";
                       }),
                   [](distance_options& o) -> std::string {
                       // With fail the run stops at the first saturated pair, so no pair is left
                       // to receive a cap. Giving both options is refused instead of quietly
                       // ignoring one.
                       return o.model.saturated == phylokit::saturated_pairs::fail
                                  ? "--cap has no effect with --saturated fail"
                                  : "";
                   }),
        with_check(choice<distance_options, site_states>(
                       "--states", "N",
                       "4 (the default): each site is its base. 12: the input is a structure\n"
                       "alignment, read as pairsens reads it, and each site is its base with\n"
                       "its place in the record's structure, paired with a partner downstream,\n"
                       "paired upstream or unpaired: the states A( C( G( U( A) C) G) U) A. C.\n"
                       "G. U. in this order (T as U). Gaps and ambiguity codes are left out\n"
                       "pair by pair. --model is then jukes, the 12-state Jukes-Cantor\n"
                       "distance -11/12 ln(1 - 12p/11), or gtr, the time of maximum\n"
                       "likelihood under the 12-state rate matrix of --rates",
                       [](distance_options& o, site_states states) { o.states = states; },
                       {{"4", site_states::bases}, {"12", site_states::sequence_structure}}),
                   [](distance_options& o) -> std::string {
                       // Only 12 states restrict the other options; \"--states 4\" goes with every
                       // model and passes at once.
                       if (o.states != site_states::sequence_structure)
                           return "";
                       const CorrectionModel model = o.model.model;
                       // The model is tested before the rates, so \"--states 12 --model logdet\"
                       // is told that the model does not fit, whether or not --rates was given.
                       if (model != CorrectionModel::Jukes && model != CorrectionModel::GTR)
                           return "--states 12 takes --model jukes or gtr, not " +
                                  model_word(model);
                       // Jukes needs no matrix, so only gtr gets this far. An empty rates_file
                       // means that --rates was not given, which the 4-state gtr allows but this
                       // one does not.
                       if (model == CorrectionModel::GTR && o.rates_file.empty())
                           return "--states 12 with --model gtr needs --rates (a 12-state rate "
                                  "matrix is not estimated from the alignment)";
                       return "";
                   }),
    };
    return rows;
}
