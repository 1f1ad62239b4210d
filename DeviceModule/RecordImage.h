#pragma once
// Field-by-field reading and writing of the fixed records that travel as bytes (product
// information payloads, Wi-Fi records). A record is an image of its bytes: a multi-byte
// field takes its first byte as the low half, whatever the host, and the record swap
// functions turn the device's high-byte-first numbers into host values and back.

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

class RecordImageReader {
public:
    explicit RecordImageReader(const uint8_t* data) : m_p(data) {}
    template <size_t N, typename T>
    void bytes(T (&out)[N])
    {
        std::memcpy(out, m_p, N);
        m_p += N;
    }
    template <typename T>
    void number(T& out)
    {
        out = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
    }

private:
    const uint8_t* m_p;
};

class RecordImageWriter {
public:
    explicit RecordImageWriter(size_t size) : m_bytes(qsizetype(size), '\0') {}
    // Callers write exactly the size they asked for; the field lists are checked by the
    // static_asserts on the record sizes and by the round-trip tests.
    template <size_t N, typename T>
    void bytes(const T (&in)[N])
    {
        std::memcpy(m_bytes.data() + m_pos, in, N);
        m_pos += N;
    }
    template <typename T>
    void number(T value)
    {
        qToLittleEndian<T>(value, m_bytes.data() + m_pos);
        m_pos += sizeof(T);
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
    size_t m_pos = 0;
};
