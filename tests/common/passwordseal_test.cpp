// The password part of logins, logouts and their echoes, sealed with the café key: what
// travels holds no byte of the password, opens back to the very text that was sealed, and
// does not open with another key, another nonce or a changed byte.

#include "common/cafekey.h"
#include "common/passwordseal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The expected bytes in TheExampleOfTheProtocolGuideHolds depend on this key, so it cannot be
// changed alone.
const CafeKey KEY = *CafeKey::fromText("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

struct SealCase {
    const char *what;
    QByteArray text;
    QByteArray secret;  // what must not show
    QByteArray kept;    // what must show as it is
    // Chooses the pair of calls: sealReply with openReply, or sealRequest with openRequest.
    bool isReply;
};

// The held logout and the password with commas belong together. ",HELD95" at the end is a field of
// its own and stays readable, while ",HELDc" is still part of the password and must be hidden.
// Looking for the next comma, or for HELD alone, would leave part of that password in the open.
const SealCase CASES[] = {
    {"login", "LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret pw", "secret", "LOGINmaria,COMPUTERIP10.0.0.5,PASSWORD", false},
    {"ticket login", "LOGIN4711-2048,COMPUTERIP10.0.0.5,PASSWORD8392", "8392", "LOGIN4711-2048,COMPUTERIP10.0.0.5,PASSWORD", false},
    {"held logout", "LOGOUmaria,COMPUTERIP10.0.0.5,PASSWORDsecret,HELD95", "secret", ",HELD95", false},
    {"a password with commas", "LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDa,b,HELDc", "HELDc", "PASSWORD", false},
    {"an empty password", "LOGOUmaria,COMPUTERIP10.0.0.5,PASSWORD", "", "LOGOUmaria,COMPUTERIP10.0.0.5,PASSWORD", false},
    {"accepted login", "PASSWORDsecret pw,START45", "secret", ",START45", true},
    {"refused login", "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0", "kelunrod", ",START0", true},
};

TEST(PasswordSealTest, SealedPartsHideThePasswordAndOpenToTheSameText)
{
    const PasswordSeal seal(KEY);
    for (const SealCase &c : CASES) {
        SCOPED_TRACE(c.what);
        // Opening needs the same nonce as sealing, so it is kept for the second half of the round.
        const QByteArray nonce = PasswordSeal::newNonce();
        const QByteArray sealed = c.isReply ? seal.sealReply(c.text, nonce) : seal.sealRequest(c.text, nonce);
        EXPECT_NE(sealed, c.text);
        // Every byte array contains the empty one, so the check would fail for the empty password.
        if (!c.secret.isEmpty()) {
            EXPECT_FALSE(sealed.contains(c.secret)) << sealed.toStdString();
        }
        EXPECT_TRUE(sealed.contains(c.kept)) << sealed.toStdString();
        // Two of the passwords hold a space, which would show here if any of their text came
        // through.
        EXPECT_FALSE(sealed.contains(' '));
        const std::optional<QByteArray> opened = c.isReply ? seal.openReply(sealed, nonce) : seal.openRequest(sealed, nonce);
        // Stops before the result is dereferenced when opening failed.
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, c.text);
    }
}

TEST(PasswordSealTest, OnlyTheRightKeyNonceAndBytesOpenIt)
{
    const PasswordSeal seal(KEY);
    const PasswordSeal otherCafe(CafeKey::generate());
    const QByteArray nonce = PasswordSeal::newNonce();
    const QByteArray sealed = seal.sealRequest("LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret", nonce);
    QByteArray flipped = sealed;
    // The last hex digit is replaced by a different hex digit, so the text still reads as hex of
    // the same length. The refusal therefore has to come from checking the sealed content, not
    // from its form.
    flipped[flipped.size() - 1] = flipped.back() == '0' ? '1' : '0';
    EXPECT_FALSE(otherCafe.openRequest(sealed, nonce));
    EXPECT_FALSE(seal.openRequest(sealed, PasswordSeal::newNonce()));
    EXPECT_FALSE(seal.openRequest(flipped, nonce));
    EXPECT_FALSE(seal.openRequest("LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret", nonce)); // never sealed
    // Capitals change the hex letters and the user name alike, so a sealed request must travel
    // with its case untouched.
    EXPECT_FALSE(seal.openRequest(sealed.toUpper(), nonce));
    // An empty password part is no sealed empty password: sealing adds bytes even when there is
    // nothing to hide.
    EXPECT_FALSE(seal.openReply("PASSWORD,START45", nonce));
}

TEST(PasswordSealTest, TheSameSecretSealsDifferentlyAndItsLengthShowsOnlyRoughly)
{
    const PasswordSeal seal(KEY);
    const QByteArray request = "LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret";
    // Each call gets its own nonce, so two logins with the same password cannot be matched by
    // their bytes.
    EXPECT_NE(seal.sealRequest(request, PasswordSeal::newNonce()), seal.sealRequest(request, PasswordSeal::newNonce()));
    const QByteArray nonce = PasswordSeal::newNonce();
    // Name, address and nonce stay the same, so a difference in size can only come from the
    // password. One and fifteen characters give the same size and the sixteenth makes it grow, so
    // the size tells a range of lengths and not the length itself.
    const auto sealedLength = [&](const QByteArray &password) {
        return seal.sealRequest("LOGINm,COMPUTERIP1,PASSWORD" + password, nonce).size();
    };
    EXPECT_EQ(sealedLength("a"), sealedLength("fifteen letters"));
    EXPECT_LT(sealedLength("fifteen letters"), sealedLength("sixteen letters!"));
}

TEST(PasswordSealTest, TheExampleOfTheProtocolGuideHolds)
{
    // docs/protocol.md, "Sealed passwords": the café key 00 01 ... 1f, the nonce 5a ... 5a.
    const PasswordSeal seal(KEY);
    // Sealing gives repeatable bytes only with a fixed nonce of 24 bytes; other senders take
    // theirs from newNonce.
    const QByteArray nonce(24, '\x5a');
    const QByteArray wire = "LOGINmaria,COMPUTERIP10.0.0.5,PASSWORD"
                            "6a07c65cf4876e76d89f9a6f80080efc6fe9cc80cb724923945efa575172070b";
    // A change made to sealing and opening alike would still pass the round trip above but fail
    // against these fixed bytes. They are what a station and a server of different builds have to
    // agree on.
    EXPECT_EQ(seal.sealRequest("LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret", nonce), wire);
    EXPECT_EQ(seal.openRequest(wire, nonce), QByteArray("LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDsecret"));
}

// The keyword decides, not the PASSWORD tag: REQUE and CALLS carry the tag too, with nothing after
// it, and stay unsealed.
TEST(PasswordSealTest, WhatIsSealed)
{
    EXPECT_TRUE(PasswordSeal::sealsRequest("LOGINmaria,COMPUTERIP10.0.0.5,PASSWORDx"));
    EXPECT_TRUE(PasswordSeal::sealsRequest("LOGOUmaria,COMPUTERIP10.0.0.5,PASSWORDx"));
    EXPECT_FALSE(PasswordSeal::sealsRequest("REQUE30,COMPUTERIP10.0.0.5,PASSWORD"));
    EXPECT_FALSE(PasswordSeal::sealsRequest("CALLS,COMPUTERIP10.0.0.5,PASSWORD"));
    EXPECT_TRUE(PasswordSeal::sealsReply("PASSWORDx,START5"));
    EXPECT_FALSE(PasswordSeal::sealsReply("LOGOUTKO,WAAYLANG"));
    // Nothing to seal: the text goes as it is.
    const PasswordSeal seal(KEY);
    // "LOGINmaria" has no password field and "PASSWORDx" has no START field after it. Both come
    // back unchanged and without an error.
    EXPECT_EQ(seal.sealRequest("LOGINmaria", PasswordSeal::newNonce()), QByteArray("LOGINmaria"));
    EXPECT_EQ(seal.sealReply("PASSWORDx", PasswordSeal::newNonce()), QByteArray("PASSWORDx"));
}

} // namespace
