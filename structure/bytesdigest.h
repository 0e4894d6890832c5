#ifndef BYTESDIGEST_H
#define BYTESDIGEST_H

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// The digest that tells whether two runs of bytes are the same: XXH3 with 128 bits, made for
// change detection at memory speed (a cryptographic hash runs at a small fraction of it, which a
// launch file of many megabytes pays on every save). It guards against no forged collision; the
// launch file's writers are the user's own programs. The 16 bytes are in XXH3's canonical
// (big-endian) order, the same on every system and in every version of the library since 0.8,
// so a digest may be stored and compared across runs.
class BytesDigest
{
public:
    static constexpr int Size = 16;
    // The digest's name where one is stored, so that a later program that uses another one
    // compares like with like.
    static constexpr char Name[] = "XXH3-128";

    BytesDigest();
    ~BytesDigest();
    BytesDigest(const BytesDigest &) = delete;
    BytesDigest &operator=(const BytesDigest &) = delete;

    // Adds the next bytes of the run.
    void add(const char *data, qint64 size);
    void add(QByteArrayView bytes) { add(bytes.data(), bytes.size()); }
    // The digest of every byte added so far.
    QByteArray result() const;

    // The digest of bytes held whole.
    static QByteArray of(QByteArrayView bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

#endif // BYTESDIGEST_H
