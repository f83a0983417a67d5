/*
 * Checks the SHA-1, HMAC-SHA1 and Base64 routines against known digests, Qt's own encoder and
 * exact output sizes. Two helpers wrap the pointer-and-length calls and return hex, so that a test
 * can compare with a printed digest.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>

#include "services/oauth/crypto.h"

using namespace jl::oauth;

namespace {

// Feeds the same data repeatedly into one context. The million-byte vector is 1000 updates of 1000
// bytes, and as 1000 is no multiple of the 64-byte block, partial blocks are carried from one
// update to the next.
QByteArray sha1Hex(const QByteArray& data, int repeat = 1) {
    SHA1_CTX ctx;
    SHA1Init(&ctx);
    for (int i = 0; i < repeat; ++i)
        SHA1Update(&ctx, reinterpret_cast<const unsigned char*>(data.constData()),
                   size_t(data.size()));
    unsigned char d[20];
    SHA1Final(d, &ctx);
    EXPECT_EQ(ctx.md, nullptr) << "the context is cleared";
    return QByteArray(reinterpret_cast<const char*>(d), 20).toHex();
}

// The routine takes the text before the key, the reverse of this helper's order.
QByteArray hmacHex(const QByteArray& key, const QByteArray& text) {
    unsigned char d[20];
    hmac_sha1(reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()),
              reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()), d);
    return QByteArray(reinterpret_cast<const char*>(d), 20).toHex();
}

}  // namespace

TEST(Sha1, PublishedVectors) {
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1Hex(QByteArray(1000, 'a'), 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(HmacSha1, Rfc2202Vectors) {
    struct Case {
        QByteArray key, text, digest;
    } cases[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         QByteArray(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {QByteArray(20, '\x0c'), "Test With Truncation",
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        // Keys longer than a block are hashed first.
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {QByteArray(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) EXPECT_EQ(hmacHex(c.key, c.text), c.digest) << c.text.constData();
}

TEST(Base64, SizesAndLineLayout) {
    // Every started group of three bytes gives four characters, and every full line of 72
    // characters adds CR LF, even at the end. So 51 bytes give 68, 53 give 72 + 2 = 74, and 55
    // give 76 + 2 = 78.
    struct Case {
        size_t in, out;
    } sizes[] = {{0, 0}, {1, 4}, {20, 28}, {51, 68}, {53, 74}, {54, 74}, {55, 78}, {108, 148}};
    for (const auto& c : sizes) EXPECT_EQ(EstimateBas64EncodedDataSize(c.in), c.out) << c.in;

    QByteArray input(54, '\0');
    // The products run up to 371 and wrap in the cast, so bytes with the high bit set are covered
    // too.
    for (int i = 0; i < 54; ++i) input[i] = char(i * 7);
    char out[80];
    // The length goes in as the buffer's capacity and comes out as the count written, so it is set
    // again before the second call.
    size_t len = sizeof out;
    ASSERT_TRUE(Base64EncodeData(input.constData(), 54, out, &len));
    ASSERT_EQ(len, 74u);
    // Qt's encoder breaks no lines, so the text and the line end are compared apart.
    EXPECT_EQ(QByteArray(out, 72), input.toBase64());
    EXPECT_EQ(out[72], '\r');
    EXPECT_EQ(out[73], '\n');

    len = sizeof out;
    ASSERT_TRUE(Base64EncodeData("01234567890123456789", 20, out, &len));
    EXPECT_EQ(QByteArray(out, int(len)), QByteArray("01234567890123456789").toBase64());
    EXPECT_EQ(len, 28u);
    // Twenty bytes are six groups and two bytes over, which takes one padding sign, not two.
    EXPECT_EQ(out[27], '=');
    EXPECT_NE(out[26], '=');
}

TEST(Base64, ShortBufferFailsAndWritesNothing) {
    char out[28];
    std::memset(out, 'x', sizeof out);
    // One byte short of the 28 that twenty bytes need.
    size_t len = 27;
    EXPECT_FALSE(Base64EncodeData("01234567890123456789", 20, out, &len));
    EXPECT_EQ(len, 27u);
    EXPECT_EQ(QByteArray(out, 28), QByteArray(28, 'x'));
}
