/*
 * Computes SHA-1 digests, HMAC-SHA1 codes and line-broken Base64 over plain byte ranges, with Qt
 * doing the hashing and encoding. The three SHA-1 functions share the hash object in the context:
 * Init creates it, Update feeds it, and Final writes the digest and releases it.
 */
#include "crypto.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <cstring>

namespace jl::oauth {

namespace {

// The bytes in place, not copied; no data is the empty text.
QByteArray view(const unsigned char* data, std::size_t length) {
    // The result refers to the caller's buffer, which must stay unchanged until the hash call
    // returns.
    return data ? QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(length))
                : QByteArray();
}

void copyDigest(const QByteArray& result, unsigned char digest[20]) {
    std::memcpy(digest, result.constData(), 20);
}

}  // namespace

void SHA1Init(SHA1_CTX* context) {
    context->md = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1);
}

void SHA1Update(SHA1_CTX* context, const unsigned char* data, std::size_t len) {
    // A context that was not initialised, or was already finished, starts a new hash here instead
    // of following a null pointer.
    if (!context->md) SHA1Init(context);
    context->md->addData(view(data, len));
}

void SHA1Final(unsigned char digest[20], SHA1_CTX* context) {
    if (!context->md) SHA1Init(context);
    copyDigest(context->md->result(), digest);
    context->md.reset();
}

void hmac_sha1(const unsigned char* text, std::size_t textLength, const unsigned char* key,
               std::size_t keyLength, unsigned char digest[20]) {
    copyDigest(QMessageAuthenticationCode::hash(view(text, textLength), view(key, keyLength),
                                                QCryptographicHash::Sha1),
               digest);
}

std::size_t EstimateBas64EncodedDataSize(std::size_t length) {
    // 100 bytes give q = 34 and 136 characters: one full line of 74 with its break and 64 more,
    // 138 in all.
    const std::size_t q = (length + 2) / 3;
    const std::size_t chars = 4 * q;
    return (chars / 72) * 74 + (chars % 72);
}

bool Base64EncodeData(const void* input, std::size_t length, char* output,
                      std::size_t* outputLength) {
    const std::size_t needed = EstimateBas64EncodedDataSize(length);
    if (!outputLength || *outputLength < needed) return false;
    const QByteArray plain =
        QByteArray::fromRawData(static_cast<const char*>(input), qsizetype(length)).toBase64();
    std::size_t o = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        output[o++] = plain[i];
        // Counts encoded characters and not output bytes, so the added line breaks do not shift
        // the next one.
        if ((i + 1) % 72 == 0) {
            output[o++] = '\r';
            output[o++] = '\n';
        }
    }
    *outputLength = needed;
    return true;
}

}  // namespace jl::oauth
