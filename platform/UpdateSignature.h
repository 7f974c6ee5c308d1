#pragma once
// The check of a program update's control file: an Ed25519 signature made
// with the maker's key, detached in a file of its own.

#include <QByteArray>
#include <QString>

// True when `signature` (64 bytes) is the signature of `message` under the
// public key given as 64 hexadecimal digits. A missing or malformed key or
// signature is never valid.
bool VerifyUpdateSignature(const QByteArray &message, const QByteArray &signature,
                           const QString &publicKeyHex);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
QString Sha256Hex(const QByteArray &bytes);
// The same of a whole file; "" when it cannot be read.
QString FileSha256Hex(const QString &path);
