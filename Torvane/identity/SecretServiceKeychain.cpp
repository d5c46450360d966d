#include "Torvane/identity/SecretServiceKeychain.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace torvane::identity {

namespace {

// Runs a job to its end. The calls are blocking by design: the keychain is read at start-up and
// for the host's secret requests, and each call is short.
void runToEnd(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

KeychainStatus statusOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return {};
    case QKeychain::EntryNotFound:
        return {KeychainStatus::itemNotFound, {}};
    default:
        // QtKeychain's own codes are small positive numbers; the message is its description
        // (never the secret).
        return {static_cast<std::int32_t>(job.error()), job.errorString().toStdString()};
    }
}

// Stores the item's bytes, whether or not it exists.
KeychainStatus write(const KeychainQuery& query, const QByteArray& data) {
    QKeychain::WritePasswordJob job(QString::fromStdString(query.service));
    job.setKey(QString::fromStdString(query.account));
    job.setBinaryData(data);
    runToEnd(job);
    return statusOf(job);
}

} // namespace

std::pair<KeychainStatus, std::optional<QByteArray>>
SecretServiceKeychain::copyMatching(const KeychainQuery& query) {
    QKeychain::ReadPasswordJob job(QString::fromStdString(query.service));
    job.setKey(QString::fromStdString(query.account));
    runToEnd(job);
    auto status = statusOf(job);
    if (!status.ok()) {
        return {status, std::nullopt};
    }
    return {status, job.binaryData()};
}

KeychainStatus SecretServiceKeychain::add(const KeychainQuery& query, const QByteArray& data) {
    auto [status, existing] = copyMatching(query);
    if (status.ok()) {
        return {KeychainStatus::duplicateItem, {}};
    }
    if (status.code != KeychainStatus::itemNotFound) {
        return status;
    }
    return write(query, data);
}

KeychainStatus SecretServiceKeychain::update(const KeychainQuery& query, const QByteArray& data) {
    auto [status, existing] = copyMatching(query);
    if (!status.ok()) {
        return status;
    }
    return write(query, data);
}

KeychainStatus SecretServiceKeychain::remove(const KeychainQuery& query) {
    QKeychain::DeletePasswordJob job(QString::fromStdString(query.service));
    job.setKey(QString::fromStdString(query.account));
    runToEnd(job);
    return statusOf(job);
}

SecretServiceKeychain& SecretServiceKeychain::shared() {
    static SecretServiceKeychain keychain;
    return keychain;
}

} // namespace torvane::identity
