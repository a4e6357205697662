/*
 * Computes SHA-256 and HMAC-SHA-256 through libcrypto and gives them as lower-case hex. Row_Digest
 * feeds the same bytes to both digests, the keyed one only when it was built with a key. Load_Key
 * brings the key in, and Forget_Key wipes the caller's string once a digest has been started with
 * it. A libcrypto failure aborts the process in Require, while trouble with a file is returned as
 * false with a message.
 */
#include "batch/digest.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Batch {

namespace {

constexpr std::size_t Key_Limit = std::size_t{64} * 1024;

// libcrypto fails here only when it cannot allocate: no digest can be given then.
void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "quarn_batch: libcrypto failed: %s\n", what);
    std::abort();
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High four bits first, so the byte 0x0f becomes "0f" and each byte gives exactly two
        // digits.
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xF];
    }
    return hex;
}

struct Sha256 {
    EVP_MD_CTX* context = EVP_MD_CTX_new();

    Sha256() {
        // Aborts when no context could be made, so a constructed Sha256 holds a started one and
        // its methods need no null test.
        Require(context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1, "SHA-256 start");
    }
    ~Sha256() { EVP_MD_CTX_free(context); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* bytes, std::size_t size) {
        Require(EVP_DigestUpdate(context, bytes, size) == 1, "SHA-256 update");
    }
    std::string Hex_Digest() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        // Finalising ends the context: no Add and no second Hex_Digest may follow.
        Require(EVP_DigestFinal_ex(context, digest, &size) == 1, "SHA-256 end");
        return Hex(digest, size);
    }
};

}  // namespace

// Null mac and hmac mean that there is no key. libcrypto's free functions accept null, so the
// destructor needs no test.
struct Row_Digest::State {
    Sha256 sha;
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* hmac = nullptr;

    ~State() {
        EVP_MAC_CTX_free(hmac);
        EVP_MAC_free(mac);
    }
};

Row_Digest::Row_Digest(const std::string& key) : state_(std::make_unique<State>()) {
    if (key.empty()) return;
    state_->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    Require(state_->mac != nullptr, "HMAC fetch");
    state_->hmac = EVP_MAC_CTX_new(state_->mac);
    Require(state_->hmac != nullptr, "HMAC context");
    // A writable array because the parameter constructor takes a plain char pointer; the length 0
    // passed with it means that the string is measured. It must live until EVP_MAC_init has read
    // it.
    char digest_name[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
        OSSL_PARAM_construct_end()};
    Require(EVP_MAC_init(state_->hmac, reinterpret_cast<const unsigned char*>(key.data()),
                         key.size(), parameters) == 1,
            "HMAC start");
}

// Defined here, where State is complete: unique_ptr cannot delete a type that the header only
// declares.
Row_Digest::~Row_Digest() = default;

void Row_Digest::Add(const std::string& bytes) {
    state_->sha.Add(bytes.data(), bytes.size());
    if (state_->hmac)
        Require(EVP_MAC_update(state_->hmac, reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size()) == 1,
                "HMAC update");
}

bool Row_Digest::Keyed() const { return state_->hmac != nullptr; }

std::string Row_Digest::Sha256_Hex() { return state_->sha.Hex_Digest(); }

std::string Row_Digest::Hmac_Hex() {
    if (!state_->hmac) return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t size = 0;
    Require(EVP_MAC_final(state_->hmac, digest, &size, sizeof digest) == 1, "HMAC end");
    return Hex(digest, size);
}

bool Sha256_File(const std::string& path, std::string* hex, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": cannot be read for its SHA-256: " + std::strerror(errno);
        return false;
    }
    Sha256 sha;
    unsigned char buffer[65536];
    while (true) {
        // Reading in pieces keeps memory use the same for a file of any size. A read interrupted
        // by a signal is repeated; a directory can be opened but fails here.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = path + ": cannot be read for its SHA-256: " + std::strerror(errno);
            close(fd);
            return false;
        }
        sha.Add(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    *hex = sha.Hex_Digest();
    return true;
}

std::string Sha256_Text(const std::string& text) {
    Sha256 sha;
    sha.Add(text.data(), text.size());
    return sha.Hex_Digest();
}

bool Same_Digest(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp needs equal lengths, hence the size test first; it then goes through all bytes
    // wherever the first difference lies.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Is_Sha256_Hex(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool Read_Key_File(const std::string& path, std::string* key, std::string* warning,
                   std::string* error) {
    key->clear();
    warning->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "--key " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the type, size and mode tested belong to the very
    // file that is read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        *error = "--key " + path + ": not a regular file";
        return false;
    }
    if (static_cast<std::size_t>(status.st_size) > Key_Limit) {
        close(fd);
        *error = "--key " + path + ": longer than 64 KiB; a key of 32 random bytes is enough";
        return false;
    }
    char buffer[4096];
    // The limit is tested again here because the file may grow after fstat. The loop stops at the
    // first piece past it, so at most 4096 bytes too many are held before the refusal.
    while (key->size() <= Key_Limit) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = "--key " + path + ": " + std::strerror(errno);
            close(fd);
            key->clear();
            return false;
        }
        key->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // The buffer held key bytes; a plain memset just before it goes out of use could be optimised
    // away.
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (key->size() > Key_Limit) {
        *error = "--key " + path + ": longer than 64 KiB; a key of 32 random bytes is enough";
        key->clear();
        return false;
    }
    if (key->empty()) {
        *error = "--key " + path + ": the key file is empty";
        return false;
    }
    // Read permission for either group or others is enough: mode 0640 warns, 0600 does not.
    if (status.st_mode & (S_IRGRP | S_IROTH))
        *warning =
            "--key " + path + ": the key file may be read by others than its owner (chmod 600 it)";
    return true;
}

bool Load_Key(const std::string& path, std::string* key, std::string* error) {
    std::string warning;
    if (!Read_Key_File(path, key, &warning, error)) return false;
    if (!warning.empty()) std::fprintf(stderr, "quarn_batch: warning: %s\n", warning.c_str());
    return true;
}

void Forget_Key(std::string* key) {
    // Wiped before clear, which sets the length to 0 but need not erase the bytes.
    if (!key->empty()) OPENSSL_cleanse(key->data(), key->size());
    key->clear();
}

}  // namespace Batch
