#pragma once

#include <string>

typedef struct evp_pkey_st EVP_PKEY;

// The Ed25519 key that signs the update lists the service hands out. It is made at the
// service's first start in its data folder and kept there (PEM, mode 0600); the matching
// public key goes into the program folder of the installations that check the lists.
class ListSigner
{
public:
    ListSigner() = default;
    ~ListSigner();
    ListSigner(const ListSigner&) = delete;
    ListSigner& operator=(const ListSigner&) = delete;

    // Loads the private key from `keyPath`, making a new one there when the file is missing.
    bool open(const std::string& keyPath, std::string& error);
    bool ready() const { return m_key != nullptr; }
    // The public key (PEM); empty when not ready.
    std::string publicKeyPem() const;
    // `list` (ended by a line break) followed by its signature line "sig=<128 hex digits>"
    // CR LF, the signature covering every byte before that line. Empty when not ready.
    std::string sign(std::string list) const;

private:
    EVP_PKEY* m_key = nullptr;
};

// Where the service keeps its list-signing key in its data folder.
std::string UpdateKeyPath(const std::string& dataDir);
