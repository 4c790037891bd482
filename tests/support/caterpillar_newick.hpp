#pragma once

#include <string>

// "(t0:1,(t1:1,...(t9998:1,t9999:1):1...):1);" for `leaves` leaves nested leaves - 1 levels
// deep on the right, or its mirror image nested on the left: trees that a reader, a layout or a
// writer recursing per level would not survive.
inline std::string caterpillar_newick(int leaves, bool nested_on_the_right)
{
    std::string text;
    if (nested_on_the_right) {
        for (int i = 0; i < leaves - 1; ++i)
            text += "(t" + std::to_string(i) + ":1,";
        text += "t" + std::to_string(leaves - 1) + ":1";
        for (int i = 0; i < leaves - 1; ++i)
            text += i < leaves - 2 ? "):1" : ")";
    }
    else {
        text = std::string(leaves - 1, '(') + "t0:1";
        for (int i = 1; i < leaves; ++i)
            text += ",t" + std::to_string(i) + ":1):1";
    }
    return text + ";";
}
