#pragma once

// Alignments along a known tree with well-separated subclades on a poorly resolved backbone,
// the case profile neighbour joining is made for: `clades` clades hang by stems `stem`
// substitutions per site long from a random backbone whose inner branches are `basal` long,
// and each clade's members from a random subtree whose branches are `inner` long; every length
// is drawn between half and one and a half times its scale. Sites change along a branch under the
// Jukes-Cantor model. Sequences are named t1, t2, ... in the order of the tree's leaves; `tree` is
// the true tree in Newick with its lengths.

#include <cmath>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

struct clade_alignment {
    std::vector<std::string> names;
    std::vector<std::string> sequences;
    std::string tree;
};

class clade_alignment_maker {
  public:
    clade_alignment_maker(std::size_t sites, double basal, double stem, double inner, unsigned seed)
        : sites_(sites), basal_(basal), stem_(stem), inner_(inner), random_(seed)
    {
    }

    clade_alignment make(std::size_t count, std::size_t clades)
    {
        if (clades < 1)
            clades = 1;
        if (clades > count)
            clades = count;
        // Members per clade, as even as the count allows.
        std::vector<std::size_t> sizes(clades, count / clades);
        for (std::size_t c = 0; c < count % clades; ++c)
            ++sizes[c];
        std::string root(sites_, 'A');
        std::uniform_int_distribution<int> base(0, 3);
        for (char& c : root)
            c = bases[static_cast<std::size_t>(base(random_))];
        clade_alignment out;
        std::ostringstream text;
        text.precision(6);
        backbone(root, sizes, 0, sizes.size(), out, text);
        text << ";";
        out.tree = text.str();
        return out;
    }

  private:
    static constexpr const char* bases = "ACGT";

    double length(double scale)
    {
        std::uniform_real_distribution<double> factor(0.5, 1.5);
        return scale * factor(random_);
    }

    // Under Jukes-Cantor a site draws its base anew, any of the four, with probability
    // 1 - exp(-4t/3), and so differs with probability 3/4 of that.
    std::string mutate(std::string s, double t)
    {
        std::uniform_int_distribution<int> any(0, 3);
        std::bernoulli_distribution redraw(1.0 - std::exp(-4.0 * t / 3.0));
        for (char& c : s)
            if (redraw(random_))
                c = bases[static_cast<std::size_t>(any(random_))];
        return s;
    }

    // Clades first .. last - 1 of the backbone below `top`.
    void backbone(const std::string& top, const std::vector<std::size_t>& sizes, std::size_t first,
                  std::size_t last, clade_alignment& out, std::ostream& text)
    {
        if (last - first == 1) {
            clade(top, sizes[first], out, text);
            return;
        }
        std::uniform_int_distribution<std::size_t> cut(first + 1, last - 1);
        const std::size_t middle = cut(random_);
        text << "(";
        for (int side = 0; side < 2; ++side) {
            if (side == 1)
                text << ",";
            const std::size_t from = side == 0 ? first : middle;
            const std::size_t to = side == 0 ? middle : last;
            const double t = length(to - from == 1 ? stem_ : basal_);
            backbone(mutate(top, t), sizes, from, to, out, text);
            text << ":" << t;
        }
        text << ")";
    }

    // A clade of `members` below its ancestor `top`.
    void clade(const std::string& top, std::size_t members, clade_alignment& out,
               std::ostream& text)
    {
        if (members == 1) {
            out.names.push_back("t" + std::to_string(out.names.size() + 1));
            out.sequences.push_back(top);
            text << out.names.back();
            return;
        }
        std::uniform_int_distribution<std::size_t> cut(1, members - 1);
        const std::size_t left = cut(random_);
        text << "(";
        for (int side = 0; side < 2; ++side) {
            if (side == 1)
                text << ",";
            const double t = length(inner_);
            clade(mutate(top, t), side == 0 ? left : members - left, out, text);
            text << ":" << t;
        }
        text << ")";
    }

    std::size_t sites_;
    double basal_;
    double stem_;
    double inner_;
    std::mt19937 random_;
};
