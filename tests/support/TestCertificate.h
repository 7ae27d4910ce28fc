#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// A self-signed certificate for 127.0.0.1 and localhost, made by openssl for
// one test run, so a loopback server can speak HTTPS that a client trusts once
// it is given the certificate.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    QString error;  // why none could be made

    bool isValid() const { return !certificate.isNull() && !key.isNull(); }
    // The server side of a loopback HTTPS server.
    QSslConfiguration serverConfiguration() const;

    static TestCertificate generate();
};
