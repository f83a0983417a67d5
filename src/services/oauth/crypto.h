#pragma once
// SHA-1, HMAC-SHA1 and Base64 as the OAuth client signs with them. The hashes
// are Qt Core's; these functions keep the calling shapes the client uses and the
// Base64 line layout its answers expect.
#include <QCryptographicHash>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace jl::oauth {

// FIPS 180-1 SHA-1 in three steps. The context owns the running hash; SHA1Final
// writes the 20-byte digest (big-endian) and clears the context.
struct SHA1_CTX {
    std::unique_ptr<QCryptographicHash> md;
};
void SHA1Init(SHA1_CTX* context);
void SHA1Update(SHA1_CTX* context, const unsigned char* data, std::size_t len);
void SHA1Final(unsigned char digest[20], SHA1_CTX* context);

// RFC 2104 HMAC with SHA-1 (keys longer than 64 bytes are hashed first).
void hmac_sha1(const unsigned char* text, std::size_t textLength, const unsigned char* key,
               std::size_t keyLength, unsigned char digest[20]);

// Output size of Base64EncodeData for `length` input bytes: with q the input
// length divided by 3 rounded up, (4q div 72) * 74 + (4q mod 72).
std::size_t EstimateBas64EncodedDataSize(std::size_t length);

// RFC 4648 Base64 with a carriage return and line feed after every 72 output
// characters (also after a last line of exactly 72). Fails, writing nothing,
// when *outputLength is below the estimate; else writes the encoding and sets
// *outputLength to the estimate. No terminating zero is written.
bool Base64EncodeData(const void* input, std::size_t length, char* output,
                      std::size_t* outputLength);

}  // namespace jl::oauth
