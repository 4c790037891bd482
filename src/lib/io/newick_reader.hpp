#pragma once

#include "newick_tree.hpp"

#include <string_view>

// Reads one tree in Newick notation, as every tree output of Helixor writes it and as the
// format is commonly written:
//
//     ((B:2,A:1)95:1,'C d':3,D:4[&&NHX:ID=2])root;
//
// - A leaf is a label; an inner node is "(" its children separated by "," ")" followed by an
//   optional label. Either may be followed by ":" and a branch length (a decimal number with an
//   optional sign, fraction and exponent). Labels and lengths may be left out.
// - An unquoted label runs up to the next "(", ")", "[", "]", "'", ":", ";", "," or line break;
//   blanks at its ends are dropped and blanks inside it kept ("Homo sapiens", as older
//   versions wrote matrix names). Underscores stay underscores.
// - A quoted label is enclosed in single quotes and may hold anything; "''" stands for one quote.
// - Comments in square brackets are skipped wherever blanks may stand. The last one after a
//   subtree's ")", or after a node's label or length (an NHX annotation such as
//   "[&&NHX:CBC=1]"), is kept as the node's comment, without its brackets: an inner node without
//   label and length, as "(a,b)[&&NHX:CBC=1]", keeps its comment too.
// - The tree ends with ";", after which only blanks and comments may follow.
//
// Reads with an explicit stack, so trees nested many thousand levels deep are fine. Throws
// std::runtime_error for anything else, with a message that says what was expected, what was
// found, and the line and column (both from 1, tabs to the next stop of 4) where.
newick_tree read_newick(std::string_view text);
