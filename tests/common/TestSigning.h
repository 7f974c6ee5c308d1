/*
 * Makes a fresh Ed25519 key pair with libsodium for each TKeyPair and signs messages into detached
 * signatures that the public key verifies.
 */
#pragma once
// An Ed25519 key pair made for one test, to sign update control files.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <sodium.h>

namespace TestSupport {

struct TKeyPair {
  QByteArray Public, Secret;
  TKeyPair() : Public(crypto_sign_PUBLICKEYBYTES, 0), Secret(crypto_sign_SECRETKEYBYTES, 0) {
    // sodium_init gives 0 on first setup and 1 when already set up, so both pass; only a negative
    // result fails the test.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(Public.data()),
                        reinterpret_cast<unsigned char *>(Secret.data()));
  }
  // Lowercase hex, two characters per key byte.
  QString PublicHex() const { return QString::fromLatin1(Public.toHex()); }
  QByteArray Sign(const QByteArray &message) const {
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         message.size(), reinterpret_cast<const unsigned char *>(Secret.constData()));
    return signature;
  }
};

} // namespace TestSupport
