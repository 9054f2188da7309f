/*
 * Splits a received update list into its signed bytes and its trailing "sig=" line, then checks
 * that Ed25519 signature with OpenSSL. SplitListSignature looks only at the last line.
 * VerifyListSignature accepts exactly 128 hex digits, loads the PEM public key, insists on an
 * Ed25519 key and verifies all of the data in one call. The deleter structs let unique_ptr free
 * every OpenSSL object on each early return.
 */
#include "updater/ListSignature.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// An Ed25519 signature is 64 bytes, written as 128 hex digits.
constexpr std::size_t kSignatureBytes = 64;
// sizeof kPrefix - 1 below is 4, the prefix length without the terminating NUL.
const char kPrefix[] = "sig=";

struct PkeyDeleter
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioDeleter
{
    void operator()(BIO* b) const { BIO_free(b); }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool decodeHex(const std::string& hex, std::string& bytes)
{
    // The length is checked before decoding, so the pair loop never reads past the end.
    if (hex.size() != 2 * kSignatureBytes)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // For example, "a7" gives 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

} // namespace

bool SplitListSignature(const std::string& list, std::string& signedPart, std::string& signatureHex)
{
    // These are set first so that a false return leaves the whole list as the signed part, as the
    // header promises.
    signedPart = list;
    signatureHex.clear();
    std::size_t end = list.size();
    // At most one "\n" and then one "\r" are dropped, so a signature line ending in "\r\n" also
    // counts.
    if (end > 0 && list[end - 1] == '\n')
        --end;
    if (end > 0 && list[end - 1] == '\r')
        --end;
    // The search starts at the last character of the last line and so finds the break before that
    // line; an empty list gives npos and start 0.
    const std::size_t lastBreak = end == 0 ? std::string::npos : list.rfind('\n', end - 1);
    const std::size_t start = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    if (list.compare(start, sizeof kPrefix - 1, kPrefix) != 0)
        return false;
    // For "a\nsig=AB\n": end 8, lastBreak 1, start 2, so the signature is substr(6, 2) = "AB" and
    // the signed part is "a\n".
    signatureHex = list.substr(start + sizeof kPrefix - 1, end - start - (sizeof kPrefix - 1));
    signedPart = list.substr(0, start);
    return true;
}

bool VerifyListSignature(const std::string& data, const std::string& signatureHex,
                         const std::string& publicKeyPem)
{
    std::string signature;
    if (!decodeHex(signatureHex, signature))
        return false;
    std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A PEM that parses to any key type other than Ed25519 is refused.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 signs the message itself and is verified in a single
    // EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a return of 1 means valid; 0 and negative error codes both give false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}
