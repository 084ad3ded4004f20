// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <utility>

namespace ormik {

namespace chunk {
// The reader's chunks, which records read in one piece share: up to kBytes bytes as read, the
// index's padding, then room for the characters of as many bytes.
constexpr qsizetype kBytes = 64 * 1024;
constexpr qsizetype kCharactersAt = kBytes + 64;
constexpr qsizetype kAllocation = kCharactersAt + 2 * kBytes;

// One chunk, shared by the reader and the records read from it. Its count of holders is a plain
// one, not atomic: a reader and the records from it, copies included, stay on one thread (the
// program has one), and an atomic count cost each record about as much as reading its fields.
class Ref {
public:
    Ref() = default;
    static Ref make();
    Ref(const Ref &other) : m_d(other.m_d)
    {
        if (m_d)
            ++m_d->holders;
    }
    Ref(Ref &&other) noexcept : m_d(other.m_d) { other.m_d = nullptr; }
    Ref &operator=(Ref other) noexcept
    {
        std::swap(m_d, other.m_d);
        return *this;
    }
    ~Ref()
    {
        if (m_d && --m_d->holders == 0)
            release(m_d);
    }

    bool isNull() const { return m_d == nullptr; }
    // True when no one else holds it.
    bool isOnly() const { return m_d && m_d->holders == 1; }
    char *bytes() const { return m_d->bytes; }
    char16_t *characters() const
    {
        return reinterpret_cast<char16_t *>(m_d->bytes + kCharactersAt);
    }

private:
    friend struct Spare;
    struct Data {
        int holders = 1;
        alignas(64) char bytes[kAllocation];
    };
    explicit Ref(Data *d) : m_d(d) {}
    static void release(Data *d);
    Data *m_d = nullptr;
};
} // namespace chunk

} // namespace ormik
