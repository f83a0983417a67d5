/*
 * Hashes, signs and encodes through OpenSSL: incremental SHA-1, one-shot HMAC-SHA1, and Base64
 * broken into lines of 72 characters. A SHA-1 context is allocated on first use and freed by
 * SHA1Final, so a started hash has to be finished to release it.
 */
#include "crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <vector>

namespace jl::oauth {

void SHA1Init(SHA1_CTX* context) {
    if (!context->md) context->md = EVP_MD_CTX_new();
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context->md), EVP_sha1(), nullptr);
}

void SHA1Update(SHA1_CTX* context, const unsigned char* data, std::size_t len) {
    if (!context->md) SHA1Init(context);
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context->md), data, len);
}

void SHA1Final(unsigned char digest[20], SHA1_CTX* context) {
    if (!context->md) SHA1Init(context);
    unsigned int n = 20;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context->md), digest, &n);
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context->md));
    // Null marks the context as not started, so the next SHA1Update begins a new hash instead of
    // using freed memory.
    context->md = nullptr;
}

void hmac_sha1(const unsigned char* text, std::size_t textLength, const unsigned char* key,
               std::size_t keyLength, unsigned char digest[20]) {
    unsigned int n = 20;
    static const unsigned char empty = 0;
    HMAC(EVP_sha1(), key ? key : &empty, int(keyLength), text ? text : &empty, textLength, digest,
         &n);
}

std::size_t EstimateBas64EncodedDataSize(std::size_t length) {
    // 60 bytes make 20 groups and 80 characters: one full line of 72 with its CRLF is 74, and the
    // remaining 8 bring the size to 82.
    const std::size_t q = (length + 2) / 3;
    const std::size_t chars = 4 * q;
    return (chars / 72) * 74 + (chars % 72);
}

bool Base64EncodeData(const void* input, std::size_t length, char* output,
                      std::size_t* outputLength) {
    const std::size_t needed = EstimateBas64EncodedDataSize(length);
    if (!outputLength || *outputLength < needed) return false;
    // The extra byte takes the terminating NUL that EVP_EncodeBlock writes; it is not copied to
    // the output.
    std::vector<unsigned char> plain(4 * ((length + 2) / 3) + 1);
    const int written =
        EVP_EncodeBlock(plain.data(), static_cast<const unsigned char*>(input), int(length));
    std::size_t o = 0;
    for (int i = 0; i < written; ++i) {
        output[o++] = char(plain[std::size_t(i)]);
        if ((i + 1) % 72 == 0) {
            output[o++] = '\r';
            output[o++] = '\n';
        }
    }
    *outputLength = needed;
    return true;
}

}  // namespace jl::oauth
