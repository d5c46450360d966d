#pragma once
// The setup step that connects the user's Google Workspace (Gmail, Drive, Calendar): the state
// it shows and its one button, all read from the session's workspace model, the one the
// settings' workspace section uses. Starting the connection hands the authorization to the
// runtime host, which has the user finish it in the browser; the step follows the model until
// the workspace reports itself connected.
//
// GUI thread only.

#include "Torvane/onboarding/SetupStepModel.h"

namespace torvane::onboarding {

class WorkspaceStepModel : public SetupStepModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
    // "error" (the model's), "connected", or "" for none.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)

public:
    explicit WorkspaceStepModel(QObject* parent = nullptr);

    bool isConnected() const;
    QString statusKind() const;
    QString statusText() const;
    QString buttonTitle() const;
    bool buttonEnabled() const;

    // The step came on screen: the workspace is read once.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void press();

protected:
    void attach() override;
};

} // namespace torvane::onboarding
