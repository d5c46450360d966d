#pragma once
// The example prompts an empty composer types out in place of its placeholder: each example
// appears one character at a time, holds, is erased and gives way to the next, round and round,
// for as long as the view shows. Characters are grapheme clusters.
//
// GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace torvane::chat {

class TypedExamplesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList examples READ examples WRITE setExamples NOTIFY examplesChanged)
    // The view is on screen: typing runs only meanwhile and starts over each time it shows.
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // The part of the current example shown now.
    Q_PROPERTY(QString typed READ typed NOTIFY typedChanged)

public:
    static constexpr std::chrono::milliseconds typeStep{60};
    static constexpr std::chrono::milliseconds hold{1500};
    static constexpr std::chrono::milliseconds eraseStep{25};
    static constexpr std::chrono::milliseconds pause{400};

    explicit TypedExamplesModel(QObject* parent = nullptr);
    TypedExamplesModel(std::shared_ptr<runtime::TimerSource> timers, QObject* parent = nullptr);
    ~TypedExamplesModel() override;

    const QStringList& examples() const { return examples_; }
    void setExamples(const QStringList& examples);
    bool running() const { return running_; }
    void setRunning(bool running);
    const QString& typed() const { return typed_; }

signals:
    void examplesChanged();
    void runningChanged();
    void typedChanged();

private:
    enum class Stage { typing, erasing };

    // Starts again from the first example, or stops, after a change of what typing depends on.
    void restart();
    void stop();
    void begin(int example);
    void after(runtime::TimerSource::Duration delay, Stage stage);
    void step();
    void setShown(int shown);

    std::shared_ptr<runtime::TimerSource> timers_;
    QStringList examples_;
    bool running_ = false;
    QString typed_;
    int example_ = 0;
    int shown_ = 0;
    int count_ = 0;
    Stage stage_ = Stage::typing;
    std::optional<runtime::TimerSource::TimerId> timer_;
};

} // namespace torvane::chat
