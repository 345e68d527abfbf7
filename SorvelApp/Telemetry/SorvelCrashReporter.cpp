#include "SorvelCrashReporter.h"

#include "SorvelApp/Telemetry/Logic/CrashHandler.h"
#include "SorvelApp/Telemetry/Logic/CrashRecord.h"
#include "SorvelApp/Telemetry/SorvelServiceConfiguration.h"
#include "model/AppStorageLocation.h"
#include "platform/DirectoryStream.h"
#include "platform/FileContents.h"
#include "platform/UniqueFd.h"

#include <QtNetwork/QNetworkReply>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace sorvel {

namespace {

// Record names in the folder open at `folder`: the one opened without following links, not whatever its path names
// by now.
DirectoryNames recordNames(int folder) {
    DirectoryNames listing = listDirectory(folder);
    std::vector<std::string>& names = listing.names;
    const auto extension = CrashHandler::recordExtension;
    std::erase_if(
        names, [&](const std::string& name) { return name.size() <= extension.size() || !name.ends_with(extension); });
    return listing;
}

double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

SorvelCrashReporter::SorvelCrashReporter(UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent), defaults_(defaults), options_(std::move(options)) {
    if (!SorvelServiceConfiguration::isValidCrashReportAddress(options_.address)) options_.address.reset();
}

std::string SorvelCrashReporter::defaultRecordFolder() {
    return AppStorageLocation::directory().appending("CrashReports", true).path;
}

std::optional<QUrl> SorvelCrashReporter::endpoint(const std::string& address) {
    if (!SorvelServiceConfiguration::isValidCrashReportAddress(address)) return std::nullopt;
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    url.setUserInfo({});
    return HttpsRequest::httpsURL(url.toString(QUrl::FullyEncoded).toStdString());
}

void SorvelCrashReporter::start() { CrashHandler::install(options_.recordFolder); }

void SorvelCrashReporter::close() { CrashHandler::uninstall(); }

void SorvelCrashReporter::sendPendingReports() {
    const int folder = ::open(options_.recordFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        const UniqueFd folderFd(folder);
        const DirectoryNames records = recordNames(folderFd.get());
        // The records read before a failure are sent; those it missed stay for the next launch.
        if (!records.complete())
            options_.log("Crash reports not all read: " + std::string(std::strerror(records.error)));
        for (const auto& name : records.names) {
            const auto text = FileContents::readAt(folderFd.get(), name.c_str(), CrashRecord::maximumBytes);
            // Deleted before anything else can fail: a record is handled once, sent or not.
            ::unlinkat(folderFd.get(), name.c_str(), 0);
            if (!text) continue;
            auto event = CrashRecord::event(*text, secondsSinceEpoch());
            if (!event) continue;
            if (auto filtered = CrashEventFilter::filterCrashEvent(std::move(*event), defaults_)) {
                send(*filtered);
            } else {
                options_.log("Crash report dropped: crash diagnostics are off");
            }
        }
    }
    if (uploads_ == 0) emit reportsHandled();
}

void SorvelCrashReporter::send(const CrashEvent& event) {
    const auto url = options_.address ? endpoint(*options_.address) : std::nullopt;
    if (!url) return;
    QNetworkRequest request = HttpsRequest::make(*url, options_.transport, QStringLiteral("application/json"));
    const QUrl full(QString::fromStdString(*options_.address));
    request.setRawHeader("X-Sorvel-Crash-Key", full.userName(QUrl::FullyEncoded).toUtf8());
    const nlohmann::json body = event;
    QNetworkReply* reply = network_.post(request, QByteArray::fromStdString(body.dump()));
    ++uploads_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            options_.log("Crash report not sent: " + reply->errorString().toStdString());
        }
        uploadEnded();
    });
}

void SorvelCrashReporter::uploadEnded() {
    if (--uploads_ == 0) emit reportsHandled();
}

}  // namespace sorvel
