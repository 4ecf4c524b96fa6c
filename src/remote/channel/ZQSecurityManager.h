#pragma once
// Session key of one speaker connection: a fresh random AES-128 key per handshake, wrapped in the
// speaker's RSA public key (DER PKCS#1 RSAPublicKey, PKCS#1 v1.5 padding), and the AES-128-ECB
// (PKCS#7) encryption of request paths with it. Answers are not decrypted.

#include <mutex>
#include <vector>

namespace qm::remote {

class ZQSecurityManager {
public:
    static constexpr int kKeySize = 16;

    // Makes a new session key and wraps it; returns the wrapped length (the RSA modulus size)
    // and hands out a new[] array in *wrapped, or -1 (then *wrapped is untouched). The new key
    // replaces the old one even when wrapping fails.
    int makeAES128Key(const unsigned char *publicKey, int publicKeyLength, unsigned char **wrapped);

    // `data` encrypted with the public key; empty when the key cannot be read (any encoding other
    // than PKCS#1 RSAPublicKey) or the encryption fails.
    static std::vector<unsigned char> encodePublicKey(const unsigned char *data, int dataLength,
                                                      const unsigned char *publicKey, int publicKeyLength);

    // *cipher always receives a new[] array of length + 16 bytes (the caller delete[]s it);
    // *cipherLength the bytes written, 16 * (length / 16 + 1). True on success.
    bool encryptAES128Key(const unsigned char *plain, int length, unsigned char **cipher, int *cipherLength);

private:
    std::mutex m_lock; // guards uid: a handshake may replace the key while a command is encrypted
    unsigned char uid[kKeySize] = {};
};

} // namespace qm::remote
