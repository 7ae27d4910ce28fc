/*
 * Creates a throwaway self-signed EC certificate by running the openssl command in a temporary
 * folder, then loads the key and certificate it writes. generate reports each failure as text in
 * error and returns a result that is not valid. serverConfiguration packs a result into a
 * server-side TLS configuration.
 */
#include "support/TestCertificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

QSslConfiguration TestCertificate::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // With VerifyNone the server does not ask the client for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

TestCertificate TestCertificate::generate()
{
    TestCertificate result;
    QTemporaryDir folder;
    // The comma expression sets error first and then returns result.
    if (!folder.isValid()) return result.error = QStringLiteral("no temporary folder"), result;
    const QString keyPath = folder.filePath(QStringLiteral("key.pem"));
    const QString certificatePath = folder.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                   "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                   "-keyout", keyPath, "-out", certificatePath});
    // Waits at most 30 s. A timeout, a crash or a non-zero exit all fail, and the merged channels
    // put openssl's stderr into the message.
    if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        result.error = QStringLiteral("openssl failed: %1 %2").arg(openssl.errorString(), openssl.readAll());
        return result;
    }
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("openssl wrote no files");
        return result;
    }
    // Both files are read here, before the temporary folder is removed at return.
    result.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    result.certificate = QSslCertificate(certificateFile.readAll(), QSsl::Pem);
    if (!result.isValid()) result.error = QStringLiteral("openssl's output could not be read");
    return result;
}
