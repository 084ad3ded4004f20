// SPDX-License-Identifier: GPL-3.0-or-later
#include "chunk_ref.h"

#include <utility>

namespace ormik {

namespace chunk {

// The last chunk let go of, kept for the next one. A chunk is larger than malloc's threshold for
// mapping memory of its own, so every test opened would otherwise map and unmap one, and once
// malloc raises that threshold, leave the heap a chunk's size more fragmented; one spare per
// thread keeps the program's resident memory flat over any number of tests.
struct Spare {
    Ref::Data *data = nullptr;
    ~Spare() { delete data; }
};

namespace {
thread_local Spare t_spare;
} // namespace

Ref Ref::make()
{
    if (Data *d = std::exchange(t_spare.data, nullptr)) {
        d->holders = 1;
        return Ref(d);
    }
    return Ref(new Data);
}

void Ref::release(Data *d)
{
    if (t_spare.data)
        delete d;
    else
        t_spare.data = d;
}

} // namespace chunk

} // namespace ormik
