// A small HTTPS server on 127.0.0.1 for the analytics client's tests: a throwaway certificate authority and
// server certificate made with OpenSSL, and the requests it received.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::telemetry_testing {

// A certificate authority and a certificate it issued for the address 127.0.0.1, valid for a day.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    static TestCertificates make();
};

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class LoopbackHttpsServer : public QObject {
public:
    explicit LoopbackHttpsServer(const TestCertificates& certificates);

    quint16 port() const { return server_.serverPort(); }
    std::string url(const std::string& path) const;

    // The status every request is answered with.
    int responseStatus = 200;
    // The body answered to a request for that target; an empty one for any other.
    std::map<std::string, std::string> responseBodies;
    std::vector<ReceivedRequest> requests;
    int connections = 0;

private:
    void accept();

    QSslServer server_;
};

}  // namespace sorvel::telemetry_testing
