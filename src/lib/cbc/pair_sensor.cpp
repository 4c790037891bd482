#include "pair_sensor.hpp"

#include "base_pairing.hpp"

PairSensor::PairSensor()
{
    struct change {
        const char* from;
        const char* to[3];
    };
    // The first sequence's pair, and the pairs in the second sequence that make a CBC with it.
    static const change changes[] = {
        {"AU", {"UA", "CG", "GC"}}, {"UA", {"AU", "GC", "CG"}}, {"GC", {"AU", "UA", "CG"}},
        {"CG", {"UA", "AU", "GC"}}, {"GU", {"UA", "CG", "UG"}}, {"UG", {"AU", "GC", "GU"}},
    };
    for (const change& c : changes)
        for (const char* to : c.to)
            combinations_.insert({{c.from[0], c.from[1]}, {to[0], to[1]}});
}

int PairSensor::operator()(char x1, char x2, char y1, char y2) const
{
    using base_pairing::normalised;
    const auto key = std::make_pair(std::make_pair(normalised(x1), normalised(x2)),
                                    std::make_pair(normalised(y1), normalised(y2)));
    return combinations_.count(key) == 1 ? 1 : 0;
}
