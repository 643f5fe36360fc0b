/*
 * Checks EncryptionManager's sealing of text under a 64-digit hex key, and the cipher layer
 * beneath it, with Qt Test. Known-answer slots pin the sealed layout as nonce, then ciphertext,
 * then tag, against a tag rebuilt from libsodium primitives. Data-driven rows pass key text and
 * base64 payloads to decrypt, which must either open them or return nullopt. Other slots cover
 * readKey's hex parsing, fresh nonces, refusals, and encryptParameters sealing under a new key
 * that never reaches the log. Payloads are made with encrypt or seal and turned into base64 by
 * toBase64 before decrypt sees them.
 */
#include "gateway/encryption_manager.h"
#include "gateway/encryption_manager_seal.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <sodium.h>

using kivo::EncryptionManager;
using Bytes = EncryptionManager::Bytes;
namespace cipher = kivo::cipher;

// Lets QTest columns and QFETCH carry std::optional<std::string>; decrypt_data's three columns
// need it.
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace {

// Reads two digits at a time, and the i + 1 bound drops a lone trailing digit, so "0aF" gives the
// single byte 0x0a; it is only given valid hex here.
Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Copies the characters byte for byte with no terminator, so UTF-8 and invalid sequences pass
// through unchanged.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The AEAD test vector of RFC 8439, section 2.8.2.
const std::string kVectorText =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
    "the future, sunscreen would be it.";
const std::string kVectorKeyHex = "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
const Bytes kVectorNonce = fromHex("070000004041424344454647");
const Bytes kVectorAad = fromHex("50515253c0c1c2c3c4c5c6c7");
const Bytes kVectorCiphertext = fromHex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
                                        "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
                                        "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
                                        "3ff4def08e4b7a9de576d26586cec64b6116");
const Bytes kVectorTag = fromHex("1ae10b594f09e26a7e902ecbd0600691");

// Joins the parts in the order given; it builds the expected nonce, ciphertext and tag sequence.
Bytes concat(std::initializer_list<const Bytes*> parts) {
    Bytes all;
    for (const Bytes* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

// The tag of RFC 8439's construction computed from its parts (ChaCha20 block 0 as the Poly1305 key, MAC
// over padded AAD and ciphertext and their lengths), independently of the AEAD call under test.
Bytes referenceTag(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& ciphertext) {
    std::uint8_t polyKey[32];
    // The keystream starts at block counter 0, and its first 32 bytes become the one-time Poly1305
    // key.
    crypto_stream_chacha20_ietf(polyKey, sizeof polyKey, nonce.data(), key.data());
    Bytes macData = aad;
    // Zero-pads the AAD to a multiple of 16: the 12-byte vector AAD becomes 16 bytes, and empty
    // AAD stays empty since (0 + 15) / 16 * 16 is 0.
    macData.resize((macData.size() + 15) / 16 * 16);
    macData.insert(macData.end(), ciphertext.begin(), ciphertext.end());
    // Pads after the 114-byte ciphertext: 16 + 114 = 130 rounds up to 144 with AAD, and 114 rounds
    // up to 128 without it.
    macData.resize((macData.size() + 15) / 16 * 16);
    // Appends both lengths as 8-byte little-endian words, AAD first, so the vector's MAC input is
    // 144 + 16 = 160 bytes.
    for (std::uint64_t length : {std::uint64_t(aad.size()), std::uint64_t(ciphertext.size())})
        for (int i = 0; i < 8; ++i)
            macData.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    Bytes tag(16);
    crypto_onetimeauth_poly1305(tag.data(), macData.data(), macData.size(), polyKey);
    return tag;
}

const std::string kKey = "0123456789abcdefFEDCBA98765432100123456789ABCDEFfedcba9876543210";

// Returns an empty string when encrypt refuses, so a row built from a refused seal carries empty
// data.
std::string sealedText(std::string_view plaintext, std::string_view key = kKey) {
    const auto sealed = EncryptionManager::encrypt(plaintext, key);
    return sealed ? cipher::toBase64(*sealed) : std::string();
}

} // namespace

class TestEncryptionManager : public QObject {
    Q_OBJECT

private slots:
    // Seals with an explicit nonce and AAD, so the output must equal the RFC ciphertext and tag
    // with the nonce in front. It also checks referenceTag against the RFC tag, which vouches for
    // the helper the next slot relies on.
    void rfcVectorWithAssociatedData() {
        const Bytes key = fromHex(kVectorKeyHex);
        const auto sealed = cipher::seal(bytesOf(kVectorText), key, kVectorNonce, kVectorAad);
        QVERIFY(sealed);
        QCOMPARE(*sealed, concat({&kVectorNonce, &kVectorCiphertext, &kVectorTag}));
        QCOMPARE(referenceTag(key, kVectorNonce, kVectorAad, kVectorCiphertext), kVectorTag);
        QCOMPARE(cipher::open(*sealed, key, kVectorAad), bytesOf(kVectorText));
    }

    // The application authenticates no associated data: the ciphertext is the vector's, the tag is the
    // one the construction gives for empty associated data, and the public interface opens exactly that.
    void rfcVectorWithoutAssociatedData() {
        const Bytes key = fromHex(kVectorKeyHex);
        const auto sealed = cipher::seal(bytesOf(kVectorText), key, kVectorNonce);
        QVERIFY(sealed);
        const Bytes tag = referenceTag(key, kVectorNonce, {}, kVectorCiphertext);
        // If the two tags were equal, the nullopt check below would prove nothing.
        QVERIFY(tag != kVectorTag);
        QCOMPARE(*sealed, concat({&kVectorNonce, &kVectorCiphertext, &tag}));

        // decrypt parses the hex key text itself and takes the payload as base64.
        QCOMPARE(EncryptionManager::decrypt(kVectorKeyHex, cipher::toBase64(*sealed)), kVectorText);
        // The vector's own sealed form carries a tag over associated data the application never supplies.
        const Bytes withAad = concat({&kVectorNonce, &kVectorCiphertext, &kVectorTag});
        QCOMPARE(EncryptionManager::decrypt(kVectorKeyHex, cipher::toBase64(withAad)), std::nullopt);
    }

    // Rows run from accepted inputs, through bad keys, short payloads, strict base64, tampering,
    // and plaintexts that are not valid UTF-8.
    void decrypt_data() {
        QTest::addColumn<std::optional<std::string>>("key");
        QTest::addColumn<std::optional<std::string>>("data");
        QTest::addColumn<std::optional<std::string>>("expected");
        using Opt = std::optional<std::string>;

        const std::string hello = sealedText("hello");
        QTest::newRow("round trip") << Opt(kKey) << Opt(hello) << Opt("hello");
        QTest::newRow("empty text") << Opt(kKey) << Opt(sealedText("")) << Opt("");
        QTest::newRow("non-ASCII text")
            << Opt(kKey) << Opt(sealedText("Zürich ☀️ 東京")) << Opt("Zürich ☀️ 東京");
        QTest::newRow("key in other case")
            << Opt(QString::fromStdString(kKey).toUpper().toStdString()) << Opt(hello) << Opt("hello");
        // 65 characters: the pairing reads 32 bytes and the lone "Z" is never examined.
        QTest::newRow("trailing odd digit ignored") << Opt(kKey + "Z") << Opt(hello) << Opt("hello");

        QTest::newRow("no key") << Opt() << Opt(hello) << Opt();
        QTest::newRow("no data") << Opt(kKey) << Opt() << Opt();
        QTest::newRow("empty key") << Opt("") << Opt(hello) << Opt();
        // 63 digits read as 31 bytes and 66 digits as 33, and decrypt rejects both because the key
        // must be exactly 32 bytes.
        QTest::newRow("63 digits") << Opt(kKey.substr(0, 63)) << Opt(hello) << Opt();
        QTest::newRow("66 digits") << Opt(kKey + "00") << Opt(hello) << Opt();
        QTest::newRow("non-hex pair") << Opt("g" + kKey.substr(1)) << Opt(hello) << Opt();
        // A lenient number parser would accept the sign, but each pair must be two hex digits.
        QTest::newRow("sign in key") << Opt("+" + kKey.substr(1)) << Opt(hello) << Opt();
        QTest::newRow("other key") << Opt(std::string(64, '7')) << Opt(hello) << Opt();

        // 28 bytes is the 12-byte nonce plus the 16-byte tag with no ciphertext. 27 bytes is too
        // short to split, and 28 bytes of ones splits but fails the tag.
        QTest::newRow("27 bytes") << Opt(kKey) << Opt(cipher::toBase64(Bytes(27, 1))) << Opt();
        QTest::newRow("28 bytes, wrong tag") << Opt(kKey) << Opt(cipher::toBase64(Bytes(28, 1))) << Opt();
        QTest::newRow("empty data") << Opt(kKey) << Opt("") << Opt();

        QTest::newRow("trailing newline") << Opt(kKey) << Opt(hello + "\n") << Opt();
        QTest::newRow("inner space") << Opt(kKey) << Opt(hello.substr(0, 8) + " " + hello.substr(8)) << Opt();
        QTest::newRow("leading space") << Opt(kKey) << Opt(" " + hello) << Opt();
        // Sealing "hell" gives 12 + 4 + 16 = 32 bytes, which is 44 base64 characters ending in one
        // '='; keeping 43 drops that padding.
        QTest::newRow("padding missing") << Opt(kKey) << Opt(sealedText("hell").substr(0, 43)) << Opt();
        // A 200-character text seals to 228 bytes, or 304 characters, a long encoding in which the
        // swap to the URL-safe '-' and '_' is expected to change characters.
        QTest::newRow("URL-safe alphabet") << Opt(kKey)
                                           << Opt(QString::fromStdString(sealedText(std::string(200, 'x')))
                                                      .replace('+', '-')
                                                      .replace('/', '_')
                                                      .toStdString())
                                           << Opt();
        QTest::newRow("bytes after padding") << Opt(kKey) << Opt(sealedText("hell") + "AA==") << Opt();

        Bytes tampered = *EncryptionManager::encrypt("hello", kKey);
        // Byte 13 lies just past the 12-byte nonce, inside the ciphertext, so flipping one bit
        // there must make the tag check fail.
        tampered[13] ^= 1;
        QTest::newRow("tampered ciphertext") << Opt(kKey) << Opt(cipher::toBase64(tampered)) << Opt();

        const Bytes key = *EncryptionManager::readKey(kKey);
        const Bytes nonce(12, 9);
        // Each plaintext is sealed under the real key and so authenticates correctly; decrypt must
        // still reject it because it is not valid UTF-8.
        for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, std::string>>{
                 {"lone continuation byte", "a\x80"},
                 {"overlong slash", "\xc0\xaf"},
                 {"surrogate", "\xed\xa0\x80"},
                 {"above U+10FFFF", "\xf4\x90\x80\x80"},
                 {"truncated sequence", "caf\xc3"}}) {
            QTest::newRow(name) << Opt(kKey)
                                << Opt(cipher::toBase64(*cipher::seal(bytesOf(bytes), key, nonce))) << Opt();
        }
    }

    void decrypt() {
        QFETCH(std::optional<std::string>, key);
        QFETCH(std::optional<std::string>, data);
        QFETCH(std::optional<std::string>, expected);
        // Turns the fetched strings into optional views that point into those strings, which live
        // until the slot returns.
        const auto view = [](const std::optional<std::string>& s) {
            return s ? std::optional<std::string_view>(*s) : std::nullopt;
        };
        QCOMPARE(EncryptionManager::decrypt(view(key), view(data)), expected);
    }

    void readKey_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes"); // hexadecimal, or "-" for unreadable
        // Empty and one-digit text read as zero bytes rather than nullopt, so readKey does not
        // check length; encrypt and decrypt do.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one digit") << "a"
                                   << "";
        QTest::newRow("odd length") << "0aF"
                                    << "0a";
        QTest::newRow("mixed case") << "aBcD"
                                    << "abcd";
        QTest::newRow("non-hex") << "0x12"
                                 << "-";
        QTest::newRow("space") << " 1"
                               << "-";
        // The explicit length keeps the embedded NUL, which must make the text unreadable rather
        // than end it.
        QTest::newRow("NUL") << QString::fromLatin1("1\0", 2) << "-";
    }

    void readKey() {
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        const auto key = EncryptionManager::readKey(text.toStdString());
        if (bytes == "-")
            QCOMPARE(key, std::nullopt);
        else
            QCOMPARE(key, fromHex(bytes.toStdString()));
    }

    void encryptUsesFreshNonces() {
        const auto first = EncryptionManager::encrypt("same text", kKey);
        const auto second = EncryptionManager::encrypt("same text", kKey);
        QVERIFY(first && second);
        // 28 bytes of nonce and tag plus the 9 bytes of "same text".
        QCOMPARE(first->size(), std::size_t(28 + 9));
        QVERIFY(*first != *second);
        // The first 12 bytes are the nonces, and they must differ between the two calls.
        QVERIFY(!std::equal(first->begin(), first->begin() + 12, second->begin()));
        QCOMPARE(EncryptionManager::decrypt(kKey, cipher::toBase64(*first)), "same text");
        QCOMPARE(EncryptionManager::decrypt(kKey, cipher::toBase64(*second)), "same text");
    }

    void encryptRefuses() {
        // The cases are missing text, missing key, a 63-digit key, a non-hex pair and an empty
        // key; each must give nullopt rather than a seal.
        QCOMPARE(EncryptionManager::encrypt(std::nullopt, kKey), std::nullopt);
        QCOMPARE(EncryptionManager::encrypt("text", std::nullopt), std::nullopt);
        QCOMPARE(EncryptionManager::encrypt("text", kKey.substr(0, 63)), std::nullopt);
        QCOMPARE(EncryptionManager::encrypt("text", "zz" + kKey.substr(2)), std::nullopt);
        QCOMPARE(EncryptionManager::encrypt("text", ""), std::nullopt);
    }

    void encryptParametersSealsUnderAFreshKeyThatIsNeverLogged() {
        // The list is static because the handler must be a capture-free lambda to convert to the
        // function pointer qInstallMessageHandler takes.
        static QStringList messages;
        messages.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { messages << message; });
        // Enables the debug category so the per-parameter log lines are emitted and captured.
        QLoggingCategory::setFilterRules(QStringLiteral("kivo.cipher.debug=true"));
        const auto sealed = EncryptionManager::encryptParameters({{"backendKey", "s3cr3t"}, {"empty", ""}});
        // Puts the previous handler back before any assertion, so a failing check cannot leave the
        // capture handler installed.
        qInstallMessageHandler(previous);

        QVERIFY(QRegularExpression("^[0-9A-F]{64}$").match(QString::fromStdString(sealed.key)).hasMatch());
        QCOMPARE(sealed.parameters.size(), std::size_t(2));
        QCOMPARE(EncryptionManager::decrypt(sealed.key, sealed.parameters.at("backendKey")), "s3cr3t");
        QCOMPARE(EncryptionManager::decrypt(sealed.key, sealed.parameters.at("empty")), "");

        // The logged line shows the sealed value of a parameter, which proves that logging took
        // place and was captured.
        QVERIFY(
            messages.contains(QString::fromStdString("backendKey = " + sealed.parameters.at("backendKey"))));
        const auto key = QString::fromStdString(sealed.key);
        // Each message is searched for the whole key and for each 32-digit half, ignoring case, so
        // neither a partial nor a lowercased copy can slip into the log.
        for (const QString& message : messages) {
            QVERIFY2(!message.contains(key, Qt::CaseInsensitive), qPrintable(message));
            QVERIFY2(!message.contains(key.left(32), Qt::CaseInsensitive), qPrintable(message));
            QVERIFY2(!message.contains(key.right(32), Qt::CaseInsensitive), qPrintable(message));
        }
    }

    void encryptParametersOfNothingStillMakesAKey() {
        const auto first = EncryptionManager::encryptParameters({});
        const auto second = EncryptionManager::encryptParameters({});
        QCOMPARE(first.key.size(), std::size_t(64));
        QVERIFY(first.parameters.empty());
        // Even with no parameters, each call draws a new key.
        QVERIFY(first.key != second.key);
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestEncryptionManager)
#include "encryption_manager_test.moc"
