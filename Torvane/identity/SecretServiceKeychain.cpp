#include "Torvane/identity/SecretServiceKeychain.h"

#include <QTimer>
#include <coroutine>
#include <memory>
#include <qt6keychain/keychain.h>

namespace torvane::identity {

namespace {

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

// The end of one job: its answer, or the answer limit passing first, whichever comes first.
struct JobEnd {
    std::optional<KeychainBackend::Item> item;
    std::coroutine_handle<> waiter;

    void settle(KeychainBackend::Item answer) {
        if (item) {
            return; // the other way ended it first
        }
        item = std::move(answer);
        if (auto h = std::exchange(waiter, nullptr)) {
            h.resume();
        }
    }
};

struct JobEndAwaiter {
    std::shared_ptr<JobEnd> end;

    bool await_ready() const noexcept { return end->item.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { end->waiter = h; }
    KeychainBackend::Item await_resume() { return std::move(*end->item); }
};

// Starts a job and awaits its end. The job deletes itself once it has ended, also when it was
// given up on: the service may still answer it later, and that answer is then dropped.
AppTask<KeychainBackend::Item> run(QKeychain::Job* job, Scheduler& timers,
                                   std::chrono::milliseconds limit) {
    auto end = std::make_shared<JobEnd>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, [end](QKeychain::Job* done) {
        KeychainBackend::Item answer{statusOf(*done), std::nullopt};
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done);
            read && answer.first.ok()) {
            answer.second = read->binaryData();
        }
        // Resumed from the event loop, never inside the job's own signal: the awaiting code
        // may start the next job at once.
        QTimer::singleShot(
            0, [end, answer = std::move(answer)]() mutable { end->settle(std::move(answer)); });
    });
    timers.after(limit, [end] {
        end->settle({KeychainStatus{KeychainStatus::noAnswer, SecretServiceKeychain::noAnswerText},
                     std::nullopt});
    });
    job->start();
    // A named awaiter: GCC 12 mishandles brace-initialised temporaries inside co_await.
    JobEndAwaiter awaiter{end};
    co_return co_await awaiter;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(Scheduler& timers, std::chrono::milliseconds limit)
    : timers_(timers)
    , limit_(limit) {}

AppTask<KeychainBackend::Item> SecretServiceKeychain::copyMatching(KeychainQuery query) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(query.service));
    job->setKey(QString::fromStdString(query.account));
    return run(job, timers_, limit_);
}

// Stores the item's bytes, whether or not it exists.
AppTask<KeychainStatus> SecretServiceKeychain::write(KeychainQuery query, QByteArray data) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(query.service));
    job->setKey(QString::fromStdString(query.account));
    job->setBinaryData(data);
    const auto item = co_await run(job, timers_, limit_);
    co_return item.first;
}

AppTask<KeychainStatus> SecretServiceKeychain::add(KeychainQuery query, QByteArray data) {
    const auto existing = co_await copyMatching(query);
    if (existing.first.ok()) {
        co_return KeychainStatus{KeychainStatus::duplicateItem, {}};
    }
    if (existing.first.code != KeychainStatus::itemNotFound) {
        co_return existing.first;
    }
    co_return co_await write(std::move(query), std::move(data));
}

AppTask<KeychainStatus> SecretServiceKeychain::update(KeychainQuery query, QByteArray data) {
    const auto existing = co_await copyMatching(query);
    if (!existing.first.ok()) {
        co_return existing.first;
    }
    co_return co_await write(std::move(query), std::move(data));
}

AppTask<KeychainStatus> SecretServiceKeychain::remove(KeychainQuery query) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(query.service));
    job->setKey(QString::fromStdString(query.account));
    const auto item = co_await run(job, timers_, limit_);
    co_return item.first;
}

SecretServiceKeychain& SecretServiceKeychain::shared() {
    static SecretServiceKeychain keychain;
    return keychain;
}

} // namespace torvane::identity
