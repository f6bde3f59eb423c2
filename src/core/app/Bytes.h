/*
 * Reads and writes integers and doubles byte by byte at a given pointer, little-endian for records
 * and big-endian for the wire, so the host's byte order and alignment never matter. Each function
 * touches exactly its width in bytes and checks no bounds, so the caller must make sure the buffer
 * is long enough. The u() overloads let QByteArray data pointers be passed in.
 */
#pragma once
// Field-by-field access to little-endian record bytes and big-endian wire integers.
// Records are never read by casting a struct: every field goes through these.

#include <cstdint>
#include <cstring>
#include <bit>

namespace bytes {

inline uint8_t getU8(const unsigned char *p) { return p[0]; }
// Bytes 01 02 read as 0x0201 here, but as 0x0102 in getU16BE.
inline uint16_t getU16LE(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU32LE(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Values above INT32_MAX wrap to negatives, so FF FF FF FF reads as -1.
inline int32_t getI32LE(const unsigned char *p) { return int32_t(getU32LE(p)); }
inline uint64_t getU64LE(const unsigned char *p)
{
    return uint64_t(getU32LE(p)) | (uint64_t(getU32LE(p + 4)) << 32);
}
inline int64_t getI64LE(const unsigned char *p) { return int64_t(getU64LE(p)); }
// std::bit_cast reinterprets the eight bytes as an IEEE double without any undefined behaviour.
inline double getF64LE(const unsigned char *p) { return std::bit_cast<double>(getU64LE(p)); }

inline void putU8(unsigned char *p, uint8_t v) { p[0] = v; }
inline void putU16LE(unsigned char *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putU32LE(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void putI32LE(unsigned char *p, int32_t v) { putU32LE(p, uint32_t(v)); }
inline void putU64LE(unsigned char *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void putI64LE(unsigned char *p, int64_t v) { putU64LE(p, uint64_t(v)); }
inline void putF64LE(unsigned char *p, double v) { putU64LE(p, std::bit_cast<uint64_t>(v)); }

// The bytes are promoted to int before shifting, so no bits are lost.
inline uint16_t getU16BE(const unsigned char *p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t getU32BE(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline int32_t getI32BE(const unsigned char *p) { return int32_t(getU32BE(p)); }
inline uint64_t getU64BE(const unsigned char *p)
{
    return (uint64_t(getU32BE(p)) << 32) | uint64_t(getU32BE(p + 4));
}
inline void putU32BE(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void putI32BE(unsigned char *p, int32_t v) { putU32BE(p, uint32_t(v)); }
inline void putU64BE(unsigned char *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (56 - 8 * i));
}

// Convenience overloads for char buffers (QByteArray::data()).
inline const unsigned char *u(const char *p) { return reinterpret_cast<const unsigned char *>(p); }
inline unsigned char *u(char *p) { return reinterpret_cast<unsigned char *>(p); }

} // namespace bytes
