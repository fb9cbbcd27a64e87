#pragma once

#include <QByteArray>
#include <QString>

// Proof that update files come unaltered from the application's makers: the update list carries an Ed25519
// signature made with their private key (which never leaves them), checked against the public key the
// application carries; each archive's SHA-256 is written in that signed list.
namespace QVUpdateSignature {

inline constexpr int kPublicKeySize = 32;
inline constexpr int kSignatureSize = 64;

// Whether `signatureText` (base64 of the 64-byte signature, surrounding white space allowed) signs `data` under
// the raw 32-byte `publicKey`. Any malformed input answers false.
bool verify(const QByteArray& data, const QByteArray& signatureText, const QByteArray& publicKey);

// Whether the file's SHA-256 is `sha256Hex` (64 hex digits, either case). A missing file or a malformed digest
// answers false.
bool fileMatchesDigest(const QString& path, const QString& sha256Hex);

} // namespace QVUpdateSignature
