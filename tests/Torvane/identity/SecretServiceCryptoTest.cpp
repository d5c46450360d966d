// The keyring's transfer encryption on its own; its agreement with a real Secret Service is
// tested in SecretServiceKeychainTest.
#include "Torvane/identity/SecretServiceCrypto.h"

#include <gtest/gtest.h>

using namespace torvane::identity::secretservice;

namespace {

const QByteArray groupPrime = QByteArray::fromHex(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF");

// `value` plus `delta` (a small number, maybe negative), big-endian.
QByteArray plus(QByteArray value, int delta) {
    for (int i = value.size() - 1; i >= 0 && delta != 0; --i) {
        const int sum = static_cast<unsigned char>(value[i]) + delta;
        delta = sum >= 0 ? sum / 256 : -((255 - sum) / 256);
        value[i] = char(sum - delta * 256);
    }
    return value;
}

} // namespace

TEST(SecretServiceCrypto, HkdfMatchesTheRfcCaseWithoutSaltOrInfo) {
    // RFC 5869, test case 3.
    EXPECT_EQ(
        hkdfSha256(QByteArray(22, '\x0b'), 42).toHex(),
        "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(SecretServiceCrypto, BothSidesAgreeOnAKeyAndEachSessionHasItsOwn) {
    const TransferKeys client;
    const TransferKeys service;
    const TransferKeys other;
    ASSERT_EQ(client.publicKey().size(), 128);
    ASSERT_EQ(service.publicKey().size(), 128);
    const auto key = client.sharedKey(service.publicKey());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 16);
    EXPECT_EQ(service.sharedKey(client.publicKey()), key);
    EXPECT_NE(client.publicKey(), other.publicKey());
    EXPECT_NE(other.sharedKey(service.publicKey()), key);
    // A peer's value without its leading zeros is the same number.
    QByteArray trimmed = service.publicKey();
    while (trimmed.startsWith('\0')) {
        trimmed.remove(0, 1);
    }
    EXPECT_EQ(client.sharedKey(trimmed), key);
}

TEST(SecretServiceCrypto, APeerValueOutsideTheGroupIsRefused) {
    const TransferKeys keys;
    struct Case {
        const char* name;
        QByteArray value;
        bool accepted;
    };
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"zero", QByteArray(128, '\0'), false},
        {"one", QByteArray::fromHex("01"), false},
        {"two", QByteArray::fromHex("02"), true},
        {"p-2", plus(groupPrime, -2), true},
        {"p-1", plus(groupPrime, -1), false},
        {"p", groupPrime, false},
        {"p+1", plus(groupPrime, 1), false},
        {"longer than the group", QByteArray(1, '\x01') + QByteArray(128, '\0'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keys.sharedKey(c.value).has_value(), c.accepted) << c.name;
    }
}

TEST(SecretServiceCrypto, SealedSecretsOpenWithTheirKeyOnly) {
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    for (const int length : {0, 1, 15, 16, 17, 1000}) {
        QByteArray plain(length, '\0');
        for (int i = 0; i < length; ++i) {
            plain[i] = char(i * 7);
        }
        const auto sealed = seal(key, plain);
        EXPECT_EQ(sealed.iv.size(), 16) << length;
        // PKCS#7 always pads, a whole block when the secret fills its last one.
        EXPECT_EQ(sealed.cipherText.size(), (length / 16 + 1) * 16) << length;
        EXPECT_EQ(open(key, sealed.iv, sealed.cipherText), plain) << length;
        EXPECT_NE(open(plus(key, 1), sealed.iv, sealed.cipherText), plain) << length;
        if (length >= 16) {
            EXPECT_FALSE(sealed.cipherText.contains(plain.left(16))) << length;
        }
    }
    // Each secret gets its own IV.
    EXPECT_NE(seal(key, "same").iv, seal(key, "same").iv);

    const auto sealed = seal(key, "a secret");
    struct Broken {
        const char* name;
        QByteArray key;
        QByteArray iv;
        QByteArray cipherText;
    };
    const Broken broken[] = {
        {"short key", key.left(8), sealed.iv, sealed.cipherText},
        {"short IV", key, sealed.iv.left(8), sealed.cipherText},
        {"empty", key, sealed.iv, QByteArray()},
        {"not whole blocks", key, sealed.iv, sealed.cipherText.left(15)},
    };
    for (const auto& b : broken) {
        EXPECT_EQ(open(b.key, b.iv, b.cipherText), std::nullopt) << b.name;
    }
    // The padding is checked: a last block of 0x00 bytes (an invalid pad) is refused.
    auto zeros = seal(key, QByteArray(16, '\0'));
    EXPECT_EQ(open(key, zeros.iv, zeros.cipherText.left(16)), std::nullopt);
}
