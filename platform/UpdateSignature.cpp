/*
 * Checks a detached Ed25519 update signature with libsodium, and gives SHA-256 digests as
 * lower-case hex, either of bytes in memory or of a whole file.
 */
#include "UpdateSignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

bool VerifyUpdateSignature(const QByteArray &message, const QByteArray &signature,
                           const QString &publicKeyHex) {
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  const QString keyText = publicKeyHex.trimmed();
  // The trimmed key must be exactly 64 hex digits and the signature exactly crypto_sign_BYTES
  // long; anything else is refused before libsodium is touched.
  if (!hex.match(keyText).hasMatch() || signature.size() != crypto_sign_BYTES)
    return false;
  // sodium_init is negative only on failure, so calling it on every check is fine.
  if (sodium_init() < 0)
    return false;
  // 64 hex digits decode to the 32 bytes that the static_assert ties to libsodium's key size.
  const QByteArray key = QByteArray::fromHex(keyText.toLatin1());
  static_assert(crypto_sign_PUBLICKEYBYTES == 32);
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char *>(signature.constData()),
             reinterpret_cast<const unsigned char *>(message.constData()),
             static_cast<unsigned long long>(message.size()),
             reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

QString Sha256Hex(const QByteArray &bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString FileSha256Hex(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The whole file is read through the hash; a failed read gives "".
  if (!hash.addData(&file))
    return QString();
  return QString::fromLatin1(hash.result().toHex());
}
