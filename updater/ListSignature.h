#pragma once

#include <string>

// A signed update list ends in one more line, "sig=" and 128 hex digits: the Ed25519
// signature of every byte of the list before that line. The key that checks it lies in the
// program folder; an installation without it takes lists as they come.

// File name of the public key in the program folder (PEM).
inline constexpr const char* kUpdateKeyFile = "update.pub";

// Splits a received list into the signed bytes and the signature's hex digits. False when
// the last line is no signature line; `signedPart` is then the whole list.
bool SplitListSignature(const std::string& list, std::string& signedPart,
                        std::string& signatureHex);

// True when `signatureHex` is a valid Ed25519 signature of `data` under the PEM public key.
bool VerifyListSignature(const std::string& data, const std::string& signatureHex,
                         const std::string& publicKeyPem);
