#pragma once
// A Secret Service of the test's own on its private session bus: what the keychain client asks
// of the desktop's keyring (the default collection, searching, unlocking through a prompt,
// sessions with encrypted transfer, items made, read and deleted), with the ways a real keyring
// lets a call wait scripted: calls left unanswered, prompts left open, dismissed, or answered
// late. Everything it does happens on the thread that made it, from its event loop.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace torvane::identity::test {

class StandInSecretService final : public QDBusVirtualObject {
    Q_OBJECT
public:
    using Attributes = QMap<QString, QString>;

    enum class Prompts {
        complete,  // the user answers at once
        leaveOpen, // nobody answers until the test does
        dismiss,   // the user dismisses it
    };

    // Takes the name org.freedesktop.secrets on `bus` (a connection of its own, so that the
    // client's calls cross the bus).
    explicit StandInSecretService(QDBusConnection bus);
    ~StandInSecretService() override;

    // The default collection is locked: its items are found locked and unlocking shows a prompt.
    bool locked = false;
    Prompts prompts = Prompts::complete;
    // Every call is kept without an answer until answerHeldCalls().
    bool holdCalls = false;

    // The methods called so far, in order ("Unlock", "CreateItem", ...).
    const std::vector<std::string>& received() const { return received_; }
    std::size_t count(const std::string& method) const;
    // The prompts shown (Prompt called) that have not ended.
    std::size_t openPrompts() const { return open_.size(); }
    // Ends every open prompt as the user would: dismissed, or answered (which unlocks).
    void answerPrompts(bool dismissed);
    // Answers the calls held so far, as they would have been answered.
    void answerHeldCalls();

    // The stored items' secrets (decrypted), by their "user" attribute.
    std::map<std::string, QByteArray> secrets() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Item {
        QString path;
        Attributes attributes;
        QString label;
        QByteArray secret;
        QString contentType;
    };
    void handle(const QDBusMessage& message);
    void answer(const QDBusMessage& message);
    QDBusMessage reply(const QDBusMessage& message);
    QDBusMessage prompt(const QDBusMessage& message, std::vector<QString> unlocking);
    void endPrompt(const QString& path, bool dismissed);

    QDBusConnection bus_;
    std::vector<std::string> received_;
    std::vector<std::function<void()>> held_;
    std::vector<Item> items_;
    std::map<QString, QByteArray> sessions_; // path -> AES key
    // Open prompts by path: the objects they unlock once answered.
    std::map<QString, std::vector<QString>> open_;
    // Prompts made and not yet shown (Prompt not called).
    std::map<QString, std::vector<QString>> made_;
    int next_ = 1;
};

} // namespace torvane::identity::test
