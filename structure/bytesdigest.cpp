/*
 * Computes a 128-bit XXH3 hash of bytes, either in pieces through add() and result() or at once
 * through of(); the same bytes give the same digest both ways.
 */
#include "bytesdigest.h"

// Header only, inlined: the same code on every system, the Windows build included.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

struct BytesDigest::State
{
    XXH3_state_t xxh;
};

BytesDigest::BytesDigest()
    : m_state(std::make_unique<State>())
{
    XXH3_128bits_reset(&m_state->xxh);
}

BytesDigest::~BytesDigest() = default;

void BytesDigest::add(const char *data, qint64 size)
{
    if (size > 0)
        XXH3_128bits_update(&m_state->xxh, data, size_t(size));
}

namespace {

// Canonical form fixes the byte order, so digests match between machines of different endianness.
QByteArray canonical(XXH128_hash_t hash)
{
    XXH128_canonical_t bytes;
    XXH128_canonicalFromHash(&bytes, hash);
    static_assert(sizeof bytes.digest == BytesDigest::Size);
    return QByteArray(reinterpret_cast<const char *>(bytes.digest), BytesDigest::Size);
}

} // namespace

QByteArray BytesDigest::result() const
{
    // Reading the digest leaves the state unchanged, so more bytes may be added afterwards.
    return canonical(XXH3_128bits_digest(&m_state->xxh));
}

QByteArray BytesDigest::of(QByteArrayView bytes)
{
    return canonical(XXH3_128bits(bytes.data(), size_t(bytes.size())));
}
