#include "Torvane/identity/SecretServiceCrypto.h"

#include <algorithm>
#include <gcrypt.h>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace torvane::identity::secretservice {

namespace {

constexpr int groupBytes = 128;
constexpr int blockBytes = 16;
constexpr int keyBytes = 16;
constexpr int hashBytes = 32;

// RFC 2409, 6.2: the second Oakley group.
constexpr const char* groupPrime = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD1"
                                   "29024E088A67CC74020BBEA63B139B22514A08798E3404DD"
                                   "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245"
                                   "E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
                                   "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381"
                                   "FFFFFFFFFFFFFFFF";

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            return; // another part of the process set it up
        }
        if (!gcry_check_version(GCRYPT_VERSION)) {
            throw std::runtime_error("libgcrypt is older than the one the app was built with");
        }
        // The keys live only as long as one keychain call; a locked pool would need privileges
        // the app does not have.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

struct Mpi {
    gcry_mpi_t value = nullptr;
    Mpi() = default;
    explicit Mpi(gcry_mpi_t v)
        : value(v) {}
    Mpi(Mpi&& other) noexcept
        : value(std::exchange(other.value, nullptr)) {}
    Mpi& operator=(Mpi&&) = delete;
    ~Mpi() { gcry_mpi_release(value); }
};

Mpi fromBytes(const QByteArray& bytes) {
    Mpi m;
    if (gcry_mpi_scan(&m.value, GCRYMPI_FMT_USG, bytes.constData(), size_t(bytes.size()),
                      nullptr) != 0) {
        m.value = nullptr;
    }
    return m;
}

// Big-endian, left-padded with zeros to `width` bytes.
QByteArray toBytes(gcry_mpi_t value, int width) {
    QByteArray out(width, '\0');
    size_t written = 0;
    const size_t needed = (gcry_mpi_get_nbits(value) + 7) / 8;
    if (needed > size_t(width)) {
        return {};
    }
    if (gcry_mpi_print(GCRYMPI_FMT_USG,
                       reinterpret_cast<unsigned char*>(out.data()) + width - needed, needed,
                       &written, value) != 0 ||
        written != needed) {
        return {};
    }
    return out;
}

void wipe(QByteArray& bytes) {
    std::fill(bytes.begin(), bytes.end(), '\0');
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message) {
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) != 0) {
        throw std::runtime_error("SHA-256 is not available");
    }
    gcry_md_setkey(md, key.constData(), size_t(key.size()));
    gcry_md_write(md, message.constData(), size_t(message.size()));
    QByteArray out(reinterpret_cast<const char*>(gcry_md_read(md, GCRY_MD_SHA256)), hashBytes);
    gcry_md_close(md);
    return out;
}

struct Cipher {
    gcry_cipher_hd_t handle = nullptr;
    Cipher(const QByteArray& key, const QByteArray& iv) {
        if (gcry_cipher_open(&handle, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) != 0 ||
            gcry_cipher_setkey(handle, key.constData(), size_t(key.size())) != 0 ||
            gcry_cipher_setiv(handle, iv.constData(), size_t(iv.size())) != 0) {
            gcry_cipher_close(handle);
            throw std::runtime_error("AES-128-CBC is not available");
        }
    }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;
    ~Cipher() { gcry_cipher_close(handle); }
};

} // namespace

QByteArray hkdfSha256(const QByteArray& input, int length) {
    initialise();
    // No salt: a string of HashLen zeros (RFC 5869, 2.2).
    QByteArray pseudoRandomKey = hmacSha256(QByteArray(hashBytes, '\0'), input);
    QByteArray out;
    QByteArray block;
    for (int counter = 1; out.size() < length; ++counter) {
        block = hmacSha256(pseudoRandomKey, block + char(counter));
        out += block;
    }
    wipe(pseudoRandomKey);
    wipe(block);
    out.truncate(length);
    return out;
}

struct TransferKeys::Numbers {
    Mpi prime;
    Mpi secret;
    Mpi publicValue;
};

TransferKeys::TransferKeys()
    : numbers_(std::make_unique<Numbers>()) {
    initialise();
    gcry_mpi_scan(&numbers_->prime.value, GCRYMPI_FMT_HEX, groupPrime, 0, nullptr);
    numbers_->secret.value = gcry_mpi_new(groupBytes * 8);
    gcry_mpi_randomize(numbers_->secret.value, groupBytes * 8, GCRY_STRONG_RANDOM);
    numbers_->publicValue.value = gcry_mpi_new(groupBytes * 8);
    Mpi generator(gcry_mpi_set_ui(nullptr, 2));
    gcry_mpi_powm(numbers_->publicValue.value, generator.value, numbers_->secret.value,
                  numbers_->prime.value);
}

TransferKeys::~TransferKeys() = default;

QByteArray TransferKeys::publicKey() const {
    return toBytes(numbers_->publicValue.value, groupBytes);
}

std::optional<QByteArray> TransferKeys::sharedKey(const QByteArray& peerPublic) const {
    Mpi peer = fromBytes(peerPublic);
    if (!peer.value) {
        return std::nullopt;
    }
    // 1, p-1 and anything outside the group would give a shared value an onlooker can guess.
    Mpi upper(gcry_mpi_new(0));
    gcry_mpi_sub_ui(upper.value, numbers_->prime.value, 1);
    if (gcry_mpi_cmp_ui(peer.value, 1) <= 0 || gcry_mpi_cmp(peer.value, upper.value) >= 0) {
        return std::nullopt;
    }
    Mpi shared(gcry_mpi_new(groupBytes * 8));
    gcry_mpi_powm(shared.value, peer.value, numbers_->secret.value, numbers_->prime.value);
    QByteArray bytes = toBytes(shared.value, groupBytes);
    QByteArray key = hkdfSha256(bytes, keyBytes);
    wipe(bytes);
    return key;
}

SealedSecret seal(const QByteArray& key, const QByteArray& plain) {
    initialise();
    SealedSecret sealed;
    sealed.iv = QByteArray(blockBytes, '\0');
    gcry_randomize(sealed.iv.data(), blockBytes, GCRY_STRONG_RANDOM);
    const int pad = blockBytes - plain.size() % blockBytes;
    sealed.cipherText = plain + QByteArray(pad, char(pad));
    Cipher cipher(key, sealed.iv);
    if (gcry_cipher_encrypt(cipher.handle, sealed.cipherText.data(),
                            size_t(sealed.cipherText.size()), nullptr, 0) != 0) {
        wipe(sealed.cipherText);
        throw std::runtime_error("AES-128-CBC encryption failed");
    }
    return sealed;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& iv,
                               const QByteArray& cipherText) {
    initialise();
    if (key.size() != keyBytes || iv.size() != blockBytes || cipherText.isEmpty() ||
        cipherText.size() % blockBytes != 0) {
        return std::nullopt;
    }
    QByteArray plain = cipherText;
    Cipher cipher(key, iv);
    if (gcry_cipher_decrypt(cipher.handle, plain.data(), size_t(plain.size()), nullptr, 0) != 0) {
        return std::nullopt;
    }
    const int pad = static_cast<unsigned char>(plain.back());
    const bool padded = pad >= 1 && pad <= blockBytes &&
                        std::all_of(plain.end() - pad, plain.end(),
                                    [pad](char c) { return static_cast<unsigned char>(c) == pad; });
    if (!padded) {
        wipe(plain);
        return std::nullopt;
    }
    plain.truncate(plain.size() - pad);
    return plain;
}

} // namespace torvane::identity::secretservice
