#pragma once
// The transfer encryption of the desktop's Secret Service ("dh-ietf1024-sha256-aes128-cbc-pkcs7"):
// the client and the service agree on an AES-128 key through Diffie-Hellman in the 1024-bit MODP
// group of RFC 2409 (generator 2), the shared value padded to the group's 128 bytes and run
// through HKDF-SHA256 without salt or info; each secret then travels AES-128-CBC encrypted with
// PKCS#7 padding under a fresh random IV. So no other program on the session bus reads a secret
// on its way.

#include <QByteArray>
#include <memory>
#include <optional>

namespace torvane::identity::secretservice {

// HKDF-SHA256 (RFC 5869) of `input` with no salt and empty info: `length` bytes (at most 8160).
QByteArray hkdfSha256(const QByteArray& input, int length);

// One side's Diffie-Hellman key pair, made fresh for each session.
class TransferKeys {
public:
    TransferKeys();
    ~TransferKeys();
    TransferKeys(const TransferKeys&) = delete;
    TransferKeys& operator=(const TransferKeys&) = delete;

    // The public value, 128 bytes big-endian, as sent to the peer.
    QByteArray publicKey() const;
    // The AES key agreed with the peer whose public value this is (big-endian, any length);
    // none when the value is outside 2 .. p-2, as a broken or hostile peer may send.
    std::optional<QByteArray> sharedKey(const QByteArray& peerPublic) const;

private:
    struct Numbers;
    std::unique_ptr<Numbers> numbers_;
};

struct SealedSecret {
    QByteArray iv;
    QByteArray cipherText;
};

// Encrypts under a fresh random IV.
SealedSecret seal(const QByteArray& key, const QByteArray& plain);
// None when the IV, the length or the padding is wrong (a wrong key shows as bad padding too,
// most of the time).
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& iv,
                               const QByteArray& cipherText);

} // namespace torvane::identity::secretservice
