// The access key: the signature pair and its blocks, the key file, loading
// it back, the key message, and the statement request.
#include "common/TestInstallation.h"
#include "OwnerOnly.h"
#include "data/Codepage.h"
#include "data/Query.h"
#include "webbank/VrlKey.h"
#include "webbank/VrlKeyPair.h"
#include "webbank/VrlService.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsaerr.h>

namespace {

// Owns one key and frees it when the scope ends; EVP_PKEY_free ignores a null pointer, so a failed
// read needs no special case.
struct Pkey
{
    EVP_PKEY *key = nullptr;
    ~Pkey() { EVP_PKEY_free(key); }
};

// Parses a block in the Microsoft key blob layout read by OpenSSL's b2i_ functions; returns
// nullptr if the bytes don't parse, and the caller owns the result.
EVP_PKEY *readBlob(const QByteArray &blob, bool privatePart)
{
    BIO *bio = BIO_new_mem_buf(blob.constData(), int(blob.size()));
    EVP_PKEY *key = privatePart ? b2i_PrivateKey_bio(bio) : b2i_PublicKey_bio(bio);
    BIO_free(bio);
    return key;
}

// Reads the container as a PEM private key with no password callback; nullptr if the file cannot
// be opened or parsed.
EVP_PKEY *readPem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// One pair for the whole suite: generating takes a while.
class VrlKeyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Heap-allocated so the folder, with the container and the key files the tests write,
        // lasts until TearDownTestSuite; s_blocks holds the exported pair for every test.
        s_dir = new QTemporaryDir;
        GenerateSignatureKey(container());
        s_blocks = ExportKeyBlocks(container());
    }
    static void TearDownTestSuite() { delete s_dir; }
    // Same container name as the one the CLI creates under the per-user config folder.
    static QString container() { return s_dir->filePath(QStringLiteral("DSTZJZK_1_25")); }

    static KeyFileFields fields()
    {
        // Fixed fields: a 40-character uid and net, a client number with spaces and a quote, and a
        // creation time that shows as 20240315 14:05:09.
        KeyFileFields f;
        f.uid = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVabcdefgh");
        f.net = QStringLiteral("hgfedcbaVUTSRQPONMLKJIHGFEDCBA9876543210");
        f.clientNumber = QStringLiteral(" 00\"01 ");
        f.host = QStringLiteral("buh-pc");
        f.created = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9));
        return f;
    }

    static QTemporaryDir *s_dir;
    static KeyBlocks s_blocks;
};

QTemporaryDir *VrlKeyTest::s_dir = nullptr;
KeyBlocks VrlKeyTest::s_blocks;

} // namespace

TEST_F(VrlKeyTest, BlocksAreTheContainersSignaturePairAndParseBack)
{
    ASSERT_EQ(s_blocks.publicBlock.size(), 276);
    // 8 + 12 + 256 * 2 + 128 * 5 = 1172 bytes, the len the key file records and
    // VirelineKey().length() reports.
    ASSERT_EQ(s_blocks.privateBlock.size(), 8 + 12 + 256 * 2 + 128 * 5);
    // BLOBHEADER: type, version 2, reserved, aiKeyAlg of a signature key.
    EXPECT_EQ(s_blocks.publicBlock.left(8).toHex(), QByteArray("0602000000240000"));
    EXPECT_EQ(s_blocks.privateBlock.left(8).toHex(), QByteArray("0702000000240000"));
    EXPECT_EQ(s_blocks.publicBlock.mid(8, 4), QByteArray("RSA1"));
    EXPECT_EQ(s_blocks.privateBlock.mid(8, 4), QByteArray("RSA2"));

    // The stored PEM key and both blocks are read independently; EVP_PKEY_eq returns 1 only when
    // two keys share the same public part, so both blocks are shown to describe the stored pair.
    Pkey stored{readPem(container())}, priv{readBlob(s_blocks.privateBlock, true)},
        pub{readBlob(s_blocks.publicBlock, false)};
    ASSERT_TRUE(stored.key && priv.key && pub.key);
    EXPECT_EQ(EVP_PKEY_get_bits(stored.key), 2048);
    EXPECT_EQ(EVP_PKEY_eq(stored.key, priv.key), 1);
    EXPECT_EQ(EVP_PKEY_eq(stored.key, pub.key), 1);
    // Deriving the public block from the private one must give the exported public block byte for
    // byte.
    EXPECT_EQ(PublicBlockOfPrivateBlock(s_blocks.privateBlock), s_blocks.publicBlock);
    EXPECT_TRUE(ownerOnly(container()));
}

TEST_F(VrlKeyTest, GeneratingAgainReplacesThePair)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DSTZJZK_1_25"));
    GenerateSignatureKey(path);
    const QByteArray first = ExportKeyBlocks(path).publicBlock;
    GenerateSignatureKey(path);
    const QByteArray second = ExportKeyBlocks(path).publicBlock;
    EXPECT_EQ(second.size(), 276);
    // Overwriting the same path gives a new pair and leaves no other file in the folder.
    EXPECT_NE(first, second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("DSTZJZK_1_25")});
}

TEST_F(VrlKeyTest, FailuresAreNamed)
{
    try {
        // A folder that doesn't exist makes generation throw KeyGenerationError, with the error
        // name appended to its text.
        GenerateSignatureKey(QStringLiteral("/nonexistent-folder/DSTZJZK_1_25"));
        FAIL() << "no error";
    } catch (const KeyGenerationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Ошибка создания ключа подписи: ERROR_INVALID_HANDLE"));
    }
    // Exporting from a missing container and deriving from bytes that are no key both fail by
    // returning empty blocks, not by throwing.
    EXPECT_TRUE(ExportKeyBlocks(QStringLiteral("/nonexistent-folder/x")).publicBlock.isEmpty());
    EXPECT_TRUE(PublicBlockOfPrivateBlock(QByteArray("garbage")).isEmpty());

    // KeyErrorName maps a packed OpenSSL error code to a name; two different codes can share one
    // name, and 0 gives Unknown error.
    const struct
    {
        unsigned long code;
        const char *name;
    } cases[] = {
        {0, "Unknown error"},
        {ERR_PACK(ERR_LIB_RSA, 0, RSA_R_KEY_SIZE_TOO_SMALL), "NTE_BAD_FLAGS"},
        {ERR_PACK(ERR_LIB_EVP, 0, EVP_R_UNSUPPORTED_ALGORITHM), "NTE_BAD_ALGID"},
        {ERR_PACK(ERR_LIB_EVP, 0, ERR_R_UNSUPPORTED), "NTE_BAD_ALGID"},
        {ERR_PACK(ERR_LIB_RSA, 0, ERR_R_PASSED_NULL_PARAMETER), "ERROR_INVALID_PARAMETER"},
        {ERR_PACK(ERR_LIB_BN, 0, ERR_R_MALLOC_FAILURE), "NTE_FAIL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyErrorName(c.code), QString::fromLatin1(c.name)) << c.code;
}

TEST_F(VrlKeyTest, KeyElementOfThePublicBlock)
{
    // KeyElement ends its lines with CR only, hence the split on '\r'.
    const QString element = KeyElement(QStringLiteral("pub"), s_blocks.publicBlock);
    EXPECT_FALSE(element.contains(QLatin1Char('\n')));
    const QStringList lines = element.split(QLatin1Char('\r'));
    // 276 bytes are 552 hex digits: 17 lines of 32 take 544, the last holds 8, and the opening and
    // closing tags add 2, so 20 lines.
    ASSERT_EQ(lines.size(), 1 + 18 + 1);
    // crc is the upper-case hex MD5 of the whole block.
    const QString crc = QString::fromLatin1(
        QCryptographicHash::hash(s_blocks.publicBlock, QCryptographicHash::Md5).toHex().toUpper());
    EXPECT_EQ(lines.first(),
              QStringLiteral("<pub len=\"276\" crc=\"") + crc + QStringLiteral("\">"));
    static const QRegularExpression full(QStringLiteral("^  [0-9A-F]{32}$"));
    for (int i = 1; i <= 17; ++i)
        EXPECT_TRUE(full.match(lines.at(i)).hasMatch()) << lines.at(i).toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^  [0-9A-F]{8}$")).match(lines.at(18)).hasMatch());
    EXPECT_EQ(lines.last(), QStringLiteral("</pub>"));
    // Data lines carry a two-space indent; with the spaces removed the digits decode back to the
    // block.
    QString digits = lines.mid(1, 18).join(QString()).remove(QLatin1Char(' '));
    EXPECT_EQ(QByteArray::fromHex(digits.toLatin1()), s_blocks.publicBlock);
}

TEST_F(VrlKeyTest, KeyFileLayoutAndLoadingBack)
{
    const QString path = s_dir->filePath(KeyFileName(fields().uid));
    SaveKeyFile(path, fields(), s_blocks.privateBlock);
    EXPECT_TRUE(ownerOnly(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = fromCp1251(file.readAll());
    ASSERT_TRUE(text.endsWith(QStringLiteral("</orange>\r\n")));
    EXPECT_EQ(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n")));
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The file ends with CRLF, so the split leaves an empty last item.
    lines.removeLast();
    // 1172 bytes are 2344 hex digits, 74 lines when rounded up at 32 per line; 86 lines is the xml
    // line, the orange line, an empty line, the two sec tags with those 74 between, and the 7 tail
    // lines.
    const int blockLines = int((s_blocks.privateBlock.size() * 2 + 31) / 32);
    ASSERT_EQ(lines.size(), 3 + blockLines + 2 + 7);
    // The xml line keeps a space before its CRLF.
    EXPECT_EQ(lines.at(0), QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?> "));
    // cnum comes out as 0001 although fields() gives the client number with spaces and a quote.
    EXPECT_EQ(lines.at(1), QStringLiteral("<orange uid=\"") + fields().uid +
                               QStringLiteral("\" cnum=\"0001\" net=\"") + fields().net +
                               QStringLiteral("\" version=\"tl.6\">"));
    EXPECT_EQ(lines.at(2), QString());
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("<sec len=\"1172\" crc=\"")));
    const QStringList tail = lines.mid(4 + blockLines + 1);
    EXPECT_EQ(lines.at(4 + blockLines), QStringLiteral("</sec>"));
    EXPECT_EQ(tail,
              (QStringList{QString(), QStringLiteral("<created>"),
                           QStringLiteral("  <host>\"buh-pc\"</host>"),
                           QStringLiteral("  <date>\"20240315 14:05:09\"</date>"),
                           QStringLiteral("</created>"), QString(), QStringLiteral("</orange>")}));

    // LoadKey fills the global VirelineKey from the file; UnloadKey clears the key and the uid and
    // net too.
    ASSERT_TRUE(LoadKey(path));
    EXPECT_EQ(VirelineKey().uid, fields().uid);
    EXPECT_EQ(VirelineKey().net, fields().net);
    EXPECT_EQ(VirelineKey().key, s_blocks.privateBlock);
    EXPECT_EQ(VirelineKey().length(), 1172);
    UnloadKey();
    EXPECT_FALSE(VirelineKey().loaded());
    EXPECT_TRUE(VirelineKey().uid.isEmpty() && VirelineKey().net.isEmpty());
}

TEST_F(VrlKeyTest, LoadingToleratesLayoutAndRefusesBrokenFiles)
{
    // The 18 bytes every loadable case must decode to.
    const QByteArray block = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF0102");
    // The orange line ends with a bare LF, so loading accepts mixed line ends.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n"
                            "<orange uid=\"U1\" cnum=\"1\" net=\"N1\" version=\"tl.6\">\n";
    // Spaces, tabs and CRs inside the hex text are skipped and digits past len are ignored; a
    // non-numeric len or empty text makes LoadKey return false, and the other broken layouts,
    // including a file of over a million bytes, throw KeyFileError.
    const struct
    {
        const char *name;
        QByteArray body;
        int outcome; // 1 loaded, 0 silent failure, -1 error message
    } cases[] = {
        {"re-indented",
         "<sec len=\"18\" crc=\"x\">\n\t0011 2233445566778899\n     AABBCCDDEEFF\r\r0102\n</sec>",
         1},
        {"lower-case digits, more than len",
         "<sec len=\"18\">00112233445566778899aabbccddeeff0102ff</sec>", 1},
        {"len not a number", "<sec len=\"abc\">0011</sec>", 0},
        {"empty text", "<sec len=\"18\"></sec>", 0},
        {"no sec element", "<pub len=\"2\">0011</pub>", -1},
        {"not hexadecimal", "<sec len=\"2\">00zz</sec>", -1},
        {"shorter than len", "<sec len=\"40\">0011</sec>", -1},
        {"odd digit count", "<sec len=\"2\">001</sec>", -1},
        {"not XML", "<sec len=\"2\">0011</sec", -1},
        {"far too large for a key file",
         "<sec len=\"2\">" + QByteArray(1100000, ' ') + "0011</sec>", -1},
    };
    for (const auto &c : cases) {
        const QString path = s_dir->filePath(QStringLiteral("case.key"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(head + c.body + "\r\n</orange>\r\n");
        file.close();
        // A stale key before each load shows that a failed load does not leave an old key in
        // place.
        VirelineKey().key = "stale";
        try {
            const bool loaded = LoadKey(path);
            EXPECT_EQ(loaded ? 1 : 0, c.outcome) << c.name;
            if (loaded) {
                EXPECT_EQ(VirelineKey().key, block) << c.name;
                EXPECT_EQ(VirelineKey().uid, QStringLiteral("U1"));
                EXPECT_EQ(VirelineKey().net, QStringLiteral("N1"));
            }
        } catch (const KeyFileError &e) {
            EXPECT_EQ(c.outcome, -1) << c.name;
            // The message is a fixed text, a CR, then the file's path.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Ошибка загрузки файла электронного ключа\r") + path);
        }
        if (c.outcome != 1) {
            EXPECT_FALSE(VirelineKey().loaded()) << c.name;
        }
    }
    // A missing file is a silent failure: false, no exception.
    EXPECT_FALSE(LoadKey(s_dir->filePath(QStringLiteral("missing.key"))));
    UnloadKey();
}

TEST_F(VrlKeyTest, KeyMessageIsQueuedWithItsEnvelope)
{
    TestInstallation installation;
    // KeyMessage wraps the key XML in a text envelope: a YZYZ header with the subject
    // vireline.orange before it, and three CRLFs and NNNN after it.
    const QString message = KeyMessage(fields(), s_blocks.publicBlock);
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "YZYZ\r\n;TALIRON7 DATA RECORD\r\nSUBJECT: vireline.orange\r\n::vireline.orange\r\n\r\n"
        "<?xml version=\"1.0\" encoding=\"windows-1251\" ?> \r\n<orange uid=")));
    EXPECT_TRUE(message.contains(QStringLiteral("\r\n<pub len=\"276\" crc=\"")));
    // The element keeps its CR-only line ends in the message.
    EXPECT_TRUE(message.contains(QStringLiteral("\">\r  ")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("</orange>\r\n\r\n\r\nNNNN")));

    // QueueKeyMessage returns the new out-box row ID; the row has no account or document, a zero
    // Bpay, a fixed title with a trailing space and the message unchanged.
    const qint64 id = QueueKeyMessage(message);
    const auto row = OpenQuery(QStringLiteral("SELECT [AccountID], [DocumentID], [ReferenceID], "
                                              "[Title], [Bpay], [MsgType], [Message] "
                                              "FROM [OutBox] WHERE [ID]=") +
                               QString::number(id));
    ASSERT_FALSE(row->eof());
    EXPECT_TRUE(row->field(0).isNull());
    EXPECT_TRUE(row->field(1).isNull());
    EXPECT_FALSE(row->field(2).asString().isEmpty()); // its reference, given when queued
    EXPECT_EQ(row->field(3).asString(), QStringLiteral("Ключ доступа vireline "));
    EXPECT_EQ(row->field(4).asInteger(), 0);
    EXPECT_EQ(row->field(5).asString(), QStringLiteral("vireline.orange"));
    EXPECT_EQ(row->field(6).asString(), message);

    KeyFileFields bad = fields();
    // The client number NNNN makes KeyMessage throw AppError.
    bad.clientNumber = QStringLiteral("NNNN");
    EXPECT_THROW(KeyMessage(bad, s_blocks.publicBlock), AppError);
}

TEST(VrlRequest, StatementRequestAndFileNames)
{
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    // Dates are written as yyyyMMdd and two spaces stand before the closing />, so any change to
    // spacing breaks this exact comparison.
    EXPECT_EQ(StatementRequestXml(QStringLiteral("A"), from, to),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?><taliron><stmtreq "
                             "account=\"A\" date1=\"20240301\" date2=\"20240331\"  />"
                             "</taliron>"));
    EXPECT_EQ(XlsStatementFileName(QStringLiteral("A"), from, to),
              QStringLiteral("A_20240301_20240331.xls"));
    EXPECT_EQ(OneCStatementFileName(QStringLiteral("A")), QStringLiteral("A_KL_TO_1C.txt"));
}

TEST(VrlRequest, StatementFileHasCrLfLinesInWindows1251)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    // Both LF and CRLF line ends come out as CRLF, and the text is stored in CP1251.
    SaveStatementFile(path, QStringLiteral("Выписка\nстрока 2\r\nстрока 3\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), toCp1251(QStringLiteral("Выписка\r\nстрока 2\r\nстрока 3\r\n")));
}
