#pragma once
// What the browser setup panel (BrowserSetupView.qml) shows and does: the extension's row
// (granted, busy or the install button), the connection's one-line status while the extension
// is installed, and the connection's error. It adds no state to the browser model's.

#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/runs/BrowserModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <string>

namespace torvane::runs {

class BrowserSetupState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::runs::BrowserModel* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(bool granted READ granted NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    // Empty when there is none.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr const char* title = "Chrome extension";
    static constexpr const char* description =
        "Install Torvane Browser to let Torvane help you with tasks on the web.";
    static constexpr const char* actionTitle = "Install Chrome extension";

    explicit BrowserSetupState(QObject* parent = nullptr);

    // The status line of a connection.
    static std::string status(const contracts::BrowserConnectionSnapshot& connection);

    BrowserModel* model() const { return model_; }
    void setModel(BrowserModel* model);
    bool granted() const;
    bool busy() const;
    bool showsStatus() const;
    QString statusText() const;
    QString error() const;

    // The install button: reported as the user's request and counted with its connect.
    Q_INVOKABLE void install();
    // The panel came on screen: one refresh.
    Q_INVOKABLE void appeared();

signals:
    void changed();

private:
    QPointer<BrowserModel> model_;
};

} // namespace torvane::runs
