#include "tokenserver/TokenServer.h"
#include "tokenserver/TokenServerCommandLine.h"

#include "platform/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <optional>

using namespace airnote;
using namespace std::chrono_literals;

namespace {

const QString keyId = "KEY1234567";
const QString teamId = "TEAM123456";

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPointer generateKey(const char *curve)
{
    return KeyPointer(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve), &EVP_PKEY_free);
}

QByteArray privateKeyPem(EVP_PKEY *key, const EVP_CIPHER *cipher = nullptr)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> output(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PKCS8PrivateKey(output.get(), key, cipher, nullptr, 0, nullptr, const_cast<char *>("secret"));
    char *data = nullptr;
    const long length = BIO_get_mem_data(output.get(), &data);
    return QByteArray(data, length);
}

QByteArray fromBase64Url(const QByteArray &text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
}

QJsonObject jwtPart(const QByteArray &token, int index)
{
    return QJsonDocument::fromJson(fromBase64Url(token.split('.').value(index))).object();
}

// The JWS signature is r||s; OpenSSL verifies the DER form.
bool verifiesEs256(EVP_PKEY *key, const QByteArray &token)
{
    const QByteArray signingInput = token.left(token.lastIndexOf('.'));
    const QByteArray raw = fromBase64Url(token.mid(signingInput.size() + 1));
    if (raw.size() != 64)
        return false;
    const auto *rawBytes = reinterpret_cast<const unsigned char *>(raw.constData());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(ECDSA_SIG_new(), &ECDSA_SIG_free);
    ECDSA_SIG_set0(signature.get(), BN_bin2bn(rawBytes, 32, nullptr), BN_bin2bn(rawBytes + 32, 32, nullptr));
    unsigned char *der = nullptr;
    const int derLength = i2d_ECDSA_SIG(signature.get(), &der);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const bool verified = EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(context.get(), der, size_t(derLength),
                            reinterpret_cast<const unsigned char *>(signingInput.constData()),
                            size_t(signingInput.size())) == 1;
    OPENSSL_free(der);
    return verified;
}

QProcessEnvironment environmentFrom(const QStringList &assignments)
{
    QProcessEnvironment environment;
    for (const QString &assignment : assignments)
        environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return environment;
}

// The configuration in one line, or the error's text.
QString parseOutcome(const QStringList &arguments, const QStringList &environment)
{
    TokenServerCommandLine commandLine;
    try {
        commandLine.parse(QStringList{"airnote-token-server"} + arguments);
        const TokenServerConfiguration read = commandLine.configuration(environmentFrom(environment));
        return QStringLiteral("%1 %2 %3 [%4]:%5 %6")
            .arg(read.keyFile, read.keyId, read.teamId, read.listenAddress.toString())
            .arg(read.listenPort)
            .arg(read.lifetime.count());
    } catch (const ConfigurationError &error) {
        return error.localizedDescription();
    }
}

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

class TokenServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void servesVerifiableToken();
    void renewsOnlyNearExpiry_data();
    void renewsOnlyNearExpiry();
    void answersOnlyTokenRoute_data();
    void answersOnlyTokenRoute();
    void refusesUnusableKey_data();
    void refusesUnusableKey();
    void readsConfiguration_data();
    void readsConfiguration();
    void executableServesTokenWithoutPrintingIt();
    void executableExitsOnBadSetup();

private:
    QString writeFile(const QString &name, const QByteArray &contents);
    void startServer(std::chrono::seconds lifetime);
    std::unique_ptr<QNetworkReply, DeleteLater> send(const QByteArray &verb, const QUrl &url);
    QJsonObject fetchToken();

    QTemporaryDir m_directory;
    KeyPointer m_key{nullptr, &EVP_PKEY_free};
    QString m_keyFile;
    QDateTime m_now;
    std::optional<TokenCache> m_cache;
    std::unique_ptr<TokenServer> m_server;
    QUrl m_tokenUrl;
    QNetworkAccessManager m_network;
};

QString TokenServerTest::writeFile(const QString &name, const QByteArray &contents)
{
    QFile file(m_directory.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qUtf8Printable(file.fileName()));
    return file.fileName();
}

void TokenServerTest::startServer(std::chrono::seconds lifetime)
{
    m_cache.emplace(DeveloperTokenSigner(m_keyFile, keyId, teamId), lifetime, [this] { return m_now; });
    m_server = std::make_unique<TokenServer>(*m_cache);
    m_tokenUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/token").arg(m_server->listen(QHostAddress::LocalHost, 0)));
}

std::unique_ptr<QNetworkReply, DeleteLater> TokenServerTest::send(const QByteArray &verb, const QUrl &url)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.sendCustomRequest(QNetworkRequest(url), verb));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    finished.wait(10000);
    return reply;
}

QJsonObject TokenServerTest::fetchToken()
{
    return QJsonDocument::fromJson(send("GET", m_tokenUrl)->readAll()).object();
}

void TokenServerTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_directory.isValid());
    m_key = generateKey("P-256");
    m_keyFile = writeFile("AuthKey.p8", privateKeyPem(m_key.get()));
}

void TokenServerTest::cleanup()
{
    m_server.reset();
    m_cache.reset();
}

void TokenServerTest::servesVerifiableToken()
{
    m_now = QDateTime(QDate(2026, 11, 22), QTime(10, 0, 0, 750), Qt::UTC);
    startServer(43200s);
    const auto reply = send("GET", m_tokenUrl);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
    QCOMPARE(reply->rawHeader("Cache-Control"), "no-store");

    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    // The clock is 750 ms past the signed "iat": not quite a full lifetime is left.
    QCOMPARE(body.value("expiresIn").toInteger(), 43199);
    const QByteArray token = body.value("token").toString().toLatin1();
    QCOMPARE(token.count('.'), 2);
    QVERIFY(!token.contains('='));

    const qint64 issuedAt = m_now.toSecsSinceEpoch();
    QCOMPARE(jwtPart(token, 0), (QJsonObject{{"alg", "ES256"}, {"kid", keyId}}));
    QCOMPARE(jwtPart(token, 1), (QJsonObject{{"iss", teamId}, {"iat", issuedAt}, {"exp", issuedAt + 43200}}));
    QVERIFY(verifiesEs256(m_key.get(), token));
    QVERIFY(!verifiesEs256(generateKey("P-256").get(), token));
}

void TokenServerTest::renewsOnlyNearExpiry_data()
{
    QTest::addColumn<int>("lifetime");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<bool>("renewed");
    QTest::addColumn<int>("expiresIn");

    QTest::newRow("12 h, one hour left") << 43200 << 39600 << false << 3600;
    QTest::newRow("12 h, just under one hour left") << 43200 << 39601 << true << 43200;
    QTest::newRow("1 h, a tenth left") << 3600 << 3240 << false << 360;
    QTest::newRow("1 h, under a tenth left") << 3600 << 3241 << true << 3600;
    QTest::newRow("six months, margin capped at 1 h") << 15777000 << 15773400 << false << 3600;
}

void TokenServerTest::renewsOnlyNearExpiry()
{
    QFETCH(int, lifetime);
    QFETCH(int, elapsed);
    QFETCH(bool, renewed);
    QFETCH(int, expiresIn);

    const QDateTime start(QDate(2026, 11, 22), QTime(10, 0), Qt::UTC);
    m_now = start;
    startServer(std::chrono::seconds(lifetime));
    const QString first = fetchToken().value("token").toString();
    QVERIFY(!first.isEmpty());

    m_now = start.addSecs(elapsed);
    const QJsonObject second = fetchToken();
    const QByteArray secondToken = second.value("token").toString().toLatin1();
    QCOMPARE(second.value("expiresIn").toInteger(), expiresIn);
    QCOMPARE(secondToken != first, renewed);
    QCOMPARE(jwtPart(secondToken, 1).value("iat").toInteger(), (renewed ? m_now : start).toSecsSinceEpoch());
    QVERIFY(verifiesEs256(m_key.get(), secondToken));
}

void TokenServerTest::answersOnlyTokenRoute_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("longer name") << QByteArray("GET") << "/api/tokens" << 404;
    QTest::newRow("below the route") << QByteArray("GET") << "/api/token/extra" << 404;
    QTest::newRow("POST") << QByteArray("POST") << "/api/token" << 405;
    QTest::newRow("PUT") << QByteArray("PUT") << "/api/token" << 405;
}

void TokenServerTest::answersOnlyTokenRoute()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(int, status);

    m_now = QDateTime::currentDateTimeUtc();
    startServer(43200s);
    const auto reply = send(verb, m_tokenUrl.resolved(QUrl(path)));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->rawHeader("Allow"), status == 405 ? "GET" : "");
}

void TokenServerTest::refusesUnusableKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<bool>("isFileError");

    const QString notPrivateKey = "does not hold an unencrypted PEM private key";
    const KeyPointer rsaKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)), &EVP_PKEY_free);
    QTest::newRow("missing file") << m_directory.filePath("absent.p8") << "absent.p8 does not exist" << true;
    QTest::newRow("directory") << m_directory.path() << "Cannot read key file" << true;
    QTest::newRow("garbage") << writeFile("garbage.p8", "-----BEGIN PRIVATE KEY-----\nnope\n") << notPrivateKey
                             << false;
    // Must fail at once instead of prompting for the passphrase.
    QTest::newRow("encrypted key") << writeFile("encrypted.p8", privateKeyPem(m_key.get(), EVP_aes_256_cbc()))
                                   << notPrivateKey << false;
    QTest::newRow("RSA key") << writeFile("rsa.p8", privateKeyPem(rsaKey.get()))
                             << "is not an EC P-256 private key (found RSA)" << false;
    QTest::newRow("P-384 key") << writeFile("p384.p8", privateKeyPem(generateKey("P-384").get()))
                               << "is not an EC P-256 private key (found EC secp384r1)" << false;
}

void TokenServerTest::refusesUnusableKey()
{
    QFETCH(QString, path);
    QFETCH(QString, expectedMessage);
    QFETCH(bool, isFileError);

    try {
        DeveloperTokenSigner signer(path, keyId, teamId);
        QFAIL("the key was accepted");
    } catch (const Error &error) {
        QVERIFY2(error.localizedDescription().contains(expectedMessage), qUtf8Printable(error.localizedDescription()));
        QCOMPARE(dynamic_cast<const FileError *>(&error) != nullptr, isFileError);
        QCOMPARE(dynamic_cast<const ConfigurationError *>(&error) != nullptr, !isFileError);
    }
}

void TokenServerTest::readsConfiguration_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("outcome");

    const QStringList keyVariables{"AIRNOTE_MUSICKIT_KEY_FILE=/k.p8", "AIRNOTE_MUSICKIT_KEY_ID=ENVKEY",
                                   "AIRNOTE_MUSICKIT_TEAM_ID=TEAM"};
    const QStringList keyFlags{"--key-file=/k.p8", "--key-id=K", "--team-id=T"};
    QTest::newRow("defaults") << QStringList() << keyVariables << "/k.p8 ENVKEY TEAM [127.0.0.1]:8787 43200";
    QTest::newRow("flags win")
        << QStringList{"--key-id", "FLAGKEY", "--listen", "[::1]:0", "--lifetime=3600"}
        << keyVariables + QStringList{"AIRNOTE_TOKEN_LISTEN=0.0.0.0:9000", "AIRNOTE_TOKEN_LIFETIME=7200"}
        << "/k.p8 FLAGKEY TEAM [::1]:0 3600";
    QTest::newRow("localhost, six months") << keyFlags << QStringList{"AIRNOTE_TOKEN_LISTEN=localhost:9000",
                                                                      "AIRNOTE_TOKEN_LIFETIME=15777000"}
                                           << "/k.p8 K T [127.0.0.1]:9000 15777000";
    QTest::newRow("no key id") << QStringList{"--key-file=/k.p8", "--team-id=T"} << QStringList()
                               << "Missing --key-id (or $AIRNOTE_MUSICKIT_KEY_ID)";
    QTest::newRow("empty team id variable") << QStringList{"--key-file=/k.p8", "--key-id=K"}
                                            << QStringList{"AIRNOTE_MUSICKIT_TEAM_ID="} << "Missing --team-id";
    QTest::newRow("listen without port") << keyFlags + QStringList{"--listen=127.0.0.1"} << QStringList()
                                         << "--listen: expected host:port";
    QTest::newRow("listen on a host name") << keyFlags << QStringList{"AIRNOTE_TOKEN_LISTEN=example.org:80"}
                                           << "AIRNOTE_TOKEN_LISTEN: expected host:port";
    QTest::newRow("lifetime with a unit") << keyFlags + QStringList{"--lifetime=12h"} << QStringList()
                                          << "--lifetime: expected a number of seconds from 3600 to 15777000";
    QTest::newRow("lifetime too short") << keyFlags << QStringList{"AIRNOTE_TOKEN_LIFETIME=3599"}
                                        << "AIRNOTE_TOKEN_LIFETIME: expected";
    QTest::newRow("lifetime over six months") << keyFlags + QStringList{"--lifetime=15777001"} << QStringList()
                                              << "--lifetime: expected";
    QTest::newRow("unknown option") << keyFlags + QStringList{"--port=80"} << QStringList()
                                    << "Unknown option 'port'";
}

void TokenServerTest::readsConfiguration()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, outcome);

    const QString actual = parseOutcome(arguments, environment);
    QVERIFY2(actual.startsWith(outcome), qUtf8Printable(actual));
}

void TokenServerTest::executableServesTokenWithoutPrintingIt()
{
    QProcess process;
    process.setProcessEnvironment(environmentFrom({"AIRNOTE_MUSICKIT_KEY_FILE=" + m_keyFile,
                                                   "AIRNOTE_MUSICKIT_KEY_ID=" + keyId,
                                                   "AIRNOTE_MUSICKIT_TEAM_ID=" + teamId}));
    process.setReadChannel(QProcess::StandardError);
    process.start(AIRNOTE_TOKEN_SERVER_EXECUTABLE, {"--listen=127.0.0.1:0"});
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.state() == QProcess::NotRunning, 10000);
    const QString announcement = QString::fromUtf8(process.readLine());
    const QRegularExpressionMatch url = QRegularExpression(R"(http://127\.0\.0\.1:\d+/api/token)").match(announcement);
    QVERIFY2(url.hasMatch(), qUtf8Printable(announcement));

    const QString token = QJsonDocument::fromJson(send("GET", QUrl(url.captured()))->readAll())
                              .object()
                              .value("token")
                              .toString();
    QVERIFY(verifiesEs256(m_key.get(), token.toLatin1()));

    process.terminate();
    QTRY_COMPARE(process.state(), QProcess::NotRunning);
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    QVERIFY(output.contains("Signed a developer token valid until"));
    QVERIFY(!output.contains(token.section(u'.', 2).toLatin1()));
}

void TokenServerTest::executableExitsOnBadSetup()
{
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment());
    process.start(AIRNOTE_TOKEN_SERVER_EXECUTABLE, {"--key-file=/nonexistent/AuthKey.p8", "--key-id=K", "--team-id=T"});
    QTRY_COMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardError(), "airnote-token-server: Key file /nonexistent/AuthKey.p8 does not exist\n");
}

QTEST_GUILESS_MAIN(TokenServerTest)
#include "tst_tokenserver.moc"
