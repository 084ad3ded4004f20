// SPDX-License-Identifier: GPL-3.0-or-later
#include "chunk_ref.h"

namespace ormik {

namespace chunk {

// The last chunks let go of, kept for the next ones. A chunk is larger than malloc's threshold
// for mapping memory of its own, so every test opened would otherwise map and unmap one, and once
// malloc raises that threshold, leave the heap a chunk's size more fragmented. A test takes two:
// the one its records lie in, and the one the reader reads its end into while the last record
// still holds the first. Two spares per thread keep the program's resident memory flat over any
// number of tests.
struct Spare {
    static constexpr int kKept = 2;
    Ref::Data *data[kKept] = {};
    int count = 0;
    ~Spare()
    {
        for (int i = 0; i < count; ++i)
            delete data[i];
    }
};

namespace {
thread_local Spare t_spare;
} // namespace

Ref Ref::make()
{
    if (t_spare.count > 0) {
        Data *d = t_spare.data[--t_spare.count];
        d->holders = 1;
        return Ref(d);
    }
    return Ref(new Data);
}

void Ref::release(Data *d)
{
    if (t_spare.count < Spare::kKept)
        t_spare.data[t_spare.count++] = d;
    else
        delete d;
}

} // namespace chunk

} // namespace ormik
