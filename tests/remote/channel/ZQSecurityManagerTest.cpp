/*
 * Checks the channel cipher by comparing its output with AES-128 in ECB mode computed directly
 * through OpenSSL. The tests first encrypt before any key exchange, then let the manager wrap new
 * keys under the fake speaker's public key, and last offer it keys that it must refuse. The order
 * of calls matters, because a successful makeAES128Key changes the key that later encryptAES128Key
 * calls on the same manager use.
 */
#include "fakes/FakeSpeaker.h"
#include "remote/channel/ZQSecurityManager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

using qm::remote::ZQSecurityManager;
using qm::test::FakeSpeaker;

namespace {

std::string encrypt(ZQSecurityManager &m, const std::string &plain)
{
    unsigned char *out = nullptr;
    int n = -1;
    const bool ok = m.encryptAES128Key(reinterpret_cast<const unsigned char *>(plain.data()),
                                       static_cast<int>(plain.size()), &out, &n);
    // Takes over the array before the result is checked, so it is freed on either path; on failure
    // out may still be null, which is harmless here.
    std::unique_ptr<unsigned char[]> owned(out);
    EXPECT_TRUE(ok);
    return ok ? std::string(reinterpret_cast<char *>(out), n) : std::string();
}

std::string aesWithZeroKey(const std::string &plain)
{
    const unsigned char key[16] = {};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Padding adds between 1 and 16 bytes, so one extra block is always enough room.
    std::string out(plain.size() + 16, '\0');
    int n = 0, tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_EncryptUpdate(ctx, o, &n, reinterpret_cast<const unsigned char *>(plain.data()), static_cast<int>(plain.size()));
    // Writes the padded last block behind the n bytes already produced; the true length is n +
    // tail.
    EVP_EncryptFinal_ex(ctx, o + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + tail);
    return out;
}

} // namespace

TEST(ChannelCipher, PathLengthsAndTheKeyBeforeAnyExchange)
{
    ZQSecurityManager m;
    for (size_t length : {0u, 10u, 15u, 16u, 17u, 1000u}) {
        const std::string plain(length, 'p');
        const std::string cipher = encrypt(m, plain);
        // A full last block still gains a block of padding: 15 bytes give 16, 16 give 32 and 1000
        // give 1008.
        EXPECT_EQ(cipher.size(), 16 * (length / 16 + 1)) << length;
        EXPECT_EQ(cipher, aesWithZeroKey(plain)) << length;
    }
}

TEST(ChannelCipher, WrapsAFreshKeyPerHandshake)
{
    ZQSecurityManager m;
    const std::string der = FakeSpeaker::publicKeyPkcs1();
    const auto *key = reinterpret_cast<const unsigned char *>(der.data());
    unsigned char *first = nullptr, *second = nullptr;
    ASSERT_EQ(m.makeAES128Key(key, static_cast<int>(der.size()), &first), 256);
    const std::string afterFirst = encrypt(m, "/UIC?cmd=x");
    ASSERT_EQ(m.makeAES128Key(key, static_cast<int>(der.size()), &second), 256);
    // The plaintext is the same as before, so a different result can only come from a different
    // key.
    const std::string afterSecond = encrypt(m, "/UIC?cmd=x");
    EXPECT_NE(afterFirst, aesWithZeroKey("/UIC?cmd=x"));
    EXPECT_NE(afterFirst, afterSecond); // the second key replaced the first
    delete[] first;
    delete[] second;
}

TEST(ChannelCipher, RefusesKeysInOtherEncodings)
{
    ZQSecurityManager m;
    const std::string der = FakeSpeaker::publicKeyPkcs1();
    const std::string bad[] = {
        FakeSpeaker::publicKeySpki(), std::string(), std::string("\x30\x03\x02\x01\x01", 5),
        der.substr(0, der.size() / 2), std::string(300, '\xff'),
    };
    for (const auto &key : bad) {
        // A non-null start value shows that a refused key leaves the output pointer untouched; it
        // points to a local, so nothing is deleted here.
        unsigned char sentinel = 0;
        unsigned char *out = &sentinel;
        EXPECT_EQ(m.makeAES128Key(reinterpret_cast<const unsigned char *>(key.data()), static_cast<int>(key.size()),
                                  &out),
                  -1);
        EXPECT_EQ(out, &sentinel);
    }
}
