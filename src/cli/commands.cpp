#include "command.hpp"

int foldconv_command(const std::vector<std::string>& args);
int pairsens_command(const std::vector<std::string>& args);
int pairgrove_command(const std::vector<std::string>& args);
int convert_command(const std::vector<std::string>& args);
int distance_command(const std::vector<std::string>& args);
int bootstrap_command(const std::vector<std::string>& args);

const std::vector<command>& all_commands()
{
    static const std::vector<command> commands = {
        {"foldconv",
         "foldconv  [--keep-partial] [--lenient] [FILE]\n"
         "                                      CT -> bracket-dot-bracket, or bracket-dot-bracket "
         "-> CT",
         foldconv_command},
        {"pairsens",
         "pairsens  [--hemi | --report | --groups] [--definition directed|symmetric] [FILE]\n"
         "                                      CBC count matrix, hemi-CBCs, where each CBC is, "
         "groups",
         pairsens_command},
        {"pairgrove", "pairgrove [FILE]                    BIONJ tree in Newick",
         pairgrove_command},
        {"convert",
         "convert   --to fasta|embl [--from fasta|embl] [FILE]   alignment in FASTA or EMBL",
         convert_command},
        {"distance",
         "distance  [--model jukes|kimura|gtr|logdet] [--rates FILE] [--exp pade|taylor]\n"
         "          [--estimator derivation|newton|robust|parabolic] [FILE]\n"
         "                                      model-corrected distances of an alignment",
         distance_command},
        {"bootstrap",
         "bootstrap [--replicates N] [--seed S] [distance options] [FILE]\n"
         "                                      bootstrap tree of an alignment with support",
         bootstrap_command},
    };
    return commands;
}
