#pragma once

#include <cstddef>
#include <malloc.h>

// The bytes the C library's heap holds for the program: small blocks and mapped large ones.
inline std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
