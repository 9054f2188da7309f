/*
 * Loads or makes an Ed25519 private key with OpenSSL and uses it to append a signature line to
 * text lists. open either parses an existing PEM file, rejecting anything that is not Ed25519, or,
 * only when the file is missing, generates a key and writes it as PEM through AtomicWriteFile with
 * mode 0600. publicKeyPem and sign both rely on the key open leaves in m_key and return empty
 * while it is null. Memory BIOs and OpenSSL contexts sit in unique_ptrs with deleters, so every
 * early return frees them.
 */
#include "service/ListSigner.h"

#include "base/files/AtomicFile.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct BioDeleter
{
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyCtxDeleter
{
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Copies the bytes a memory BIO has collected; a BIO with nothing written gives an empty string.
std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// The caller owns the returned key; any failing keygen step gives null, and the context is freed
// either way.
EVP_PKEY* newKey()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        return nullptr;
    return key;
}

} // namespace

ListSigner::~ListSigner()
{
    EVP_PKEY_free(m_key);
}

bool ListSigner::open(const std::string& keyPath, std::string& error)
{
    // Drops the key of an earlier open first, so a failed reopen leaves the signer not ready
    // rather than on the old key.
    EVP_PKEY_free(m_key);
    m_key = nullptr;
    std::string pem;
    bool missing = false;
    if (ReadWholeFile(keyPath, pem, &missing)) {
        BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        if (bio)
            m_key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
        // A file that exists but holds an unparsable or non-Ed25519 key is an error; it is never
        // overwritten with a new key.
        if (m_key == nullptr || EVP_PKEY_id(m_key) != EVP_PKEY_ED25519) {
            EVP_PKEY_free(m_key);
            m_key = nullptr;
            error = keyPath + " holds no Ed25519 private key";
            return false;
        }
        return true;
    }
    // Only a missing file leads to a new key; any other read failure stops here, so an existing
    // key is never replaced.
    if (!missing) {
        error = "cannot read " + keyPath;
        return false;
    }
    m_key = newKey();
    BioPtr out(BIO_new(BIO_s_mem()));
    if (m_key == nullptr || !out ||
        PEM_write_bio_PrivateKey(out.get(), m_key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        !AtomicWriteFile(keyPath, bioText(out.get()), 0600, &error)) {
        EVP_PKEY_free(m_key);
        m_key = nullptr;
        // When AtomicWriteFile has put its reason in error, that text is kept after a colon.
        error = "cannot make the list-signing key " + keyPath + (error.empty() ? "" : ": " + error);
        return false;
    }
    return true;
}

std::string ListSigner::publicKeyPem() const
{
    BioPtr out(BIO_new(BIO_s_mem()));
    if (m_key == nullptr || !out || PEM_write_bio_PUBKEY(out.get(), m_key) != 1)
        return {};
    return bioText(out.get());
}

std::string ListSigner::sign(std::string list) const
{
    if (m_key == nullptr)
        return {};
    // A list not ending in "\n" gets CR LF so the signature starts its own line; an empty list
    // stays empty and its signature covers zero bytes.
    if (!list.empty() && list.back() != '\n')
        list += "\r\n";
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // Ed25519 signs the message in one pass with no separate digest, hence the null digest type;
    // Ed25519 signatures are 64 bytes, and any other size counts as failure.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(list.data()), list.size()) != 1 ||
        size != sizeof signature)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string line = "sig=";
    // Each byte becomes two lowercase hex digits, high nibble first (0xA7 gives "a7"), 128 digits
    // in all.
    for (unsigned char b : signature) {
        line += kHex[b >> 4];
        line += kHex[b & 15];
    }
    return list + line + "\r\n";
}

std::string UpdateKeyPath(const std::string& dataDir)
{
    return dataDir + "/update-key.pem";
}
