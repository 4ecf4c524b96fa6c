/*
 * Creates a random session key, wraps it with a peer's RSA public key, and encrypts data under it
 * with AES-128-ECB. makeAES128Key fills uid and passes it through encodePublicKey;
 * encryptAES128Key then works with whatever key uid holds at that moment. Encryption must
 * therefore follow a handshake, and ciphertext made before a new handshake belongs to the older
 * key.
 */
#include "remote/channel/ZQSecurityManager.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace qm::remote {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
};

} // namespace

std::vector<unsigned char> ZQSecurityManager::encodePublicKey(const unsigned char *data, int dataLength,
                                                              const unsigned char *publicKey, int publicKeyLength)
{
    if (!data || dataLength < 0 || !publicKey || publicKeyLength <= 0)
        return {};
    // d2i_PublicKey advances the pointer it is given, so it gets a copy.
    const unsigned char *p = publicKey;
    // PKCS#1 RSAPublicKey only (the type-specific DER form of an RSA key).
    std::unique_ptr<EVP_PKEY, PkeyFree> key(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, publicKeyLength));
    if (!key)
        return {};
    const int n = EVP_PKEY_get_size(key.get());
    if (n <= 0)
        return {};
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return {};
    // n is the largest possible output. PKCS#1 v1.5 padding takes at least 11 bytes of it, so a
    // 2048-bit key (n = 256) accepts at most 245 bytes of data.
    std::vector<unsigned char> out(static_cast<size_t>(n));
    size_t outLength = out.size();
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &outLength, data, static_cast<size_t>(dataLength)) <= 0 ||
        outLength == 0)
        return {};
    out.resize(outLength);
    return out;
}

int ZQSecurityManager::makeAES128Key(const unsigned char *publicKey, int publicKeyLength, unsigned char **wrapped)
{
    // Held until the wrapping is done, so encryptAES128Key cannot copy a half-filled key;
    // encodePublicKey takes no lock itself.
    std::lock_guard lock(m_lock);
    std::memset(uid, 0, sizeof uid);
    if (RAND_bytes(uid, sizeof uid) != 1)
        return -1;
    const std::vector<unsigned char> result = encodePublicKey(uid, sizeof uid, publicKey, publicKeyLength);
    if (result.empty() || !wrapped)
        return -1;
    *wrapped = new unsigned char[result.size()];
    std::memcpy(*wrapped, result.data(), result.size());
    return static_cast<int>(result.size());
}

bool ZQSecurityManager::encryptAES128Key(const unsigned char *plain, int length, unsigned char **cipher,
                                         int *cipherLength)
{
    if (!cipher || !cipherLength || length < 0 || (length > 0 && !plain))
        return false;
    *cipher = new unsigned char[static_cast<size_t>(length) + 16];
    *cipherLength = 0;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    unsigned char key[kKeySize];
    {
        // Copying the key keeps the lock short; the copy is wiped below on success and failure
        // alike.
        std::lock_guard lock(m_lock);
        std::memcpy(key, uid, sizeof key);
    }
    int n = 0, tail = 0;
    // Update writes the full blocks and Final the padded last one: 5 bytes of input give 16, and
    // 16 give 32, which is why the array has 16 bytes to spare.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), *cipher, &n, plain, length) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), *cipher + n, &tail) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (ok)
        *cipherLength = n + tail;
    return ok;
}

} // namespace qm::remote
