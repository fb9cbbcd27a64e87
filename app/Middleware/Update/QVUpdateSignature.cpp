/*
 * Checks an Ed25519 signature through OpenSSL's EVP interface and a file's SHA-256 through Qt's
 * hash. The functions keep no key or result between calls and turn a failed check, a wrong length
 * or a library error alike into false, so a caller learns only whether the proof held.
 */
#include "app/Middleware/Update/QVUpdateSignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace QVUpdateSignature {

bool verify(const QByteArray& data, const QByteArray& signatureText, const QByteArray& publicKey)
{
    if (publicKey.size() != kPublicKeySize)
        return false;
    const QByteArray trimmed = signatureText.trimmed();
    // Without this option Qt skips illegal characters, and a damaged text could still decode to 64
    // bytes.
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureSize)
        return false;
    const QByteArray& signature = decoded.decoded;

    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char*>(publicKey.constData()), size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named here, and the data must go through the
    // one-shot EVP_DigestVerify below.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for an error,
    // so only an exact 1 may count.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
        == 1;
}

bool fileMatchesDigest(const QString& path, const QString& sha256Hex)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hex.match(sha256Hex).hasMatch())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return hash.result() == QByteArray::fromHex(sha256Hex.toLatin1());
}

} // namespace QVUpdateSignature
