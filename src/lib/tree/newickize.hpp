#pragma once

#include <string>

namespace phylokit {

// Writes a taxon name as a Newick label that readers of the format read back as the name
// itself, and that every tree Helixor writes uses for its labels. A name made of letters,
// digits and "_", "-", ".", "/", "|", "+" only (or an empty one) stays as it is, so the trees
// of ordinary names read as they always did. Any other name is put in single quotes, each "'"
// in it doubled, as the Newick standard has it: names with blanks, tabs, any of
// "'\":;,()[]=&\#", other punctuation, control characters or bytes above 127. No character is
// replaced or dropped, so two different names never give one label.
std::string newickize(const std::string& name);

} // namespace phylokit
