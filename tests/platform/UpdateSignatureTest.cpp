// The signature check of the program update's control file.
#include "UpdateSignature.h"

#include "TestSigning.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::TKeyPair;

// Every check after the first changes one input; only the maker's key over the unchanged bytes
// passes, and the key's hex digits are read in either letter case.
TEST(UpdateSignature, OnlyTheMakersKeyOverTheSameBytes) {
  const TKeyPair maker, other;
  const QByteArray control = "VERSION=2.0.0.0\r\nFILE {INTF}a.so 3 " + QByteArray(64, 'a') + "\r\n";
  const QByteArray signature = maker.Sign(control);
  EXPECT_TRUE(VerifyUpdateSignature(control, signature, maker.PublicHex()));
  EXPECT_TRUE(VerifyUpdateSignature(control, signature, maker.PublicHex().toUpper()));
  EXPECT_FALSE(VerifyUpdateSignature(control, signature, other.PublicHex()));
  // One appended blank is enough to fail, so the signature covers the exact bytes of the control
  // text, with no trimming.
  EXPECT_FALSE(VerifyUpdateSignature(control + " ", signature, maker.PublicHex()));
  EXPECT_FALSE(VerifyUpdateSignature(control, other.Sign(control), maker.PublicHex()));
  EXPECT_FALSE(VerifyUpdateSignature(control, QByteArray(), maker.PublicHex()));
  EXPECT_FALSE(VerifyUpdateSignature(control, signature, QString()));
  // The key keeps its length but its first two digits are not hex, so a malformed key is refused.
  EXPECT_FALSE(VerifyUpdateSignature(control, signature, "zz" + maker.PublicHex().mid(2)));
}

TEST(UpdateSignature, Sha256) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // An unreadable path gives an empty string, not an exception.
  EXPECT_EQ(FileSha256Hex("/nonexistent/file"), "");
}

} // namespace
